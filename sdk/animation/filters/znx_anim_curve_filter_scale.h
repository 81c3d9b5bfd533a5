#pragma once
// Time and value filters of SDK curves: moving and stretching key times, and multiplying key
// values.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"

// Each key time t becomes (t + shift) * scale (a scale that is not positive is ignored). The
// range is not consulted. Keys that would collide or leave the time line refuse the filter
// and stay as they were.
class ZnxAnimCurveFilterTimeShiftAndScale : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterTimeShiftAndScale() { Reset(); }
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "TimeShiftAndScaleFilter"; }
  ZnxTime GetShift() const { return mShift; }
  void SetShift(const ZnxTime& shift) { mShift = shift; }
  double GetScale() const { return mScale; }
  void SetScale(double scale) { mScale = scale; }

  // True when the keys moved.
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  // Shift 0 and scale 1; the range stays.
  void Reset() override;

 private:
  ZnxTime mShift;
  double mScale = 1.0;
};

// Multiplies the values of the keys in range by a factor; a negative factor also turns the
// slopes of user and automatic cubic keys.
class ZnxAnimCurveFilterScale : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterScale() { Reset(); }
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "Filter Scale"; }
  double GetFactor() const { return mFactor; }
  void SetFactor(double factor) { mFactor = factor; }

  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // Also scales each channel's own value; the and of the per-channel results.
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  void Reset() override;

 private:
  double mFactor = 1.0;
};
