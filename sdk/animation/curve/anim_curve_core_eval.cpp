// Evaluation of the key-frame curve core: interval search, extrapolation, segment
// interpolation, derivatives at a time and a few analysis queries.
//
// Times outside the keys are mapped with exact 64-bit period arithmetic, so far times never
// truncate and a mapped index always addresses a real key.

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_playback.h"
#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/animation/curve/curve_weighted_time.h"

using namespace CurveKeyFlag;

// The search starts at the hint and gallops away from it (1, 2, 4 ... keys) before
// bisecting, so nearby times cost a step or two and far jumps stay logarithmic. The answer
// and the hint left behind are those of a key-by-key walk: the lower key when walking down,
// the upper key when walking up.
double AnimCurveCore::KeyFind(ZnxTime time, int32_t* hint) {
  // Returns a fractional key index: an integer when the time is on a key, lo plus the share of the
  // interval otherwise, -0.5 before the first key and n - 0.5 after the last. With no keys it
  // returns -1 and leaves the hint alone.
  int32_t n = mKeyCount;
  if (n == 0) return -1.0;
  // A null hint falls back to the core's own search hint. The stored hint may be out of range (the
  // after-last case leaves n), so it is clamped before use.
  int32_t& h = hint ? *hint : mSearchHint;
  int64_t t = CurveTicks(time);
  int32_t c = h < 0 ? 0 : (h >= n ? n - 1 : h);
  // Time before the start key: gallop downward, doubling the step, until a key at or before the
  // time is found, then bisect between lo and hi.
  if (t < Ticks(c)) {
    int32_t hi = c, lo;  // Ticks(hi) > t >= Ticks(lo)
    for (int64_t step = 1;; step *= 2) {
      int64_t probe = hi - step;
      // The gallop ran off the front. Either the time precedes key 0 or key 0 becomes the lower
      // bound.
      if (probe <= 0) {
        if (Ticks(0) > t) {
          h = 0;
          return -0.5;
        }
        lo = 0;
        break;
      }
      if (Ticks(int32_t(probe)) <= t) {
        lo = int32_t(probe);
        break;
      }
      hi = int32_t(probe);
    }
    while (hi - lo > 1) {
      int32_t mid = lo + (hi - lo) / 2;
      if (Ticks(mid) <= t) lo = mid;
      else hi = mid;
    }
    h = lo;
    // Seconds from key lo over seconds to key lo + 1. Example: keys at 0 and 40 ticks, t = 10
    // gives lo + 0.25.
    return lo + CurveSecondsBetween(t, Ticks(lo)) / CurveSecondsBetween(Ticks(lo + 1), Ticks(lo));
  }
  if (t == Ticks(c)) {
    h = c;
    return c;
  }
  // Time after the start key: the mirror-image gallop upward, ending with hi as the first key at
  // or after the time.
  int32_t lo = c, hi;  // Ticks(lo) < t <= Ticks(hi)
  for (int64_t step = 1;; step *= 2) {
    int64_t probe = lo + step;
    // Reaching the last key settles hi there, unless the time is past it.
    if (probe >= n - 1) {
      if (Ticks(n - 1) < t) {
        h = n;
        return n - 0.5;
      }
      hi = n - 1;
      break;
    }
    if (Ticks(int32_t(probe)) >= t) {
      hi = int32_t(probe);
      break;
    }
    lo = int32_t(probe);
  }
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (Ticks(mid) >= t) hi = mid;
    else lo = mid;
  }
  // Walking up leaves the hint on the upper key, so a following later time starts its search from
  // there.
  h = hi;
  return lo + CurveSecondsBetween(t, Ticks(lo)) / CurveSecondsBetween(Ticks(hi), Ticks(lo));
}

