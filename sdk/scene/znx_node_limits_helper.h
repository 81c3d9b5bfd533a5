#pragma once
// Reads and sets a node's transform limits by channel number (0 translation, 1 rotation,
// 2 scaling), as the readers and writers of the legacy and motion-capture formats number
// them, and derives limits, pre- and post-rotation and a bone length from the current pose.

#include <cstdint>

#include "sdk/foundation/znx_vector4.h"

class ZnxLimits;
class ZnxNode;

class ZnxNodeLimitsHelper {
 public:
  explicit ZnxNodeLimitsHelper(ZnxNode* node) : mNode(node) {}

  // Channel numbers outside 0 .. 2 change nothing and read as the defaults given.
  void SetAuto(int32_t channel, bool automatic);
  bool GetAuto(int32_t channel) const;  // true
  void SetEnable(int32_t channel, bool enable);
  bool GetEnable(int32_t channel) const;  // false
  // Translation and scaling: the minimum and maximum; rotation: the pre-rotation.
  void SetDefault(int32_t channel, const ZnxVector4& value);
  ZnxVector4 GetDefault(int32_t channel) const;
  void SetMin(int32_t channel, const ZnxVector4& value);
  ZnxVector4 GetMin(int32_t channel) const;
  void SetMax(int32_t channel, const ZnxVector4& value);
  ZnxVector4 GetMax(int32_t channel) const;

  // Euler XYZ (0) or spheric XYZ (6) rotation order of the source pivot set.
  void UseEulerOrder(bool euler);
  bool IsEulerOrder() const;
  bool IsSphericOrder() const;
  void SetPostRotation(const ZnxVector4& rotation);
  ZnxVector4 GetPostRotation() const;
  void SetAxisLength(double length) { mAxisLength = length; }
  double GetAxisLength() const { return mAxisLength; }

  // Gives the node limits and rotation settings that reproduce its current pose, for every
  // channel whose limits are not active. Nothing for a null node or one without a parent.
  void FreezeToCurrentPose(ZnxNode* node);

 private:
  ZnxLimits* Limits(int32_t channel) const;

  ZnxNode* mNode;
  double mAxisLength = 1.0;
};
