#include "sdk/animation/curve/curve_playback.h"

#include <cmath>

#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/animation/curve/curve_weighted_time.h"

namespace {

// The value at the fractional key index x, whose lower key is the segment's, as
// AnimCurveCore::EvaluateIndex takes it apart: the sum may have rounded up onto the next key.
float CurvePlaybackAt(const CurvePlaybackSegment& segment, double x, int32_t last) {
  if (x >= double(last)) return segment.hiValue;
  const double fl = std::floor(x);
  if (fl == x) return int32_t(fl) == segment.lo ? segment.loValue : segment.hiValue;
  const double u = x - fl;
  switch (segment.kind) {
    case CurvePlaybackKind::kHold: return segment.loValue;
    case CurvePlaybackKind::kHoldNext: return segment.hiValue;
    case CurvePlaybackKind::kLinear: return CurveLerp(segment.loValue, segment.hiValue, u);
    case CurvePlaybackKind::kCubic:
      return CurveBezier(segment.loValue, segment.p1, segment.p2, segment.hiValue, u);
    case CurvePlaybackKind::kWeightedCubic:
      return CurveBezier(segment.loValue, segment.p1, segment.p2, segment.hiValue,
                         CurveWeightedParameter(u, segment.rightWeight, segment.leftWeight));
    default: return 0.0f;
  }
}

// The fractional key index of a time strictly inside the segment, formed as KeyFind forms it.
double CurvePlaybackIndex(const CurvePlaybackSegment& segment, int64_t ticks) {
  return segment.lo + CurveSecondsBetween(ticks, segment.loTicks) /
                          CurveSecondsBetween(segment.hiTicks, segment.loTicks);
}

}  // namespace

bool CurvePlaybackEvaluate(const CurvePlaybackKey* keys, int32_t count, int64_t ticks,
                           CurvePlaybackSegment& segment, float& value) {
  if (count <= 0) return false;
  const int32_t last = count - 1;
  if (count == 1) {
    // One key holds its value at every time, extrapolation or not.
    value = keys[0].value;
    return true;
  }
  if (segment.loTicks < ticks && ticks < segment.hiTicks) {
    value = CurvePlaybackAt(segment, CurvePlaybackIndex(segment, ticks), last);
    return true;
  }
  if (ticks < keys[0].ticks || ticks > keys[last].ticks) return false;
  if (ticks == keys[last].ticks) {
    value = keys[last].value;
    return true;
  }
  // keys[lo].ticks <= ticks < keys[hi].ticks: galloping away from the last segment, then
  // bisecting, so that a time near the last one costs a step or two.
  int32_t lo = segment.lo < 0 ? 0 : (segment.lo > last - 1 ? last - 1 : segment.lo);
  int32_t hi = lo + 1;
  if (keys[lo].ticks > ticks) {
    hi = lo;
    for (int32_t step = 1;; step *= 2) {
      const int32_t probe = hi - step;
      if (probe <= 0) {
        lo = 0;
        break;
      }
      if (keys[probe].ticks <= ticks) {
        lo = probe;
        break;
      }
      hi = probe;
    }
  } else if (keys[hi].ticks <= ticks) {
    lo = hi;
    for (int32_t step = 1;; step *= 2) {
      const int32_t probe = lo + step;
      if (probe >= last) {
        hi = last;
        break;
      }
      if (keys[probe].ticks > ticks) {
        hi = probe;
        break;
      }
      lo = probe;
    }
  }
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (keys[mid].ticks <= ticks) lo = mid;
    else hi = mid;
  }
  const CurvePlaybackKey& from = keys[lo];
  const CurvePlaybackKey& to = keys[lo + 1];
  segment.loTicks = from.ticks;
  segment.hiTicks = to.ticks;
  segment.loValue = from.value;
  segment.hiValue = to.value;
  segment.p1 = from.p1;
  segment.p2 = from.p2;
  segment.rightWeight = from.rightWeight;
  segment.leftWeight = from.leftWeight;
  segment.lo = lo;
  segment.kind = from.kind;
  value = from.ticks == ticks ? from.value
                              : CurvePlaybackAt(segment, CurvePlaybackIndex(segment, ticks), last);
  return true;
}