// Turns a time into a key index, folding times outside the keys back into the key span for the
// repeating extrapolation modes. Times inside go straight to KeyFind.
double AnimCurveCore::MapTime(ZnxTime time, int32_t* hint) {
  int32_t n = mKeyCount;
  if (n == 0) return -1.0;
  int32_t& h = hint ? *hint : mSearchHint;
  int64_t t = CurveTicks(time);
  int64_t t0 = Ticks(0), tn = Ticks(n - 1);
  // With one key there is no period: every time outside holds that key.
  if (t < t0 && n == 1) {
    h = 0;
    return 0.0;
  }
  if (t > tn && n == 1) {
    h = 0;
    return 0.0;
  }
  // The key span in ticks, as an unsigned distance so even a span covering the whole int64 range
  // fits.
  uint64_t period = CurveTickDistance(tn, t0);  // at least 1 with two strictly ordered keys
  if (t < t0) {
    int32_t mode = mPreMode;
    bool repeats = mode == CurveExtrapolation::kRepetition ||
                   mode == CurveExtrapolation::kMirrorRepetition ||
                   mode == CurveExtrapolation::kRelativeRepetition;
    // Keep-slope returns the raw search result (-0.5) and leaves the value to Evaluate.
    if (mode == CurveExtrapolation::kKeepSlope) return KeyFind(time, hint);
    if (!repeats) {  // constant, and modes this system does not know
      h = 0;
      return 0.0;
    }
    uint64_t before = CurveTickDistance(t0, t);
    // How far t0 lies from the start of time. A negative mPreCount becomes a very large count
    // through the uint32_t cast.
    uint64_t room = CurveTickDistance(t0, INT64_MIN);  // periods that fit before t0
    uint64_t reps = uint32_t(mPreCount);
    uint64_t fit = room / period;
    // The repetitions end at t0 - reps * period, or one period inside the 64-bit range.
    uint64_t limitReps = reps <= fit ? reps : (fit > 0 ? fit - 1 : 0);
    // Past the last repetition the first key holds. Example: with period P and a count of 3, a
    // time 3P or more before t0 returns index 0.
    if (before >= limitReps * period) {
      h = 0;
      return 0.0;
    }
    // Example: keys at 0 and 100 ticks, t = -30. Then before = 30, m = 0, r = 30. Repetition maps
    // to 70; mirror (even m) maps to 30, counting forward from the first key.
    uint64_t m = before / period;
    int64_t r = int64_t(before % period);
    int64_t mapped;
    if (mode == CurveExtrapolation::kMirrorRepetition && m % 2 == 0) mapped = t0 + r;
    else mapped = tn - r;
    return KeyFind(CurveTimeOf(mapped), hint);
  }
  if (t > tn) {
    int32_t mode = mPostMode;
    bool repeats = mode == CurveExtrapolation::kRepetition ||
                   mode == CurveExtrapolation::kMirrorRepetition ||
                   mode == CurveExtrapolation::kRelativeRepetition;
    if (mode == CurveExtrapolation::kKeepSlope) return KeyFind(time, hint);
    if (!repeats) {
      h = n - 1;
      return n - 1;
    }
    uint64_t after = CurveTickDistance(t, tn);
    // The distance from tn to the end of time bounds how many whole periods can follow.
    uint64_t room = CurveTickDistance(INT64_MAX, tn);
    uint64_t reps = uint32_t(mPostCount);
    bool held;
    // When reps * period fits, it cannot overflow. Otherwise the repetitions outrun the int64
    // range and only the very last tick holds.
    if (reps <= room / period) held = after >= reps * period;
    else held = t == INT64_MAX;  // the repetitions reach past the end of time
    if (held) {
      h = n - 1;
      return n - 1;
    }
    // Example: keys at 0 and 100, t = 130. Then after = 30, k = 0, o = 30. Repetition maps to 30;
    // mirror maps to 70.
    uint64_t k = after / period;
    int64_t o = int64_t(after % period);
    int64_t mapped;
    if (mode == CurveExtrapolation::kMirrorRepetition && k % 2 == 0) mapped = tn - o;
    else mapped = t0 + o;
    return KeyFind(CurveTimeOf(mapped), hint);
  }
  return KeyFind(time, hint);
}

