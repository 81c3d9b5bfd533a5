#pragma once
// The base of the filters that work on key-frame engines and channel trees directly. Each
// filter keeps its own status: read mStatus after an operation.

#include <cstdint>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
class CurveChannelNode;

class ZnxCurveFilter {
 public:
  explicit ZnxCurveFilter(const char* name) : mName(name) {}
  virtual ~ZnxCurveFilter() = default;
  ZnxCurveFilter(const ZnxCurveFilter&) = delete;
  ZnxCurveFilter& operator=(const ZnxCurveFilter&) = delete;

  const char* GetName() const { return mName; }
  ZnxTime GetStartTime() const { return mStart; }
  void SetStartTime(ZnxTime time) { mStart = time; }
  ZnxTime GetStopTime() const { return mStop; }
  void SetStopTime(ZnxTime time) { mStop = time; }

  virtual bool NeedApply(AnimCurveCore* curve);
  // True only when every curve needs it.
  virtual bool NeedApply(AnimCurveCore** curves, int32_t count);
  // With recursive the children first, then the node's own curve.
  virtual bool NeedApply(CurveChannelNode* node, bool recursive);
  virtual bool Apply(AnimCurveCore* curve) = 0;
  virtual bool Apply(AnimCurveCore** curves, int32_t count) = 0;
  virtual bool Apply(CurveChannelNode* node, bool recursive) = 0;
  // The infinite range and a cleared status.
  virtual void Reset();
  virtual void ReservedHook() {}

  ZnxStatus mStatus;

 protected:
  // The core form on each curve; every curve is visited, true only when each call was.
  bool ApplyToCurves(AnimCurveCore** curves, int32_t count);
  // The node form on each child (with recursive), then the core form on the node's curve.
  bool ApplyToNode(CurveChannelNode* node, bool recursive);
  void Fail(const char* message) { mStatus.SetCodeFormatted(1, "%s", message); }

  const char* mName;
  ZnxTime mStart = ZnxTime(0);
  ZnxTime mStop = ZnxTime(0);
};
