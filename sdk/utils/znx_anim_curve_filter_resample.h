#pragma once
// Replaces the keys of a curve within the filter's range by keys at a fixed period.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"

class ZnxAnimCurveFilterResample : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterResample() { Reset(); }
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "FCurve Resample"; }
  // Moves the first sample up to a multiple of the period (when that multiple is positive).
  bool GetAlignStart() const { return mAlignStart; }
  void SetAlignStart(bool on) { mAlignStart = on; }
  ZnxTime GetPeriod() const { return mPeriod; }
  void SetPeriod(const ZnxTime& period) { mPeriod = period; }
  // Samples copy the interpolation and tangents of the source key before them instead of
  // being cubic with automatic tangents.
  bool GetKeepKeyTypes() const { return mKeepKeyTypes; }
  void SetKeepKeyTypes(bool on) { mKeepKeyTypes = on; }

  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // One frame of the default time mode, no alignment, cubic samples, the infinite range.
  void Reset() override;

 private:
  bool mAlignStart = false;
  ZnxTime mPeriod;
  bool mKeepKeyTypes = false;
};