// Reads the value at a fractional index from MapTime or KeyFind. Integral indices read the key
// value directly.
float AnimCurveCore::EvaluateIndex(double x) {
  int32_t n = mKeyCount;
  if (n == 0) return mDefaultValue;
  if (n == 1) return Value(0);
  // Indices outside the keys (before the first, after the last, or not a number) hold the
  // end key instead of reading past the storage.
  if (!(x >= 0.0)) return Value(0);
  if (x >= double(n - 1)) return Value(n - 1);
  double fl = std::floor(x);
  int32_t lo = int32_t(fl);
  if (fl == x) return Value(lo);
  return EvaluateSegment(lo, x - fl);
}

// The control values of the cubic segment after key lo and the Bezier parameter of the
// fraction u (u itself unless the segment is weighted).
struct AnimCurveCore::CubicSegment {
  // d is the segment length in seconds and p0..p3 the value control points. s is the Bezier
  // parameter; w1 and w2 are the tangent weights.
  float d, p0, p1, p2, p3;
  double s, w1, w2;
  bool weighted;
};

void AnimCurveCore::GetCubicSegment(int32_t lo, double u, CubicSegment& seg,
                                    bool useWeights) const {
  int32_t hi = lo + 1;
  seg.d = float(CurveSecondsBetween(Ticks(hi), Ticks(lo)));
  float r = KeyGetRightDerivative(lo);
  float l = KeyGetLeftDerivative(hi);
  seg.p0 = Value(lo);
  seg.p3 = Value(hi);
  seg.weighted = useWeights && (Flags(lo) & kWeightedMask) != 0;
  // Weighted segments place the inner control points at the weight's share of the span along each
  // tangent. The parameter s is solved from the time fraction u by CurveWeightedParameter.
  if (seg.weighted) {
    float wr = KeyGetRightWeight(lo), wl = KeyGetLeftWeight(hi);
    seg.w1 = wr;
    seg.w2 = wl;
    seg.s = CurveWeightedParameter(u, wr, wl);
    seg.p1 = seg.p0 + r * seg.d * wr;
    seg.p2 = seg.p3 - l * seg.d * wl;
  } else {
    // Unweighted, the inner points sit at a third of the span, the Hermite-equivalent placement,
    // and s equals u.
    seg.w1 = seg.w2 = 1.0 / 3.0;
    seg.s = u;
    seg.p1 = seg.p0 + r * seg.d / 3.0f;
    seg.p2 = seg.p3 - l * seg.d / 3.0f;
  }
}

float AnimCurveCore::EvaluateSegment(int32_t lo, double u) {
  int32_t hi = lo + 1;
  uint32_t f = Flags(lo);
  switch (Interp(f)) {
    case kConstant:
      // The constant-next flag makes the segment hold the following key's value instead of its
      // own.
      return (f & kConstantNext) ? Value(hi) : Value(lo);
    case kLinear:
      return CurveLerp(Value(lo), Value(hi), u);
    case kCubic:
      break;
    default:
      // An interpolation kind outside the three known ones evaluates to 0.
      return 0.0f;
  }
  CubicSegment g;
  GetCubicSegment(lo, u, g);
  return CurveBezier(g.p0, g.p1, g.p2, g.p3, g.s);
}

// out must hold mKeyCount entries. The last key has no segment and stays kZero with its tangent
// fields zero.
void AnimCurveCore::CopyKeysForPlayback(CurvePlaybackKey* out) const {
  for (int32_t i = 0; i < mKeyCount; ++i) {
    CurvePlaybackKey key{Ticks(i), Value(i), 0.0f, 0.0f, 0.0f, 0.0f, CurvePlaybackKind::kZero};
    if (i + 1 < mKeyCount) {
      // The same reading of the key's flags as EvaluateSegment.
      const uint32_t f = Flags(i);
      switch (Interp(f)) {
        case kConstant:
          key.kind = (f & kConstantNext) ? CurvePlaybackKind::kHoldNext : CurvePlaybackKind::kHold;
          break;
        case kLinear: key.kind = CurvePlaybackKind::kLinear; break;
        case kCubic: {
          CubicSegment g;
          // Only p1 and p2 are taken, and these do not depend on u, so 0 is passed.
          GetCubicSegment(i, 0.0, g);
          key.p1 = g.p1;
          key.p2 = g.p2;
          key.kind = g.weighted ? CurvePlaybackKind::kWeightedCubic : CurvePlaybackKind::kCubic;
          if (g.weighted) {
            // Like the segment itself, the right weight comes from this key and the left weight
            // from the next one.
            key.rightWeight = KeyGetRightWeight(i);
            key.leftWeight = KeyGetLeftWeight(i + 1);
          }
          break;
        }
        default: break;
      }
    }
    out[i] = key;
  }
}

