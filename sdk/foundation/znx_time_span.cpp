/*
 * Implements the span operations so that they respect the span's direction. Two helpers pick the
 * earlier or later of two times using only operator<. Containment, intersection and union are
 * built from them. Reversed spans swap which end is the lower bound.
 */
#include "sdk/foundation/znx_time_span.h"

namespace {

// With equal times both helpers return the first argument. The returned reference is copied into
// the result before either argument changes, so self-assignment in UnionAssignment works.
const ZnxTime& Earlier(const ZnxTime& a, const ZnxTime& b) { return b < a ? b : a; }
const ZnxTime& Later(const ZnxTime& a, const ZnxTime& b) { return a < b ? b : a; }

}  // namespace

bool ZnxTimeSpan::IsInside(const ZnxTime& time) const {
  // A reversed span covers mStop..mStart. For example, 10..0 contains 5, 0 and 10 but not 11.
  if (IsReversed()) return !(time < mStop) && !(mStart < time);
  return !(time < mStart) && !(mStop < time);
}

ZnxTimeSpan ZnxTimeSpan::Intersect(const ZnxTimeSpan& other) const {
  // A span with start == stop is not reversed, so it only intersects forward spans.
  if (IsReversed() != other.IsReversed()) return ZnxTimeSpan();
  if (IsReversed()) {
    // For reversed spans the upper bound is the earlier start and the lower bound the later stop.
    // For example, 10..0 with 20..5 gives 10..5.
    const ZnxTime& start = Earlier(mStart, other.mStart);
    const ZnxTime& stop = Later(mStop, other.mStop);
    return stop < start || stop == start ? ZnxTimeSpan(start, stop) : ZnxTimeSpan();
  }
  const ZnxTime& start = Later(mStart, other.mStart);
  const ZnxTime& stop = Earlier(mStop, other.mStop);
  return start < stop || start == stop ? ZnxTimeSpan(start, stop) : ZnxTimeSpan();
}

void ZnxTimeSpan::UnionAssignment(const ZnxTimeSpan& other, int32_t direction) {
  if (direction == 1) {
    // Direction 1 keeps the earliest start and latest stop. Any other value keeps the latest start
    // and earliest stop, which widens reversed spans: 10..5 with 12..7 gives 12..5.
    mStart = Earlier(mStart, other.mStart);
    mStop = Later(mStop, other.mStop);
  } else {
    mStart = Later(mStart, other.mStart);
    mStop = Earlier(mStop, other.mStop);
  }
}
