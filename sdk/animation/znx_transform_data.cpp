/*
 * Implements the rotation record and the transform record. ZnxRotationData wraps an Euler order
 * with pre- and post-rotation matrices, and each matrix applies only while its flag is set.
 * ZnxTransformData routes rotation conversions either through that record or through plain XYZ,
 * depending on the rotation limits and the limits-only flag. It also builds the pivot and offset
 * part of the translation, and composes scale-shear and the global matrix by inherit type.
 * Equality compares raw bytes.
 */
#include "sdk/animation/znx_transform_data.h"

#include <cstring>

namespace {

// Only x, y and z count, and -0.0 compares equal to 0.0, so a negative zero leaves the flag clear.
bool AnyAngle(const ZnxVector4& angles) {
  return angles[0] != 0.0 || angles[1] != 0.0 || angles[2] != 0.0;
}

// SetTranslationOnly with w 1 clears the translation row, so a rotation or scaling matrix cannot
// leak a translation into the products below.
ZnxAffineMatrix WithoutTranslation(const ZnxAffineMatrix& m) {
  ZnxAffineMatrix copy = m;
  copy.SetTranslationOnly(ZnxVector4(0.0, 0.0, 0.0, 1.0));
  return copy;
}

ZnxVector4 Point(double x, double y, double z) { return ZnxVector4(x, y, z, 1.0); }

// Compared as bytes so that a negative zero or a NaN payload counts as a difference.
bool TransformDataSameDoubles(const double* a, const double* b, size_t count) {
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

bool TransformDataSameVector(const ZnxVector4& a, const ZnxVector4& b) {
  return TransformDataSameDoubles(a.Data(), b.Data(), 4);
}

// All 16 entries are compared, translation included.
bool TransformDataSameMatrix(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) {
  return TransformDataSameDoubles(a.Data(), b.Data(), 16);
}

// The flags must match, plus three doubles each of min and max.
bool TransformDataSameLimits(const ZnxLimits& a, const ZnxLimits& b) {
  return a.GetFlags() == b.GetFlags() && TransformDataSameDoubles(a.GetMin().Data(), b.GetMin().Data(), 3) &&
         TransformDataSameDoubles(a.GetMax().Data(), b.GetMax().Data(), 3);
}

}  // namespace

// Both flags start clear, so neither matrix is used until its setter sees a non-zero angle.
ZnxRotationData::ZnxRotationData() {
  mPreRotation.SetIdentity();
  mPostRotation.SetIdentity();
}

void ZnxRotationData::SetPreRotation(const ZnxVector4& angles) {
  // The matrix is stored even for zero angles; only the flag decides whether it is used.
  mFlags = AnyAngle(angles) ? (mFlags | kPre) : (mFlags & ~kPre);
  mPreRotation.SetRotationOnlyXYZ(angles);
}

void ZnxRotationData::SetPostRotation(const ZnxVector4& angles) {
  mFlags = AnyAngle(angles) ? (mFlags | kPost) : (mFlags & ~kPost);
  mPostRotation.SetRotationOnlyXYZ(angles);
}

// Pre * R * Post^-1. With post-rotation Y 45 and angles Y 45, R cancels the inverse and the result
// is identity.
void ZnxRotationData::RotationMatrix(const ZnxVector4& angles, ZnxAffineMatrix& out) const {
  mOrder.AnglesToMatrix(angles, out);
  if (HasPreRotation()) out = mPreRotation * out;
  if (HasPostRotation()) out = out * mPostRotation.Inverse();
}

void ZnxRotationData::EulerFromMatrix(const ZnxAffineMatrix& matrix, ZnxVector4& angles) const {
  ZnxAffineMatrix m = matrix;
  // This undoes RotationMatrix step by step: pre-rotation is removed on the left and post-rotation
  // restored on the right before the order reads angles.
  if (HasPreRotation()) m = mPreRotation.Inverse() * m;
  if (HasPostRotation()) m = m * mPostRotation;
  mOrder.MatrixToAngles(m, angles);
}

bool ZnxTransformData::IsIdenticalTo(const ZnxTransformData& other) const {
  const ZnxRotationData& r = mRotationData;
  const ZnxRotationData& o = other.mRotationData;
  // The rotation flags are compared through Has*, but both matrices are still compared bytewise
  // whether or not their flags are set.
  return mFlags == other.mFlags && mInheritType == other.mInheritType &&
         mRotationSpaceForLimitOnly == other.mRotationSpaceForLimitOnly &&
         TransformDataSameVector(mRotationOffset, other.mRotationOffset) &&
         TransformDataSameVector(mRotationPivot, other.mRotationPivot) &&
         TransformDataSameVector(mScalingOffset, other.mScalingOffset) &&
         TransformDataSameVector(mScalingPivot, other.mScalingPivot) &&
         TransformDataSameLimits(mTranslationLimits, other.mTranslationLimits) &&
         TransformDataSameLimits(mRotationLimits, other.mRotationLimits) &&
         TransformDataSameLimits(mScalingLimits, other.mScalingLimits) &&
         r.HasPreRotation() == o.HasPreRotation() && r.HasPostRotation() == o.HasPostRotation() &&
         r.GetOrder() == o.GetOrder() &&
         TransformDataSameMatrix(r.GetPreRotationMatrix(), o.GetPreRotationMatrix()) &&
         TransformDataSameMatrix(r.GetPostRotationMatrix(), o.GetPostRotationMatrix());
}

void ZnxTransformData::SetVector(ZnxVector4& member, const ZnxVector4& v, uint8_t bit) {
  // All four components are stored while the flag looks at x, y, z only. (0, 0, 0, 1) therefore
  // sets no flag yet differs in IsIdenticalTo.
  member = v;
  const bool nonZero = v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
  mFlags = nonZero ? (mFlags | bit) : (mFlags & ~bit);
}

void ZnxTransformData::RotationMatrix(const ZnxVector4& angles, ZnxAffineMatrix& out,
                                      bool inLimitSpace) const {
  // With inactive limits the order and pre/post are ignored. With the limits-only flag set, they
  // take part only when inLimitSpace is true.
  if (mRotationLimits.GetActive() && (!GetRotationSpaceForLimitOnly() || inLimitSpace)) {
    mRotationData.RotationMatrix(angles, out);
  } else {
    out.SetRotationOnlyXYZ(angles);
  }
}

void ZnxTransformData::EulerFromMatrix(const ZnxAffineMatrix& matrix, ZnxVector4& angles,
                                       bool inLimitSpace) const {
  if (mRotationLimits.GetActive() && (!GetRotationSpaceForLimitOnly() || inLimitSpace)) {
    mRotationData.EulerFromMatrix(matrix, angles);
  } else {
    const ZnxVector4 xyz = matrix.GetRotationOnly();
    // angles[3] is left as it was.
    for (int i = 0; i < 3; ++i) angles[i] = xyz[i];
  }
}

// Returns Roff + Rp + R (Soff + Sp - S Sp - Rp), using only the diagonal of the scaling. Sp (1, 0,
// 0) with scale 2 gives (-1, 0, 0), and a quarter turn about Z carries that to (0, -1, 0).
ZnxVector4 ZnxTransformData::PivotTerms(const ZnxAffineMatrix& rotation,
                                        const ZnxAffineMatrix& scaling) const {
  const ZnxAffineMatrix r = WithoutTranslation(rotation);
  ZnxVector4 o = Point(0.0, 0.0, 0.0);
  if (HasScalingPivot()) {
    const ZnxVector4& sp = mScalingPivot;
    o = Point((1.0 - scaling.Get(0, 0)) * sp[0], (1.0 - scaling.Get(1, 1)) * sp[1],
              (1.0 - scaling.Get(2, 2)) * sp[2]);
  }
  if (HasScalingOffset()) {
    o = Point(o[0] + mScalingOffset[0], o[1] + mScalingOffset[1], o[2] + mScalingOffset[2]);
  }
  if (HasRotationPivot()) {
    const ZnxVector4& rp = mRotationPivot;
    // The point is turned about the pivot. With R identity and only a pivot set, the result is
    // zero.
    const ZnxVector4 turned = r.MultiplyPoint(Point(o[0] - rp[0], o[1] - rp[1], o[2] - rp[2]));
    o = Point(rp[0] + turned[0], rp[1] + turned[1], rp[2] + turned[2]);
  } else if (HasScalingOffset() || HasScalingPivot()) {
    o = r.MultiplyPoint(o);
  }
  if (HasRotationOffset()) {
    o = Point(o[0] + mRotationOffset[0], o[1] + mRotationOffset[1], o[2] + mRotationOffset[2]);
  }
  return o;
}

void ZnxTransformData::ComputeTranslation(ZnxVector4& out, const ZnxVector4& translation,
                                          const ZnxAffineMatrix& rotation,
                                          const ZnxAffineMatrix& scaling) const {
  const ZnxVector4 o = PivotTerms(rotation, scaling);
  out = Point(translation[0] + o[0], translation[1] + o[1], translation[2] + o[2]);
}

void ZnxTransformData::ComputeTranslationInverse(ZnxVector4& out,
                                                 const ZnxVector4& globalTranslation,
                                                 const ZnxAffineMatrix& rotation,
                                                 const ZnxAffineMatrix& scaling) const {
  const ZnxVector4 o = PivotTerms(rotation, scaling);
  // The same terms are subtracted, so this undoes ComputeTranslation for the same rotation and
  // scaling.
  out = Point(globalTranslation[0] - o[0], globalTranslation[1] - o[1],
              globalTranslation[2] - o[2]);
}

void ZnxTransformData::ComposeScaleShear(ZnxAffineMatrix& out, const ZnxAffineMatrix& parent,
                                         const ZnxAffineMatrix& localScaling,
                                         const ZnxAffineMatrix& localRotation,
                                         const ZnxVector4& parentLocalScaling) const {
  const ZnxAffineMatrix h = WithoutTranslation(parent);
  const ZnxAffineMatrix s = WithoutTranslation(localScaling);
  const ZnxAffineMatrix r = WithoutTranslation(localRotation);
  switch (mInheritType) {
    case eInheritRrSs:
      // The parent's scale and shear act directly on the local scaling.
      out = h * s;
      break;
    case eInheritRSrs:
      // The parent part is conjugated by the local rotation, so it applies in the child's rotated
      // frame.
      out = r.Inverse() * h * r * s;
      break;
    case eInheritRrs: {
      ZnxAffineMatrix parentScale;
      parentScale.ScaleRowsInPlace(parentLocalScaling);
      // The parent's own local scaling is divided out. Parent 2 with parentLocalScaling 2 cancels,
      // leaving local scaling (1, 3, 1).
      out = r.Inverse() * h * parentScale.Inverse() * r * s;
      break;
    }
    // Out is not written.
    default:
      break;
  }
}

void ZnxTransformData::ComposeGlobal(ZnxAffineMatrix& out, const ZnxVector4& translation,
                                     const ZnxAffineMatrix& rotation,
                                     const ZnxAffineMatrix& scaleShear) const {
  // w is forced to 1 whatever translation holds.
  const ZnxVector4 t = Point(translation[0], translation[1], translation[2]);
  switch (mInheritType) {
    case eInheritRrSs:
      out = rotation;
      // The copy of rotation has its translation row replaced before scaleShear is applied on the
      // right.
      out.SetTranslationOnly(t);
      out = out * scaleShear;
      break;
    case eInheritRSrs:
    case eInheritRrs:
      // A pure translation is built from identity, then rotation and scaleShear are multiplied on
      // the right.
      out.SetIdentity();
      out.SetTranslationOnly(t);
      out = out * rotation * scaleShear;
      break;
    default:
      break;
  }
}