float AnimCurveCore::Evaluate(ZnxTime time, int32_t* hint) {
  int32_t n = mKeyCount;
  int64_t t = CurveTicks(time);
  // Keep-slope is handled here, before MapTime, because it extends a straight line instead of
  // mapping into the keys.
  if (n >= 2 && (mPreMode == CurveExtrapolation::kKeepSlope ||
                 mPostMode == CurveExtrapolation::kKeepSlope)) {
    int64_t t0 = Ticks(0), tn = Ticks(n - 1);
    uint64_t period = CurveTickDistance(tn, t0);
    if (t < t0 && mPreMode == CurveExtrapolation::kKeepSlope) {
      uint64_t span = CurveTickDistance(t0, t);
      // A non-negative count caps the line at count periods, saturating on overflow. A negative
      // count leaves it unbounded. Example: count 2, time 5P before t0, gives span 2P.
      if (mPreCount >= 0) {
        uint64_t limit;
        if (__builtin_mul_overflow(period, uint64_t(mPreCount), &limit)) limit = UINT64_MAX;
        if (span > limit) span = limit;
      }
      double seconds = -double(span) / kTicksPerSecond;
      return float(Value(0) + seconds * KeyGetRightDerivative(0));
    }
    if (t > tn && mPostMode == CurveExtrapolation::kKeepSlope) {
      uint64_t span = CurveTickDistance(t, tn);
      if (mPostCount >= 0) {
        uint64_t limit;
        if (__builtin_mul_overflow(period, uint64_t(mPostCount), &limit)) limit = UINT64_MAX;
        if (span > limit) span = limit;
      }
      double seconds = double(span) / kTicksPerSecond;
      return float(Value(n - 1) + seconds * KeyGetLeftDerivative(n - 1));
    }
  }
  float value = EvaluateIndex(MapTime(time, hint));
  // Relative repetition shifts each repeated copy by the start-to-end difference. Example: keys 0
  // to 10, a time 1.5 periods after the last key, gives k = 2, so the mapped mid-span value plus
  // 20.
  if (n >= 2 && (mPreMode == CurveExtrapolation::kRelativeRepetition ||
                 mPostMode == CurveExtrapolation::kRelativeRepetition)) {
    int64_t t0 = Ticks(0), tn = Ticks(n - 1);
    uint64_t period = CurveTickDistance(tn, t0);
    float delta = Value(n - 1) - Value(0);
    if (t < t0 && mPreMode == CurveExtrapolation::kRelativeRepetition) {
      uint64_t k = CurveTickDistance(t0, t) / period + 1;
      uint64_t reps = uint32_t(mPreCount);
      value -= float(k < reps ? k : reps) * delta;
    } else if (t > tn && mPostMode == CurveExtrapolation::kRelativeRepetition) {
      uint64_t k = CurveTickDistance(t, tn) / period + 1;
      uint64_t reps = uint32_t(mPostCount);
      value += float(k < reps ? k : reps) * delta;
    }
  }
  return value;
}

// A cache hit returns without searching, so the hint is not updated. Edits elsewhere reset
// mCacheTicks so a stale value is not returned.
float AnimCurveCore::EvaluateCached(ZnxTime time, int32_t* hint) {
  int64_t t = CurveTicks(time);
  if (t != mCacheTicks) {
    mCacheValue = Evaluate(time, hint);
    mCacheTicks = t;
  }
  return mCacheValue;
}

