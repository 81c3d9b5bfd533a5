#pragma once
// The evaluation record every scene node carries: the terms that turn its local translation,
// rotation and scaling into transform matrices. The node keeps it in step with its properties;
// the evaluator reads it.

#include <cstdint>

#include "sdk/animation/znx_limits.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"

// The rotation part: pre- and post-rotation as matrices, and the Euler order.
class ZnxRotationData {
 public:
  ZnxRotationData();

  // The matrix becomes the plain XYZ rotation of the angles (degrees); the flag says whether
  // any angle is not zero.
  void SetPreRotation(const ZnxVector4& angles);
  void SetPostRotation(const ZnxVector4& angles);
  bool HasPreRotation() const { return (mFlags & kPre) != 0; }
  bool HasPostRotation() const { return (mFlags & kPost) != 0; }
  const ZnxAffineMatrix& GetPreRotationMatrix() const { return mPreRotation; }
  const ZnxAffineMatrix& GetPostRotationMatrix() const { return mPostRotation; }
  void GetPreRotationMatrix(ZnxAffineMatrix& out) const { out = mPreRotation; }
  void GetPostRotationMatrix(ZnxAffineMatrix& out) const { out = mPostRotation; }

  int32_t GetOrder() const { return mOrder.GetOrder(); }
  // Orders 0 to 5 are kept; any other value, 6 included, is stored as 0.
  void SetOrder(int32_t order) { mOrder.SetOrder(order); }
  ZnxRotationOrder& GetRotationOrder() { return mOrder; }
  const ZnxRotationOrder& GetRotationOrder() const { return mOrder; }

  // Pre * (angles in the order) * Post^-1, and back.
  void RotationMatrix(const ZnxVector4& angles, ZnxAffineMatrix& out) const;
  void EulerFromMatrix(const ZnxAffineMatrix& matrix, ZnxVector4& angles) const;

 private:
  static constexpr uint8_t kPre = 0x2;
  static constexpr uint8_t kPost = 0x4;

  uint8_t mFlags = 0;
  ZnxAffineMatrix mPreRotation;
  ZnxAffineMatrix mPostRotation;
  ZnxRotationOrder mOrder;
};

class ZnxTransformData {
 public:
  // How a child takes its parent's scaling.
  enum : int32_t { eInheritRrSs = 0, eInheritRSrs = 1, eInheritRrs = 2 };

  ZnxTransformData() = default;
  ZnxTransformData(const ZnxTransformData&) = default;
  ZnxTransformData& operator=(const ZnxTransformData&) = default;

  // Every field the same, bit for bit (a zero and a negative zero differ): a node may then
  // read another's data instead of its own without any reader telling the difference.
  bool IsIdenticalTo(const ZnxTransformData& other) const;

  int32_t GetInheritType() const { return mInheritType; }
  void SetInheritType(int32_t type) { mInheritType = type; }

  // Each setter also records whether the vector is not zero.
  void SetRotationOffset(const ZnxVector4& v) { SetVector(mRotationOffset, v, kRotationOffset); }
  void SetRotationPivot(const ZnxVector4& v) { SetVector(mRotationPivot, v, kRotationPivot); }
  void SetScalingOffset(const ZnxVector4& v) { SetVector(mScalingOffset, v, kScalingOffset); }
  void SetScalingPivot(const ZnxVector4& v) { SetVector(mScalingPivot, v, kScalingPivot); }
  const ZnxVector4& GetRotationOffset() const { return mRotationOffset; }
  const ZnxVector4& GetRotationPivot() const { return mRotationPivot; }
  const ZnxVector4& GetScalingOffset() const { return mScalingOffset; }
  const ZnxVector4& GetScalingPivot() const { return mScalingPivot; }
  bool HasRotationOffset() const { return (mFlags & kRotationOffset) != 0; }
  bool HasRotationPivot() const { return (mFlags & kRotationPivot) != 0; }
  bool HasScalingOffset() const { return (mFlags & kScalingOffset) != 0; }
  bool HasScalingPivot() const { return (mFlags & kScalingPivot) != 0; }
  uint8_t GetVectorFlags() const { return mFlags; }

