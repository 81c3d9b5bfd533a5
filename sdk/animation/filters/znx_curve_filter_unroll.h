#pragma once
// The unroll filter on channel trees: every key of an Euler rotation node becomes the
// equivalent triple nearest to the key before it.

#include <cstdint>

#include "sdk/animation/filters/znx_curve_filter.h"

class ZnxCurveFilterUnroll : public ZnxCurveFilter {
 public:
  ZnxCurveFilterUnroll() : ZnxCurveFilter("Unroll Filter") { Reset(); }
  using ZnxCurveFilter::Apply;

  double GetPrecision() const { return mPrecision; }
  void SetPrecision(double precision) { mPrecision = precision; }
  bool GetQualityCheck() const { return mQualityCheck; }
  void SetQualityCheck(bool on) { mQualityCheck = on; }
  int32_t GetRotationOrder() const { return mRotationOrder; }
  void SetRotationOrder(int32_t order) { mRotationOrder = order; }

  bool Apply(AnimCurveCore* curve) override;
  // Three cores x, y, z, in the filter's rotation order.
  bool Apply(AnimCurveCore** curves, int32_t count) override;
  // An Euler rotation node with "X", "Y", "Z" children, in the node's rotation order.
  bool Apply(CurveChannelNode* node, bool recursive) override;
  // Precision and quality check from the global settings, order 0, the infinite range.
  void Reset() override;

 private:
  double mPrecision = 0.25;
  bool mQualityCheck = false;
  int32_t mRotationOrder = 0;
};
