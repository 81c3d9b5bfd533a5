#pragma once
// The three operators through which the SDK applies a kernel 3x4 transform (axis images,
// then translation) to vectors, points and rays. Each takes the target first and returns it.
// The result is computed before it is written, so target and source may be the same object.

#include "sdk/geometry/kernel/znx_geo_affine3x4.h"

// target = x X + y Y + z Z.
ZnxGeoPoint3& ZnxTransformVector(ZnxGeoPoint3& target, const ZnxGeoPoint3& source, const ZnxAffine3x4& transform);
// target = x X + y Y + z Z + translation.
ZnxGeoPoint3& ZnxTransformPoint(ZnxGeoPoint3& target, const ZnxGeoPoint3& source, const ZnxAffine3x4& transform);
// The origin as a point, the direction as a vector.
ZnxGeoRawLine3& ZnxTransformRay(ZnxGeoRawLine3& target, const ZnxGeoRawLine3& source, const ZnxAffine3x4& transform);
