#pragma once
// Rewrites three Euler rotation curves (degrees) so that every key becomes the equivalent
// triple nearest to the key before it: no 360-degree wraps and no jumps between the two Euler
// forms of one orientation, so interpolation takes the short way.

#include <cstdint>

#include "sdk/animation/filters/znx_anim_curve_filter.h"

class ZnxAnimCurveFilterUnroll : public ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilterUnroll() { Reset(); }

  const char* GetName() const override { return "Unroll Filter"; }
  // Precision and quality check from the global filter settings, the other settings cleared,
  // the infinite range.
  void Reset() override;

  double GetPrecision() const { return mPrecision; }
  void SetPrecision(double precision) { mPrecision = precision; }
  // When set, the reference a key is compared with moves only on keys whose Euler change
  // matches their change of orientation (the quality ratio reaches the precision).
  bool GetQualityCheck() const { return mQualityCheck; }
  void SetQualityCheck(bool on) { mQualityCheck = on; }
  // When set, cubic keys with user tangents that flip to the other Euler form get automatic
  // tangents: their user slopes belonged to the other form.
  bool GetResetFlippedTangents() const { return mResetFlippedTangents; }
  void SetResetFlippedTangents(bool on) { mResetFlippedTangents = on; }
  // 0 XYZ .. 5 ZYX, 6 spheric (left as it is).
  void SetRotationOrder(int32_t order) { mRotationOrder = order; }
  int32_t GetRotationOrder() const { return mRotationOrder; }

  // Single curves, objects and stacks are not supported (false).
  bool NeedApply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // True for three curves.
  bool NeedApply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  // The checks of the node form alone.
  bool NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool NeedApply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) override;
  // Three curves: x, y, z. Keys between the start and stop times are rewritten; with a node
  // layer type of Euler rotation (from a node call) the keys after the span are turned too,
  // so that they continue the rewritten span.
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr) override;
  // The three channel curves of a rotation curve node, in the node's rotation order.
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;
  bool Apply(ZnxAnimStack* stack, ZnxStatus* status = nullptr) override;

 private:
  // The node's three channel curves, its channel tree's layer type (which must be the Euler
  // rotation) and rotation order.
  bool CheckNode(ZnxAnimCurveNode* node, ZnxAnimCurve** curves, int32_t& order,
                 ZnxStatus* status);

  double mPrecision = 0.25;
  bool mQualityCheck = false;
  bool mResetFlippedTangents = false;
  int32_t mRotationOrder = 0;
  // The layer type of the last node's channel tree.
  int32_t mNodeLayerType = 0;
};
