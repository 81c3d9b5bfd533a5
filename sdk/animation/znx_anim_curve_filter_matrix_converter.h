#pragma once
// Rewrites the translation, rotation and scaling curves of a node so that the motion they
// produce through one chain of pivot matrices (the source set) is produced through another
// (the destination set; all identity: the plain chain T * R * S). The node's pivot conversion
// fills the chains from its pivot sets.
//
// The chain has 13 positions (a product written left to right, the rightmost factor applied
// first):
//   P0 P1 T P2 [X] P11 P3 R P4 P11^-1 P12 P5 S P6 P12^-1 P7
// where X, present when P8 is, is the translation of (P3|P9) R (P4|P10) P8. A position
// holding the identity is skipped.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"
#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_time.h"

class CurveChannelNode;

// The 13 matrices of one chain, each flagged when it is the identity (and then skipped).
struct ZnxConverterPivotSet {
  static constexpr int32_t kCount = 13;
  ZnxAffineMatrix mMatrix[kCount];
  bool mIdentity[kCount] = {true, true, true, true, true, true, true,
                            true, true, true, true, true, true};
  bool mAllIdentity = true;

  // Stores the matrix; indices outside 0 .. 12 are ignored.
  void Set(int32_t index, const ZnxAffineMatrix& matrix);
  // Every flag raised; the stored values stay.
  void FlagAllIdentity();
};

class ZnxAnimCurveFilterMatrixConverter : public ZnxAnimCurveFilter {
 public:
  static constexpr int32_t kPivotCount = ZnxConverterPivotSet::kCount;

  ZnxAnimCurveFilterMatrixConverter();
  using ZnxAnimCurveFilter::Apply;
  using ZnxAnimCurveFilter::NeedApply;

  const char* GetName() const override { return "FCurve Matrix Converter"; }
  // Flags to their defaults, every matrix flagged as the identity, the infinite time range.
  void Reset() override;

  // Indices outside 0 .. 12 are ignored (the getters answer the identity).
  const ZnxAffineMatrix& GetSourcePivot(int32_t index) const;
  void SetSourcePivot(int32_t index, const ZnxAffineMatrix& matrix);
  void SetSourceMatrix(int32_t index, const ZnxAffineMatrix& matrix) {
    SetSourcePivot(index, matrix);
  }
  const ZnxAffineMatrix& GetDestinationPivot(int32_t index) const;
  void SetDestinationPivot(int32_t index, const ZnxAffineMatrix& matrix);
  // True when every matrix of the two sets agrees within 1e-6 (identity flags stand for the
  // identity matrix).
  static bool ComparePivotSets(const ZnxConverterPivotSet& a, const ZnxConverterPivotSet& b);
  // The order on the channel tree node and on each of its children.
  static void SetTreeRotationOrder(CurveChannelNode* node, int32_t order);

  ZnxTime GetPeriod() const { return mPeriod; }
  void SetPeriod(const ZnxTime& period) { mPeriod = period; }
  void SetResamplingPeriod(const ZnxTime& period) { mPeriod = period; }
  // Orders outside 0 .. 5 are stored as 0 (XYZ).
  void SetSourceRotationOrder(int32_t order);
  void SetDestinationRotationOrder(int32_t order);

  bool GetAlignStart() const { return mAlignStart; }
  void SetAlignStart(bool on) { mAlignStart = on; }
  bool GetUnrollAndResample() const { return mUnroll; }
  void SetUnrollAndResample(bool on) { mUnroll = on; }
  bool GetReduceKeys() const { return mReduceKeys; }
  void SetReduceKeys(bool on) { mReduceKeys = on; }
  void SetKeyReduction(bool on) { mReduceKeys = on; }
  bool GetIncludeEnd() const { return mIncludeEnd; }
  void SetIncludeEnd(bool on) { mIncludeEnd = on; }
  // Cleared by a caller before applying, it then reports whether the chain moved the
  // translation (so that the translation curves were rewritten).
  bool GetConvertTranslation() const { return mConvertTranslation; }
  void SetConvertTranslation(bool on) { mConvertTranslation = on; }
  bool GetForce() const { return mForce; }
  void SetForce(bool on) { mForce = on; }
  void SetApplyAlways(bool on) { mForce = on; }

  void SetTranslationLimits(const ZnxLimits& limits) { mTranslationLimits = limits; }
  void SetRotationLimits(const ZnxLimits& limits) { mRotationLimits = limits; }
  void SetScalingLimits(const ZnxLimits& limits) { mScalingLimits = limits; }

  // Single curves, objects and stacks cannot be converted: false.
  bool NeedApply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  // The node's curves, which must be nine.
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;

  // True when all three nodes are given.
  virtual bool NeedApply(ZnxAnimCurveNode* translation, ZnxAnimCurveNode* rotation,
                         ZnxAnimCurveNode* scaling, ZnxStatus* status = nullptr);
  // The full conversion of the three nodes' curves (a channel without a curve gets one) and
  // of their channel values, then the unroll, the key reduction and the removal of keyless
  // curves. With equal pivot sets and rotation orders (and force off) only those steps run
  // and the status says "No key were changed by filter".
  virtual bool Apply(ZnxAnimCurveNode* translation, ZnxAnimCurveNode* rotation,
                     ZnxAnimCurveNode* scaling, ZnxStatus* status = nullptr);
  // Nine curves: translation x, y, z, rotation x, y, z, scaling x, y, z; defaults 0, 0, 1.
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  // The conversion of nine curves whose values, where a curve has no key, are the nine
  // defaults; the defaults come back converted.
  bool ConvertCurves(ZnxAnimCurve** curves, double* defaults, ZnxStatus* status = nullptr);

  // One sample through the source chain and back out of the destination chain; angles in
  // degrees.
  void ConvertSample(ZnxVector4& translation, ZnxVector4& rotation, ZnxVector4& scaling);
  // The transform of a sample through a chain (the rotation in the order given).
  ZnxAffineMatrix Compose(const ZnxConverterPivotSet& set, const ZnxVector4& translation,
                          const ZnxVector4& rotation, const ZnxVector4& scaling, int32_t order);

 private:
  void Decompose(const ZnxAffineMatrix& m, ZnxVector4& translation, ZnxVector4& rotation,
                 ZnxVector4& scaling);
  void Clamp(ZnxVector4& translation, ZnxVector4& rotation, ZnxVector4& scaling) const;

  ZnxConverterPivotSet mSourceSet;
  ZnxConverterPivotSet mDestinationSet;
  ZnxTime mPeriod;
  int32_t mSourceOrder = 0;
  int32_t mDestinationOrder = 0;
  bool mAlignStart = true;
  bool mUnroll = true;
  bool mReduceKeys = true;
  bool mIncludeEnd = true;
  bool mConvertTranslation = true;
  bool mForce = false;
  ZnxLimits mTranslationLimits;
  ZnxLimits mRotationLimits;
  ZnxLimits mScalingLimits;
  // Set for one conversion when the rotation interpolates through quaternions: rotation is
  // then sampled through its channel tree.
  ZnxAnimCurveNode* mRotationNode = nullptr;
};
