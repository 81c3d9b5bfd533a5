#pragma once
// Divides a child's scaling curve by its parent's, so that a child that stops inheriting its
// parent's scaling keeps its look. The child curve is resampled at the import sampling rate
// first, keeping its key types.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"

class ZnxIOSettings;

class ZnxAnimCurveFilterScaleCompensate : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterScaleCompensate() = default;
  using ZnxAnimCurveFilter::Apply;

  const char* GetName() const override { return "ScaleCompensate"; }
  // One curve cannot be compensated: "This filter only works on 2 curves".
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // curves[0] the child scaling curve, curves[1] the parent's; count must be 2. The sampling
  // rate is the option "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate"
  // (30 without settings).
  virtual bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxIOSettings* settings,
                     ZnxStatus* status = nullptr);
  // The same with the rate in samples per second; a rate that is not above 0 is refused.
  bool ApplyAtRate(ZnxAnimCurve** curves, int32_t count, double samplesPerSecond,
                   ZnxStatus* status = nullptr);
};