float AnimCurveCore::SegmentDerivative(int32_t lo, double u) {
  int32_t hi = lo + 1;
  uint32_t f = Flags(lo);
  switch (Interp(f)) {
    case kConstant:
      return 0.0f;
    case kLinear:
      // Linear: the constant slope of the segment, per second.
      return (Value(hi) - Value(lo)) / float(CurveSecondsBetween(Ticks(hi), Ticks(lo)));
    case kCubic:
      break;
    default:
      return 0.0f;
  }
  CubicSegment g;
  GetCubicSegment(lo, u, g);
  double s = g.s;
  // Unweighted: the Bezier derivative, three times de Casteljau on the control differences,
  // divided by d to turn per-parameter into per-second.
  if (!g.weighted) {
    float q0 = g.p1 - g.p0, q1 = g.p2 - g.p1, q2 = g.p3 - g.p2;
    float a = CurveLerp(q0, q1, s), b = CurveLerp(q1, q2, s);
    return 3.0f * CurveLerp(a, b, s) / g.d;
  }
  // The tangent direction from the second-level points of the value and the time curves.
  float a = CurveLerp(g.p0, g.p1, s), b = CurveLerp(g.p1, g.p2, s), c = CurveLerp(g.p2, g.p3, s);
  float ab = CurveLerp(a, b, s), bc = CurveLerp(b, c, s);
  // Weighted: the time curve has control points 0, w1, 1 - w2, 1, and the slope is the value
  // tangent over the time tangent at s. A flat time tangent returns 0 instead of dividing by zero.
  double x1 = g.w1, x2 = 1.0 - g.w2;
  double ta = x1 * s, tb = x1 + (x2 - x1) * s, tc = x2 + (1.0 - x2) * s;
  double tab = ta + (tb - ta) * s, tbc = tb + (tc - tb) * s;
  double dt = (tbc - tab) * g.d;
  if (dt == 0.0) return 0.0f;
  return float((bc - ab) / dt);
}

// Extrapolation is not applied: outside the keys the derivative is 0. Exactly on a key the
// key's own side answers.
float AnimCurveCore::DerivativeAt(ZnxTime time, int32_t* hint, bool left) {
  int32_t n = mKeyCount;
  if (n < 2) return 0.0f;
  // The -0.5 sentinel gives lo = -1 and n - 0.5 gives hi = n. Both return 0 below. An integral x
  // such as 3.0 makes lo == hi and reads key 3's derivative.
  double x = KeyFind(time, hint);
  double fl = std::floor(x);
  int32_t lo = int32_t(fl);
  int32_t hi = int32_t(std::ceil(x));
  if (lo < 0) return 0.0f;
  if (lo == hi) return left ? KeyGetLeftDerivative(lo) : KeyGetRightDerivative(lo);
  if (hi > n - 1) return 0.0f;
  return SegmentDerivative(lo, x - fl);
}

float AnimCurveCore::EvaluateLeftDerivative(ZnxTime time, int32_t* hint) {
  return DerivativeAt(time, hint, true);
}

float AnimCurveCore::EvaluateRightDerivative(ZnxTime time, int32_t* hint) {
  return DerivativeAt(time, hint, false);
}

// ---- Analysis --------------------------------------------------------------------------

int32_t AnimCurveCore::FindExtremumTimes(int32_t a, ZnxTime times[2]) {
  // Only keys with a following key have a segment. Otherwise nothing is found.
  if (a < 0 || a >= mKeyCount - 1) return 0;
  CubicSegment g;
  GetCubicSegment(a, 0.0, g, false);  // weights take no part here
  const float d = g.d;
  const double p0 = g.p0, p1 = g.p1, p2 = g.p2, p3 = g.p3;
  // A, B and C are the coefficients of the cubic's derivative in u. Only a true quadratic is
  // solved; A == 0 reports none.
  double A = 3 * p3 - 9 * p2 + 9 * p1 - 3 * p0;
  double B = 6 * p2 - 12 * p1 + 6 * p0;
  double C = 3 * p1 - 3 * p0;
  if (A == 0.0) return 0;
  double disc = B * B - 4 * A * C;
  if (disc < 0.0) return 0;
  double cand[2];
  int32_t candidates;
  if (disc > 0.0) {
    double sq = std::sqrt(disc);
    double u1 = (sq - B) / (2 * A), u2 = (-B - sq) / (2 * A);
    // Roots are sorted, so the times written below come out in increasing order.
    cand[0] = u1 < u2 ? u1 : u2;
    cand[1] = u1 < u2 ? u2 : u1;
    candidates = 2;
  } else {
    cand[0] = -B / (2 * A);
    candidates = 1;
  }
  int32_t count = 0;
  for (int32_t i = 0; i < candidates; ++i) {
    if (!std::isfinite(cand[i])) continue;
    // A root is kept only if its time falls strictly inside the segment. Roots outside [0, 1] or
    // on a key are dropped.
    int64_t t = CurveAddTicks(Ticks(a), CurveSecondsToTicks(cand[i] * d));
    if (t > Ticks(a) && t < Ticks(a + 1)) times[count++] = CurveTimeOf(t);
  }
  return count;
}

