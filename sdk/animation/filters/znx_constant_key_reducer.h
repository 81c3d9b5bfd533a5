#pragma once
// Constant key reducers: remove the runs of keys that sit on a flat stretch of a curve, within
// a tolerance that the node forms choose by channel (translation, rotation, scaling, other).

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"
#include "sdk/animation/filters/znx_curve_filter.h"


// The settings of one reduction.
struct ConstantKeyReduction {
  double tolerance = 0.009;
  bool keepFirstAndLast = false;
  bool keepOneKey = false;
  bool requireAutoTangents = true;
  // The band limits are rounded to single precision, as the key values are.
  bool singlePrecisionBand = false;
};

// Removes the flat runs of keys of core between the keys at or around start and stop. A fully
// flat curve keeps its first key with keepOneKey; otherwise it loses every key and its default
// value becomes the value it held, so that the curve still gives that value.
void ReduceConstantKeys(AnimCurveCore& core, ZnxTime start, ZnxTime stop,
                        const ConstantKeyReduction& settings);
// The precision of the channel named name (or whose parent is named parentName): rotation for
// "R" and "Lcl Rotation", scaling for "S" and "Lcl Scaling", translation for "T" and
// "Lcl Translation", else other.
double ChooseChannelPrecision(const char* name, const char* parentName, double translation,
                              double rotation, double scaling, double other);

// The settings both reducers share: the tolerance in use, its second copy (precision), the
// per-channel precisions the node forms choose from, and the run options.
class ConstantKeyReducerOptions {
 public:
  double GetPrecision() const { return mPrecision; }
  void SetPrecision(double precision) { mPrecision = precision; }
  double GetTolerance() const { return mTolerance; }
  void SetTolerance(double tolerance) { mTolerance = tolerance; }
  bool GetKeepFirstAndLast() const { return mKeepFirstAndLast; }
  void SetKeepFirstAndLast(bool on) { mKeepFirstAndLast = on; }
  bool GetKeepOneKey() const { return mKeepOneKey; }
  void SetKeepOneKey(bool on) { mKeepOneKey = on; }
  void SetRequireAutoTangents(bool on) { mRequireAutoTangents = on; }
  double GetTranslationPrecision() const { return mTranslationPrecision; }
  void SetTranslationPrecision(double p) { mTranslationPrecision = p; }
  double GetRotationPrecision() const { return mRotationPrecision; }
  void SetRotationPrecision(double p) { mRotationPrecision = p; }
  double GetScalingPrecision() const { return mScalingPrecision; }
  void SetScalingPrecision(double p) { mScalingPrecision = p; }
  double GetOtherPrecision() const { return mOtherPrecision; }
  void SetOtherPrecision(double p) { mOtherPrecision = p; }

 protected:
  // Precision and tolerance 0.009 (also other and rotation), translation 0.00009, scaling
  // 0.004, each rounded to single precision when asked; the options off, automatic tangents
  // required.
  void RestoreDefaults(bool singlePrecision);
  ConstantKeyReduction MakeReduction(bool singlePrecisionBand) const;
  double ChannelPrecision(const char* name, const char* parentName) const {
    return ChooseChannelPrecision(name, parentName, mTranslationPrecision, mRotationPrecision,
                                  mScalingPrecision, mOtherPrecision);
  }

  double mPrecision = 0.009;
  double mTolerance = 0.009;
  double mTranslationPrecision = 9e-05;
  double mRotationPrecision = 0.009;
  double mScalingPrecision = 0.004;
  double mOtherPrecision = 0.009;
  bool mKeepFirstAndLast = false;
  bool mKeepOneKey = false;
  bool mRequireAutoTangents = true;
};

class ZnxAnimCurveFilterConstantKeyReducer : public ZnxAnimCurveFilter,
                                             public ConstantKeyReducerOptions {
 public:
  ZnxAnimCurveFilterConstantKeyReducer() { Reset(); }
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "Constant Key Reducer"; }


  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // The tolerance of the node's channel kind for the duration of the call.
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  // The defaults in single precision and the infinite range.
  void Reset() override;
};

class ZnxCurveFilterConstantKeyReducer : public ZnxCurveFilter,
                                         public ConstantKeyReducerOptions {
 public:
  ZnxCurveFilterConstantKeyReducer() : ZnxCurveFilter("Constant Key Reducer") { Reset(); }
  using ZnxCurveFilter::Apply;

  bool Apply(AnimCurveCore* curve) override;
  bool Apply(AnimCurveCore** curves, int32_t count) override;
  // Refuses quaternion-interpolated nodes and nodes whose keys are all constant; the
  // tolerance follows the node's (or its parent's) channel kind.
  bool Apply(CurveChannelNode* node, bool recursive) override;
  // The defaults as doubles, the infinite range and a cleared status.
  void Reset() override;
};
