#include "sdk/animation/znx_transform_data.h"

namespace {

bool AnyAngle(const ZnxVector4& angles) {
  return angles[0] != 0.0 || angles[1] != 0.0 || angles[2] != 0.0;
}

}  // namespace

ZnxRotationData::ZnxRotationData() {
  mPreRotation.SetIdentity();
  mPostRotation.SetIdentity();
}

void ZnxRotationData::SetPreRotation(const ZnxVector4& angles) {
  mFlags = AnyAngle(angles) ? (mFlags | kPre) : (mFlags & ~kPre);
  mPreRotation.SetRotationOnlyXYZ(angles);
}

void ZnxRotationData::SetPostRotation(const ZnxVector4& angles) {
  mFlags = AnyAngle(angles) ? (mFlags | kPost) : (mFlags & ~kPost);
  mPostRotation.SetRotationOnlyXYZ(angles);
}

void ZnxTransformData::SetVector(ZnxVector4& member, const ZnxVector4& v, uint8_t bit) {
  member = v;
  const bool nonZero = v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
  mFlags = nonZero ? (mFlags | bit) : (mFlags & ~bit);
}