int32_t AnimCurveCore::FindExtremumValues(int32_t a, float values[2]) {
  ZnxTime times[2];
  return FindExtrema(a, times, values);
}

int32_t AnimCurveCore::FindExtrema(int32_t a, ZnxTime times[2], float values[2]) {
  int32_t count = FindExtremumTimes(a, times);
  for (int32_t i = 0; i < count; ++i) values[i] = Evaluate(times[i]);
  return count;
}

void AnimCurveCore::GetKeySpacing(ZnxTime& shortest, ZnxTime& longest, ZnxTime& average) const {
  int32_t n = mKeyCount;
  // With fewer than two keys there is no interval. Shortest and average report infinite time and
  // longest reports zero.
  if (n < 2) {
    shortest = average = CurveTimeOf(kInfiniteTicks);
    longest = CurveTimeOf(0);
    return;
  }
  uint64_t lo = UINT64_MAX, hi = 0;
  for (int32_t i = 1; i < n; ++i) {
    uint64_t d = CurveTickDistance(Ticks(i), Ticks(i - 1));
    if (d < lo) lo = d;
    if (d > hi) hi = d;
  }
  // The intervals sum to the whole key span.
  uint64_t avg = CurveTickDistance(Ticks(n - 1), Ticks(0)) / uint64_t(n - 1);
  auto clamp = [](uint64_t v) { return int64_t(v > uint64_t(INT64_MAX) ? INT64_MAX : v); };
  shortest = CurveTimeOf(clamp(lo));
  longest = CurveTimeOf(clamp(hi));
  average = CurveTimeOf(clamp(avg));
}

int32_t AnimCurveCore::ClassifyKeys(ZnxTime* firstTime, ZnxTime* firstInterval) const {
  int32_t n = mKeyCount;
  // Returns 2 for evenly spaced keys (each gap within one tick of the first) with one
  // interpolation and only auto cubic modes. It returns 1 when only the spacing varies and 0
  // otherwise. With one key or none the outputs are not written.
  if (n <= 1) return 1;
  int32_t result = 2;
  uint64_t first = CurveTickDistance(Ticks(1), Ticks(0));
  if (firstTime) *firstTime = CurveTimeOf(Ticks(0));
  if (firstInterval) {
    *firstInterval = CurveTimeOf(int64_t(first > uint64_t(INT64_MAX) ? INT64_MAX : first));
  }
  for (int32_t i = 1; i < n; ++i) {
    uint64_t d = CurveTickDistance(Ticks(i), Ticks(i - 1));
    uint64_t diff = d > first ? d - first : first - d;
    if (diff > 1) result = 1;
    uint32_t f = Flags(i);
    // Any interpolation or tangent-mode mismatch ends the scan at once with 0, whatever the
    // spacing.
    if (Interp(f) != Interp(Flags(i - 1))) return 0;
    if (Interp(f) == kCubic && Mode(f) != kModeAuto && Mode(f) != kModeAutoBroken) return 0;
  }
  return result;
}

