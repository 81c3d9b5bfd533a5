#pragma once
// Gimbal killers: unroll three Euler rotation curves and, where two consecutive keys stay far
// apart in Euler space, insert keys interpolated in quaternion space until each step is small.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"
#include "sdk/animation/filters/znx_curve_filter.h"

// Keys inserted between two source keys at most; a wider gap keeps its last step.
inline constexpr int32_t kGimbalMaxInsertedKeys = 256;

// Fills out (empty cores, one per input) with the keys of inputs from the key at or before
// start to the end of the curves, unrolled in the rotation order and with intermediate keys
// wherever a step is 75 (squared degrees) or more and 1/1200 s or longer. With four inputs
// the fourth channel is carried along (0 on inserted keys). False when the first input has
// no key.
bool GimbalKillKeys(AnimCurveCore* const* inputs, int32_t count, int32_t rotationOrder,
                    ZnxTime start, ZnxTime stop, AnimCurveCore** out);

class ZnxAnimCurveFilterGimbleKiller : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterGimbleKiller() { Reset(); }

  const char* GetName() const override { return "Gimble Killer"; }
  bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
  void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }
  int32_t GetRotationOrder() const { return mRotationOrder; }
  void SetRotationOrder(int32_t order) { mRotationOrder = order; }

  bool NeedApply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // Three curves x, y, z (four for a quaternion node, known from a node call).
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  // Synchronize on, node layer type 0, the infinite range; the rotation order stays.
  void Reset() override;

 private:
  bool CheckNode(ZnxAnimCurveNode* node, ZnxAnimCurve** curves, int32_t& found,
                 int32_t& order, ZnxStatus* status);

  int32_t mRotationOrder = 0;
  bool mSynchronizeKeys = true;
  int32_t mNodeLayerType = 0;
};

class ZnxCurveFilterGimbleKiller : public ZnxCurveFilter {
 public:
  ZnxCurveFilterGimbleKiller() : ZnxCurveFilter("Gimble Killer") { Reset(); }
  using ZnxCurveFilter::Apply;

  bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
  void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }

  bool Apply(AnimCurveCore* curve) override;
  bool Apply(AnimCurveCore** curves, int32_t count) override;
  // On the "X", "Y", "Z" children of an Euler rotation node, in its rotation order.
  bool Apply(CurveChannelNode* node, bool recursive) override;
  void Reset() override;

 private:
  bool mSynchronizeKeys = true;
};
