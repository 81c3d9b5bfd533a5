#pragma once
// Key synchronizers: give several curves keys at the same times (each new key keeps its
// curve's shape and value), so that per-key work on a triple of rotation curves lines up.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"
#include "sdk/animation/filters/znx_curve_filter.h"

class ZnxAnimCurveFilterKeySync : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterKeySync() { Reset(); }
  using ZnxAnimCurveFilter::Apply;
  using ZnxAnimCurveFilter::NeedApply;

  const char* GetName() const override { return "FCurve Key Synchronizer"; }
  bool NeedApply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // True (with a status text) when the curves' key counts or times differ.
  bool NeedApply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
};

class ZnxCurveFilterKeySync : public ZnxCurveFilter {
 public:
  // Curves handled by one node or array call.
  static constexpr int32_t kMaxCurves = 20;

  ZnxCurveFilterKeySync() : ZnxCurveFilter("FCurve Key Synchronizer") { Reset(); }
  using ZnxCurveFilter::Apply;
  using ZnxCurveFilter::NeedApply;

  bool NeedApply(AnimCurveCore* curve) override;
  bool NeedApply(AnimCurveCore** curves, int32_t count) override;
  // The curves of the node's children, one per child.
  bool NeedApply(CurveChannelNode* node, bool recursive) override;
  bool Apply(AnimCurveCore* curve) override;
  bool Apply(AnimCurveCore** curves, int32_t count) override;
  bool Apply(CurveChannelNode* node, bool recursive) override;

 private:
  bool ChildCurves(CurveChannelNode* node, AnimCurveCore** curves, int32_t& count);
};

// The shared work: keys at every key time of any curve within start .. stop. Cores may be
// null (skipped). Answers false for fewer than two cores.
bool SynchronizeCurveKeys(AnimCurveCore** cores, int32_t count, ZnxTime start, ZnxTime stop);
// 0 synchronized (or fewer than two curves), 1 key counts differ, 2 key times differ.
int32_t CompareCurveKeys(AnimCurveCore** cores, int32_t count);