bool AnimCurveCore::HasZeroAutoKey() const {
  for (int32_t i = 1; i < mKeyCount; ++i) {
    const CurveKeyAttributes& a = Attr(i);
    if (Interp(a.flags) == kCubic && Mode(a.flags) == kModeAuto && a.data0 == 0.0f &&
        a.data1 == 0.0f) {
      return true;
    }
  }
  return false;
}

bool AnimCurveCore::KeyHasZeroAuto(int32_t index) const {
  if (index < 0 || index >= mKeyCount) return false;
  uint32_t f = Flags(index);
  // This checks the auto-tangent flag bit rather than the full mode field that HasZeroAutoKey
  // compares.
  if (Interp(f) != kCubic || !(f & kTangentAuto)) return false;
  return KeyGetLeftAuto(index, false) == 0.0f && KeyGetRightAuto(index, false) == 0.0f;
}

int32_t AnimCurveCore::GetExtendedKeyCount() const {
  int32_t n = mKeyCount;
  if (n == 0) return 0;
  // Unlimited (negative) counts cannot be listed; they add no positions.
  int64_t pre = mPreCount > 0 ? mPreCount : 0;
  int64_t post = mPostCount > 0 ? mPostCount : 0;
  // Each repetition adds n - 1 positions, since its end key coincides with the next copy's start.
  // Example: 3 keys, pre 2, post 1 gives 3 + 3 * 2 = 9.
  int64_t total = n + (pre + post) * int64_t(n - 1);
  return int32_t(total > INT32_MAX ? INT32_MAX : total);
}

int32_t AnimCurveCore::MapExtendedKeyIndex(int32_t i, int32_t* region) const {
  int32_t n = mKeyCount;
  int32_t rg;
  int32_t key;
  if (n == 0) {
    if (region) *region = 0;
    return -1;
  }
  // With one key, span is 0, but preLen is then 0 too, so the modulo branches below are never
  // reached.
  int64_t span = n - 1;
  int64_t pre = mPreCount > 0 ? mPreCount : 0;
  int64_t post = mPostCount > 0 ? mPostCount : 0;
  int64_t preLen = pre * span;
  int64_t keysEnd = preLen + n;  // first position after the keys
  int64_t total = keysEnd + post * span;
  int64_t pos = i;
  // Regions: 0 before everything, 1 pre-extrapolation, 2 the keys themselves, 3
  // post-extrapolation, 4 after everything.
  if (pos < 0) {
    rg = 0;
    key = 0;
  } else if (pos >= total) {
    rg = 4;
    key = n - 1;
  } else if (pos >= preLen && pos < keysEnd) {
    rg = 2;
    key = int32_t(pos - preLen);
  } else if (pos < preLen) {
    rg = 1;
    int32_t mode = mPreMode;
    if (mode == CurveExtrapolation::kRepetition ||
        mode == CurveExtrapolation::kRelativeRepetition) {
      key = int32_t(pos % span);
    } else if (mode == CurveExtrapolation::kMirrorRepetition) {
      // Example: 3 keys, pre 2 (preLen 4). Positions 3, 2, 1, 0 give q = 1..4 and keys 1, 2, 1, 0,
      // bouncing off the first key.
      int64_t q = preLen - pos;  // distance before the first key
      int64_t m = (q - 1) / span;
      int64_t r = q - m * span;
      key = int32_t(m % 2 == 0 ? r : span - r);
    } else {
      key = 0;
    }
  } else {
    rg = 3;
    // Example: 3 keys, post 1 (keysEnd 7). Position 7 gives q = 1, key 1 for both repetition and
    // mirror. Position 8 gives key 0.
    int64_t q = pos - (keysEnd - 1);  // distance after the last key
    int32_t mode = mPostMode;
    if (mode == CurveExtrapolation::kRepetition ||
        mode == CurveExtrapolation::kRelativeRepetition) {
      key = int32_t(q % span);
    } else if (mode == CurveExtrapolation::kMirrorRepetition) {
      int64_t k = (q - 1) / span;
      int64_t r = q - k * span;
      key = int32_t(k % 2 == 0 ? span - r : r);
    } else {
      key = n - 1;
    }
  }
  if (region) *region = rg;
  return key;
}
