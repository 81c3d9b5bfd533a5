/*
 * Thin forwards to the transform's ApplyToVector and ApplyToPoint. A ray moves its origin as a
 * point and its direction as a vector.
 */
#include "sdk/geometry/kernel/znx_affine3x4_operators.h"

ZnxGeoPoint3& ZnxTransformVector(ZnxGeoPoint3& target, const ZnxGeoPoint3& source, const ZnxAffine3x4& transform) {
  target = transform.ApplyToVector(source);
  return target;
}

ZnxGeoPoint3& ZnxTransformPoint(ZnxGeoPoint3& target, const ZnxGeoPoint3& source, const ZnxAffine3x4& transform) {
  target = transform.ApplyToPoint(source);
  return target;
}

ZnxGeoRawLine3& ZnxTransformRay(ZnxGeoRawLine3& target, const ZnxGeoRawLine3& source, const ZnxAffine3x4& transform) {
  // Both parts are read before target is assigned, so passing the same ray as target and source
  // still works.
  const ZnxGeoRawLine3 result{transform.ApplyToPoint(source.origin), transform.ApplyToVector(source.direction)};
  target = result;
  return target;
}
