#pragma once
// A saved copy of a channel tree's value stores and curve caches, restorable into the same
// tree or another of the same shape.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

struct CurveChannelSnapshot {
  int32_t mCandidateState = 0;
  int32_t mValueState = 0;
  double mValues[4] = {0.0, 0.0, 0.0, 0.0};
  ZnxTime mValueTime;
  double mCacheValue = 0.0;
  double mDefaultValue = 0.0;
  ZnxTime mCacheTime;
  // One record per child, however many children the node has.
  ZnxArray<CurveChannelSnapshot*> mChildren;
  CurveChannelSnapshot* mNextLayer = nullptr;
  int32_t mLayerId = 0;
};
