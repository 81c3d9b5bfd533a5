#pragma once
// The Bezier-fit key reducer: rebuilds a curve over the filter's range from as few of its own
// keys as needed for the rebuilt curve to pass every input key within the precision.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"

class ZnxAnimCurveFilterKeyReducer : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterKeyReducer() { Reset(); }
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "Bezier Fit/Key Reducer"; }
  double GetPrecision() const { return mPrecision; }
  void SetPrecision(double precision) { mPrecision = precision; }
  // After reducing an array of curves, give them keys at the same times.
  bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
  void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }

  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  void Reset() override;

 private:
  double mPrecision = 1.0;
  int32_t mDepth = 0;
  bool mSynchronizeKeys = false;
};
