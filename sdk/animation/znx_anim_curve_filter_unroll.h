#pragma once
// Rewrites three Euler rotation curves (degrees) so that every key becomes the equivalent
// triple nearest to the key before it: no 360-degree wraps and no jumps between the two Euler
// forms of one orientation, so interpolation takes the short way.

#include <cstdint>

class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxStatus;

class ZnxAnimCurveFilterUnroll {
 public:
  ZnxAnimCurveFilterUnroll() { Reset(); }

  static const char* GetName() { return "Unroll Filter"; }
  void Reset();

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

  // The checks of the node form alone.
  bool NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr);
  // The three channel curves of a rotation curve node.
  bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr);
  // Three curves: x, y, z.
  bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr);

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
