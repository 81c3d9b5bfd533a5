#pragma once
// The base of the filters that rewrite the keys of SDK animation curves. A filter is a plain
// value object: construct it, set its range and options, optionally ask NeedApply, call
// Apply, read the result and the caller's status. The node, object and stack forms gather
// the curves and pass them to the array form, which runs the curve form on each.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxAnimStack;
class ZnxObject;
class ZnxStatus;

class ZnxAnimCurveFilter {
 public:
  ZnxAnimCurveFilter() = default;
  virtual ~ZnxAnimCurveFilter() = default;

  virtual const char* GetName() const { return nullptr; }

  virtual bool NeedApply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr);
  virtual bool NeedApply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr);
  virtual bool NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr);
  virtual bool NeedApply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr);
  virtual bool NeedApply(ZnxAnimStack* stack, ZnxStatus* status = nullptr);

  virtual bool Apply(ZnxAnimCurve* curve, ZnxStatus* status = nullptr) = 0;
  virtual bool Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status = nullptr);
  virtual bool Apply(ZnxAnimCurveNode* node, ZnxStatus* status = nullptr);
  virtual bool Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status = nullptr);
  virtual bool Apply(ZnxAnimStack* stack, ZnxStatus* status = nullptr);

  // The infinite range; filters with settings also restore their defaults.
  virtual void Reset();
  // Called by the Bezier fit while it subdivides; nothing in this family uses it.
  virtual void RangeHook(int32_t firstIndex, int32_t lastIndex) {
    (void)firstIndex;
    (void)lastIndex;
  }

  // The core of each non-null curve, in order.
  static void GetCurveCores(ZnxAnimCurve** curves, int32_t count, AnimCurveCore** cores,
                            int32_t& coreCount);

  // Keys outside start .. stop are left alone.
  ZnxTime mStart = ZnxTime(ZnxTime::kMinusInfinite);
  ZnxTime mStop = ZnxTime(ZnxTime::kInfinite);

 protected:
  // The node's curves, channel by channel, every curve of each channel.
  static void CollectNodeCurves(ZnxAnimCurveNode* node, ZnxArray<ZnxAnimCurve*>& curves);
  static void Fail(ZnxStatus* status, const char* message);
  // The layer type and rotation order of the node's channel tree (false, nothing read,
  // without a tree; the tree is released again).
  static bool ReadChannelTreeKind(ZnxAnimCurveNode* node, int32_t& layerType, int32_t& order);
  // The first curve of each channel that has one, at most max of them; answers how many
  // channels have one.
  static int32_t FirstChannelCurves(ZnxAnimCurveNode* node, ZnxAnimCurve** curves, int32_t max);
};

// The range rule shared by both families: the key at or just before start and the key at or
// just after stop (-1, -1 without keys; 0 and count - 1 for the infinite range).
void GetFilterKeyRange(ZnxAnimCurve& curve, ZnxTime start, ZnxTime stop, int32_t& first,
                       int32_t& last);
void GetFilterKeyRange(AnimCurveCore& curve, ZnxTime start, ZnxTime stop, int32_t& first,
                       int32_t& last);
