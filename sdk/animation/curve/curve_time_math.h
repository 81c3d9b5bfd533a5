#pragma once
// Tick arithmetic shared by the curve core. Key times may lie anywhere in the 64-bit range, so
// differences are formed without signed overflow.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

inline int64_t CurveTicks(const ZnxTime& time) { return time.Get(); }
inline ZnxTime CurveTimeOf(int64_t ticks) { return ZnxTime(ticks); }

// |a - b| as an exact unsigned count (every pair of 64-bit values fits).
inline uint64_t CurveTickDistance(int64_t a, int64_t b) {
  return a >= b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
}

// (a - b) in seconds, the difference taken exactly before the conversion.
inline double CurveSecondsBetween(int64_t a, int64_t b) {
  double d = double(CurveTickDistance(a, b)) / 46186158000.0;
  return a >= b ? d : -d;
}

// a + delta, saturating at the ends of the 64-bit range.
inline int64_t CurveAddTicks(int64_t a, int64_t delta) {
  int64_t r;
  if (__builtin_add_overflow(a, delta, &r)) return delta > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Seconds to ticks with the time's own conversion.
inline int64_t CurveSecondsToTicks(double seconds) {
  ZnxTime t;
  t.SetSecondDouble(seconds);
  return t.Get();
}
