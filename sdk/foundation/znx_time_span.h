#pragma once
// An interval of animation time. It may run backwards (stop before start); its operations
// respect the direction.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

class ZnxTimeSpan {
 public:
  ZnxTimeSpan() = default;
  ZnxTimeSpan(const ZnxTime& start, const ZnxTime& stop) : mStart(start), mStop(stop) {}

  void Set(const ZnxTime& start, const ZnxTime& stop) {
    mStart = start;
    mStop = stop;
  }
  void SetStart(const ZnxTime& start) { mStart = start; }
  void SetStop(const ZnxTime& stop) { mStop = stop; }
  const ZnxTime& GetStart() const { return mStart; }
  const ZnxTime& GetStop() const { return mStop; }
  bool IsReversed() const { return mStop < mStart; }

  // Both ends included, in either direction.
  bool IsInside(const ZnxTime& time) const;
  // The common part of two spans of the same direction; (0, 0) when there is none or the
  // directions differ. Touching spans share one instant.
  ZnxTimeSpan Intersect(const ZnxTimeSpan& other) const;
  // Widens this span by the other: direction 1 unites forward spans, any other value (-1 by
  // convention) reversed ones. The spans' own directions are not looked at.
  void UnionAssignment(const ZnxTimeSpan& other, int32_t direction = 1);

  bool operator==(const ZnxTimeSpan& other) const {
    return mStart == other.mStart && mStop == other.mStop;
  }
  bool operator!=(const ZnxTimeSpan& other) const { return !(*this == other); }

 private:
  ZnxTime mStart;
  ZnxTime mStop;
};
