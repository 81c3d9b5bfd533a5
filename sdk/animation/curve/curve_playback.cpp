#include "sdk/animation/curve/curve_playback.h"

#include <cmath>

#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/animation/curve/curve_weighted_time.h"

namespace {

float CurvePlaybackSegment(const CurvePlaybackKey& lo, const CurvePlaybackKey& hi, double u) {
  switch (lo.kind) {
    case CurvePlaybackKind::kHold: return lo.value;
    case CurvePlaybackKind::kHoldNext: return hi.value;
    case CurvePlaybackKind::kLinear: return CurveLerp(lo.value, hi.value, u);
    case CurvePlaybackKind::kCubic: return CurveBezier(lo.value, lo.p1, lo.p2, hi.value, u);
    case CurvePlaybackKind::kWeightedCubic:
      return CurveBezier(lo.value, lo.p1, lo.p2, hi.value,
                         CurveWeightedParameter(u, lo.rightWeight, lo.leftWeight));
    default: return 0.0f;
  }
}

}  // namespace

bool CurvePlaybackEvaluate(const CurvePlaybackKey* keys, int32_t count, int64_t ticks,
                           int32_t& hint, float& value) {
  if (count <= 0) return false;
  const int32_t last = count - 1;
  if (count == 1) {
    // One key holds its value at every time, extrapolation or not.
    value = keys[0].value;
    return true;
  }
  if (ticks < keys[0].ticks || ticks > keys[last].ticks) return false;
  if (ticks == keys[last].ticks) {
    hint = last - 1;
    value = keys[last].value;
    return true;
  }
  // keys[lo].ticks <= ticks < keys[hi].ticks: galloping away from the hint, then bisecting, so
  // that a time near the last one costs a step or two.
  int32_t lo = hint < 0 ? 0 : (hint > last - 1 ? last - 1 : hint);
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
  hint = lo;
  if (keys[lo].ticks == ticks) {
    value = keys[lo].value;
    return true;
  }
  // The fractional key index as the engine forms it, then taken apart again as it does: the
  // sum may round up onto the next key.
  const double x = lo + CurveSecondsBetween(ticks, keys[lo].ticks) /
                            CurveSecondsBetween(keys[lo + 1].ticks, keys[lo].ticks);
  if (x >= double(last)) {
    value = keys[last].value;
    return true;
  }
  const double fl = std::floor(x);
  const int32_t index = int32_t(fl);
  value = fl == x ? keys[index].value : CurvePlaybackSegment(keys[index], keys[index + 1], x - fl);
  return true;
}