  void SetPreRotation(const ZnxVector4& angles) { mRotationData.SetPreRotation(angles); }
  void SetPostRotation(const ZnxVector4& angles) { mRotationData.SetPostRotation(angles); }
  bool HasPreRotation() const { return mRotationData.HasPreRotation(); }
  bool HasPostRotation() const { return mRotationData.HasPostRotation(); }

  ZnxLimits& GetTranslationLimits() { return mTranslationLimits; }
  ZnxLimits& GetRotationLimits() { return mRotationLimits; }
  ZnxLimits& GetScalingLimits() { return mScalingLimits; }
  const ZnxLimits& GetTranslationLimits() const { return mTranslationLimits; }
  const ZnxLimits& GetRotationLimits() const { return mRotationLimits; }
  const ZnxLimits& GetScalingLimits() const { return mScalingLimits; }

  ZnxRotationOrder& GetRotationOrder() { return mRotationData.GetRotationOrder(); }
  const ZnxRotationOrder& GetRotationOrder() const { return mRotationData.GetRotationOrder(); }

  bool GetRotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly != 0; }
  void SetRotationSpaceForLimitOnly(bool on) { mRotationSpaceForLimitOnly = on ? 1 : 0; }

  ZnxRotationData& GetRotationData() { return mRotationData; }
  const ZnxRotationData& GetRotationData() const { return mRotationData; }

  // The rotation order with pre- and post-rotation takes part only while the rotation limits
  // are active, and with the limits-only flag only inside limit clamping (inLimitSpace);
  // otherwise the plain XYZ conversions are used.
  void RotationMatrix(const ZnxVector4& angles, ZnxAffineMatrix& out, bool inLimitSpace) const;
  void EulerFromMatrix(const ZnxAffineMatrix& matrix, ZnxVector4& angles, bool inLimitSpace) const;
  // translation + the pivot and offset terms for the rotation and the diagonal scaling.
  void ComputeTranslation(ZnxVector4& out, const ZnxVector4& translation,
                          const ZnxAffineMatrix& rotation, const ZnxAffineMatrix& scaling) const;
  // globalTranslation - the same terms.
  void ComputeTranslationInverse(ZnxVector4& out, const ZnxVector4& globalTranslation,
                                 const ZnxAffineMatrix& rotation,
                                 const ZnxAffineMatrix& scaling) const;
  // The scale and shear a child carries: the parent part combined with the local scaling by
  // the inherit type. An unknown inherit type leaves out as it was.
  void ComposeScaleShear(ZnxAffineMatrix& out, const ZnxAffineMatrix& parent,
                         const ZnxAffineMatrix& localScaling, const ZnxAffineMatrix& localRotation,
                         const ZnxVector4& parentLocalScaling) const;
  // Translate(translation) * rotation * scaleShear; an unknown inherit type leaves out as it was.
  void ComposeGlobal(ZnxAffineMatrix& out, const ZnxVector4& translation,
                     const ZnxAffineMatrix& rotation, const ZnxAffineMatrix& scaleShear) const;

 private:
  static constexpr uint8_t kRotationOffset = 0x1;
  static constexpr uint8_t kRotationPivot = 0x2;
  static constexpr uint8_t kScalingOffset = 0x4;
  static constexpr uint8_t kScalingPivot = 0x8;

  void SetVector(ZnxVector4& member, const ZnxVector4& v, uint8_t bit);
  ZnxVector4 PivotTerms(const ZnxAffineMatrix& rotation, const ZnxAffineMatrix& scaling) const;

  uint8_t mFlags = 0;
  int32_t mInheritType = 0;
  ZnxVector4 mRotationOffset;
  ZnxVector4 mRotationPivot;
  ZnxVector4 mScalingOffset;
  ZnxVector4 mScalingPivot;
  ZnxLimits mTranslationLimits;
  ZnxLimits mRotationLimits;
  ZnxLimits mScalingLimits;
  int32_t mRotationSpaceForLimitOnly = 0;
  ZnxRotationData mRotationData;
};
