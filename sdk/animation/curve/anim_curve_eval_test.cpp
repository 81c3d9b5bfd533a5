#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"

using namespace CurveKeyFlag;

namespace {

constexpr uint32_t kAutoPlain = kCubic | kModeAuto;  // without the time-independent bit
constexpr uint32_t kAutoTi = kCubic | kModeAuto | kTimeIndependent;
constexpr uint32_t kUser = kCubic | kModeUser;
constexpr uint32_t kUserBroken = kCubic | kModeUserBroken;

// Keys at 0, 1 and 3 s with values 0, 10, 4: neighbour slopes at the middle key are 10 and -3.
void ThreeKeys(AnimCurveCore& c, uint32_t f0, float a0, float b0, uint32_t f1, float a1, float b1,
               uint32_t f2) {
  c.KeyAdd(Sec(0), MakeKey(0, 0, f0, a0, b0));
  c.KeyAdd(Sec(1), MakeKey(1, 10, f1, a1, b1));
  c.KeyAdd(Sec(3), MakeKey(3, 4, f2));
}

void AutoCurve(AnimCurveCore& c, float autoValue) {
  ThreeKeys(c, kAutoPlain, 0, autoValue, kAutoPlain, autoValue, 0, kAutoPlain);
}

void TcbKey(AnimCurveCore& c, int32_t i, float t, float cont, float bias) {
  c.KeySetTCB(i, c.GetKeyTime(i), c.GetKeyValue(i), t, cont, bias);
}

// 0 -> 8 over the first half second, 8 -> 10 over the second: asymmetric, so a wrong mirror
// or a wrong offset shows.
void Ramp(AnimCurveCore& c) {
  c.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
  c.KeyAdd(Sec(0.5), MakeKey(0.5, 8, kLinear));
  c.KeyAdd(Sec(1), MakeKey(1, 10, kLinear));
}

std::function<void(AnimCurveCore&)> RampWith(int32_t preMode, int32_t preCount, int32_t postMode,
                                             int32_t postCount) {
  return [=](AnimCurveCore& c) {
    Ramp(c);
    c.SetPreExtrapolation(preMode);
    c.SetPreExtrapolationCount(preCount);
    c.SetPostExtrapolation(postMode);
    c.SetPostExtrapolationCount(postCount);
  };
}

struct EvalCase {
  const char* name;
  std::function<void(AnimCurveCore&)> build;
  double seconds;
  float expected;
  float tolerance;
};

}  // namespace

// One table over every interpolation, tangent mode and extrapolation mode. Cubic expectations
// come from a separate double-precision de Casteljau evaluation with the published automatic
// and Kochanek-Bartels tangent formulas, kept here as plain numbers.
TEST(AnimCurveEvaluate, TableOfModesAtFixedTimes) {
  const float kExact = 0.0f, kCubicTol = 2e-5f;
  const EvalCase cases[] = {
      // Linear, constant, constant-next.
      {"linear quarter", [](AnimCurveCore& c) {
         c.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
         c.KeyAdd(Sec(1), MakeKey(1, 10, kLinear));
       }, 0.25, 2.5f, 1e-6f},
      {"constant holds", [](AnimCurveCore& c) {
         c.KeyAdd(Sec(0), MakeKey(0, 0, kConstant));
         c.KeyAdd(Sec(1), MakeKey(1, 10, kConstant));
       }, 0.5, 0.0f, kExact},
      {"constant next", [](AnimCurveCore& c) {
         c.KeyAdd(Sec(0), MakeKey(0, 0, kConstant | kConstantNext));
         c.KeyAdd(Sec(1), MakeKey(1, 10, kConstant));
       }, 0.5, 10.0f, kExact},
      {"on a key", [](AnimCurveCore& c) { AutoCurve(c, 0); }, 1.0, 10.0f, kExact},
      // Cubic automatic: 0 averages the slopes, +-100 takes one side, 600 overshoots.
      {"auto 0 first", [](AnimCurveCore& c) { AutoCurve(c, 0); }, 0.5, 5.8125f, kCubicTol},
      {"auto 0 second", [](AnimCurveCore& c) { AutoCurve(c, 0); }, 2.0, 8.625f, kCubicTol},
      {"auto 100 first", [](AnimCurveCore& c) { AutoCurve(c, 100); }, 0.5, 5.0f, kCubicTol},
      {"auto 100 second", [](AnimCurveCore& c) { AutoCurve(c, 100); }, 2.0, 7.0f, kCubicTol},
      {"auto -100 first", [](AnimCurveCore& c) { AutoCurve(c, -100); }, 0.5, 6.625f, kCubicTol},
      {"auto -100 second", [](AnimCurveCore& c) { AutoCurve(c, -100); }, 2.0, 10.25f, kCubicTol},
      {"auto 600 first", [](AnimCurveCore& c) { AutoCurve(c, 600); }, 0.5, -4.0625f, 1e-4f},
      {"auto 600 second", [](AnimCurveCore& c) { AutoCurve(c, 600); }, 2.0, -11.125f, 1e-4f},
      {"time-independent first", [](AnimCurveCore& c) {
         ThreeKeys(c, kAutoTi, 0, 0, kAutoTi, 0, 0, kAutoTi);
       }, 0.5, 6.0833333f, kCubicTol},
      {"time-independent second", [](AnimCurveCore& c) {
         ThreeKeys(c, kAutoTi, 0, 0, kAutoTi, 0, 0, kAutoTi);
       }, 2.0, 8.0833333f, kCubicTol},
      // TCB: the middle key with tension 0.5, continuity -0.5, bias 0.25.
      {"tcb first", [](AnimCurveCore& c) {
         AutoCurve(c, 0);
         for (int32_t i = 0; i < 3; ++i) TcbKey(c, i, 0, 0, 0);
         TcbKey(c, 1, 0.5f, -0.5f, 0.25f);
       }, 0.5, 5.69921875f, kCubicTol},
      {"tcb second", [](AnimCurveCore& c) {
         AutoCurve(c, 0);
         for (int32_t i = 0; i < 3; ++i) TcbKey(c, i, 0, 0, 0);
         TcbKey(c, 1, 0.5f, -0.5f, 0.25f);
       }, 2.0, 7.9296875f, kCubicTol},
      // User slopes: right slope on the key, next-left slope on the key before.
      {"user first", [](AnimCurveCore& c) { ThreeKeys(c, kUser, 5, 2, kUser, 2, -6, kUser); },
       0.5, 5.375f, kCubicTol},
      {"user second", [](AnimCurveCore& c) { ThreeKeys(c, kUser, 5, 2, kUser, 2, -6, kUser); },
       2.0, 9.0f, kCubicTol},
      {"broken first", [](AnimCurveCore& c) {
         ThreeKeys(c, kUser, 5, 8, kUserBroken, -7, -6, kUser);
       }, 0.5, 4.625f, kCubicTol},
      {"broken second", [](AnimCurveCore& c) {
         ThreeKeys(c, kUser, 5, 8, kUserBroken, -7, -6, kUser);
       }, 2.0, 6.75f, kCubicTol},
      // Weighted: right weight 0.1 and next-left weight 0.6 (stored as 999 and 5999 / 9999).
      {"weighted", [](AnimCurveCore& c) {
         c.KeyAdd(Sec(0), MakeKey(0, 0, kUser, 30, 0));
         c.KeyAdd(Sec(1), MakeKey(1, 10, kUser));
         c.KeySetRightWeight(0, 0.1f, false);
         c.KeySetLeftWeight(1, 0.6f, false);
       }, 0.5, 8.1043790f, 1e-4f},
      {"weighted thirds", [](AnimCurveCore& c) {
         c.KeyAdd(Sec(0), MakeKey(0, 0, kUser, 30, 0));
         c.KeyAdd(Sec(1), MakeKey(1, 10, kUser));
         c.KeySetRightTangentWeighted(0, true);
       }, 0.5, 8.75f, 1e-4f},
      // Extrapolation after the keys (period 1 s).
      {"post constant", RampWith(1, 0, 1, 0), 1.25, 10.0f, kExact},
      {"post repeat", RampWith(1, 0, 2, -1), 1.25, 4.0f, 1e-5f},
      {"post repeat far", RampWith(1, 0, 2, -1), 3.75, 9.0f, 1e-5f},
      {"post repeat multiple", RampWith(1, 0, 2, -1), 2.0, 0.0f, kExact},
      {"post repeat once", RampWith(1, 0, 2, 1), 1.25, 4.0f, 1e-5f},
      {"post repeat once held", RampWith(1, 0, 2, 1), 2.5, 10.0f, kExact},
      {"post repeat once end", RampWith(1, 0, 2, 1), 2.0, 10.0f, kExact},
      {"post repeat zero", RampWith(1, 0, 2, 0), 1.25, 10.0f, kExact},
      {"post mirror", RampWith(1, 0, 3, -1), 1.25, 9.0f, 1e-5f},
      {"post mirror twice", RampWith(1, 0, 3, -1), 2.25, 4.0f, 1e-5f},
      {"post mirror multiple", RampWith(1, 0, 3, -1), 2.0, 0.0f, kExact},
      {"post mirror even multiple", RampWith(1, 0, 3, -1), 3.0, 10.0f, kExact},
      {"post keep slope", RampWith(1, 0, 4, -1), 1.5, 12.0f, 1e-5f},
      {"post keep slope zero", RampWith(1, 0, 4, 0), 1.5, 10.0f, kExact},
      {"post keep slope once", RampWith(1, 0, 4, 1), 2.5, 14.0f, 1e-5f},
      {"post relative", RampWith(1, 0, 5, -1), 1.25, 14.0f, 1e-5f},
      {"post relative twice", RampWith(1, 0, 5, -1), 2.25, 24.0f, 1e-5f},
      {"post relative multiple", RampWith(1, 0, 5, -1), 2.0, 20.0f, kExact},
      {"post relative once held", RampWith(1, 0, 5, 1), 2.5, 20.0f, kExact},
      {"post unknown mode", RampWith(1, 0, 7, -1), 1.25, 10.0f, kExact},
      // Before the keys.
      {"pre repeat", RampWith(2, -1, 1, 0), -0.25, 9.0f, 1e-5f},
      {"pre repeat multiple", RampWith(2, -1, 1, 0), -1.0, 10.0f, kExact},
      {"pre repeat once", RampWith(2, 1, 1, 0), -0.75, 4.0f, 1e-5f},
      {"pre repeat once end", RampWith(2, 1, 1, 0), -1.0, 0.0f, kExact},
      {"pre mirror", RampWith(3, -1, 1, 0), -0.25, 4.0f, 1e-5f},
      {"pre mirror twice", RampWith(3, -1, 1, 0), -1.25, 9.0f, 1e-5f},
      {"pre keep slope", RampWith(4, -1, 1, 0), -0.5, -8.0f, 1e-5f},
      {"pre keep slope zero", RampWith(4, 0, 1, 0), -0.5, 0.0f, kExact},
      {"pre relative", RampWith(5, -1, 1, 0), -0.25, -1.0f, 1e-5f},
      {"pre relative multiple", RampWith(5, -1, 1, 0), -1.0, -10.0f, kExact},
      {"pre unknown mode", RampWith(0, -1, 1, 0), -0.5, 0.0f, kExact},
  };
  for (const EvalCase& c : cases) {
    AnimCurveCore core;
    c.build(core);
    EXPECT_NEAR(core.Evaluate(Sec(c.seconds)), c.expected, c.tolerance) << c.name;
  }
}

TEST(AnimCurveEvaluate, KeyFindFractionsAndEmptyCurve) {
  AnimCurveCore core;
  EXPECT_EQ(core.KeyFind(Sec(3)), -1.0);
  core.SetDefaultValue(7.5f);
  EXPECT_EQ(core.Evaluate(Sec(-100)), 7.5f);
  EXPECT_EQ(core.Evaluate(Sec(100)), 7.5f);

  core.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
  core.KeyAdd(Sec(1), MakeKey(1, 10, kLinear));
  EXPECT_DOUBLE_EQ(core.KeyFind(Sec(0.25)), 0.25);
  EXPECT_EQ(core.KeyFind(Sec(-1)), -0.5);
  EXPECT_EQ(core.KeyFind(Sec(2)), 1.5);
  // The walk from a stale hint in either direction lands on the same answer.
  int32_t hint = 1;
  EXPECT_DOUBLE_EQ(core.KeyFind(Sec(0.5), &hint), 0.5);
  EXPECT_EQ(hint, 0);
  hint = -4;
  EXPECT_DOUBLE_EQ(core.KeyFind(Sec(0.75), &hint), 0.75);
  EXPECT_EQ(hint, 1);
}

// The search from any hint finds the interval that a plain ordered search finds, and leaves
// the hint on the lower key when it went down, on the upper key when it went up.
TEST(AnimCurveEvaluate, KeyFindFromAnyHintMatchesAnOrderedSearch) {
  AnimCurveCore core;
  std::vector<int64_t> times;
  std::mt19937_64 rng(5);
  int64_t t = -1000;
  for (int32_t i = 0; i < 300; ++i) {
    t += 1 + int64_t(rng() % 50);
    times.push_back(t);
    core.KeyAppendFast(ZnxTime(t), 0.0f);
  }
  for (int32_t trial = 0; trial < 5000; ++trial) {
    int64_t probe = times.front() - 20 + int64_t(rng() % uint64_t(times.back() - times.front() + 40));
    int32_t hint = int32_t(rng() % 320) - 10;
    int32_t start = hint < 0 ? 0 : (hint > 299 ? 299 : hint);
    double x = core.KeyFind(ZnxTime(probe), &hint);
    size_t upper = size_t(std::upper_bound(times.begin(), times.end(), probe) - times.begin());
    if (upper == 0) {
      EXPECT_EQ(x, -0.5);
      EXPECT_EQ(hint, 0);
    } else if (times[upper - 1] == probe) {
      EXPECT_EQ(x, double(upper - 1));
    } else if (upper == times.size()) {
      EXPECT_EQ(x, 299.5);
      EXPECT_EQ(hint, 300);
    } else {
      int32_t k = int32_t(upper - 1);
      double frac = double(probe - times[k]) / double(times[k + 1] - times[k]);
      EXPECT_NEAR(x, k + frac, 1e-12) << probe;
      EXPECT_EQ(hint, probe < times[start] ? k : k + 1) << probe << " from " << start;
    }
  }
}

TEST(AnimCurveEvaluate, SingleKeyHoldsEverywhereInEveryMode) {
  for (int32_t mode = 0; mode <= 6; ++mode) {
    AnimCurveCore core;
    core.KeyAdd(Sec(1), MakeKey(1, 3, kLinear));
    core.SetPreExtrapolation(mode);
    core.SetPostExtrapolation(mode);
    core.SetPreExtrapolationCount(-1);
    core.SetPostExtrapolationCount(-1);
    for (int64_t t : {INT64_MIN + 1, int64_t(-5), int64_t(0), INT64_MAX - 1, INT64_MAX}) {
      EXPECT_EQ(core.Evaluate(ZnxTime(t)), 3.0f) << "mode " << mode << " at " << t;
    }
  }
}

// Far times are mapped with exact 64-bit period arithmetic: the value is the one at the true
// offset into the period, and no index ever falls outside the keys.
TEST(AnimCurveEvaluate, FarTimesMapIntoThePeriod) {
  const int64_t period = ZnxTime::kOneSecond;
  for (int32_t mode : {2, 3, 5}) {
    AnimCurveCore core;
    Ramp(core);
    core.SetPreExtrapolation(mode);
    core.SetPostExtrapolation(mode);
    core.SetPreExtrapolationCount(-1);
    core.SetPostExtrapolationCount(-1);
    // 2^62 + 0.25 s after the last key: the period count does not fit 32 bits.
    int64_t after = (int64_t(1) << 62) / period * period;  // a whole number of periods
    int64_t t = period + after + period / 4;
    float v = core.Evaluate(ZnxTime(t));
    uint64_t k = uint64_t(after) / uint64_t(period);
    if (mode == 2) {
      EXPECT_NEAR(v, 4.0f, 1e-4f);
    } else if (mode == 3) {
      EXPECT_NEAR(v, k % 2 == 0 ? 9.0f : 4.0f, 1e-4f);
    } else {
      EXPECT_TRUE(std::isfinite(v));
    }
    for (int64_t far : {INT64_MIN + 1, INT64_MIN / 3, INT64_MAX / 3, INT64_MAX - 1, INT64_MAX}) {
      float value = core.Evaluate(ZnxTime(far));
      EXPECT_TRUE(std::isfinite(value)) << mode << " " << far;
      if (mode != 5) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 10.0f);
      }
      double index = core.MapTime(ZnxTime(far));
      EXPECT_GE(index, 0.0);
      EXPECT_LE(index, 2.0);
    }
  }
  // A one-tick period: the repetition count is astronomically large, never a division by 0.
  AnimCurveCore tiny;
  tiny.KeyAdd(ZnxTime(0), MakeKey(0, 0, kLinear));
  tiny.KeyAppendFast(ZnxTime(1), 1.0f);
  tiny.SetPostExtrapolation(5);
  tiny.SetPostExtrapolationCount(-1);
  EXPECT_TRUE(std::isfinite(tiny.Evaluate(ZnxTime(INT64_MAX - 1))));
}

TEST(AnimCurveEvaluate, CacheFollowsEdits) {
  AnimCurveCore core;
  core.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
  core.KeyAdd(Sec(1), MakeKey(1, 10, kLinear));
  EXPECT_FALSE(core.HasCache());
  EXPECT_NEAR(core.EvaluateCached(Sec(0.5)), 5.0f, 1e-6f);
  EXPECT_TRUE(core.HasCache());
  core.KeySetValue(1, 20.0f);
  EXPECT_FALSE(core.HasCache());
  EXPECT_NEAR(core.EvaluateCached(Sec(0.5)), 10.0f, 1e-6f);
  core.SetPostExtrapolation(2);
  EXPECT_FALSE(core.HasCache());
}

TEST(AnimCurveEvaluate, DerivativesAtTimes) {
  AnimCurveCore core;
  AutoCurve(core, 0);
  // Exactly on a key the key's own sides answer; inside a segment the Bezier's slope.
  EXPECT_NEAR(core.EvaluateLeftDerivative(Sec(1)), 3.5f, 1e-5f);
  EXPECT_NEAR(core.EvaluateRightDerivative(Sec(1)), 3.5f, 1e-5f);
  EXPECT_NEAR(core.EvaluateRightDerivative(Sec(0)), 10.0f, 1e-5f);
  // Derivative of the first segment (1 s long) at u = 0.5: 3/4 (P3 + P2 - P1 - P0) with
  // P1 = 10/3 and P2 = 10 - 3.5/3.
  EXPECT_NEAR(core.EvaluateLeftDerivative(Sec(0.5)), 11.625f, 1e-4f);
  EXPECT_EQ(core.EvaluateLeftDerivative(Sec(-1)), 0.0f);
  EXPECT_EQ(core.EvaluateRightDerivative(Sec(5)), 0.0f);
  EXPECT_EQ(core.EvaluateRightDerivative(Sec(3)), core.KeyGetRightDerivative(2));

  // A weighted segment's derivative agrees with a difference quotient of its values.
  AnimCurveCore w;
  w.KeyAdd(Sec(0), MakeKey(0, 0, kUser, 30, 0));
  w.KeyAdd(Sec(1), MakeKey(1, 10, kUser));
  w.KeySetRightWeight(0, 0.1f, false);
  w.KeySetLeftWeight(1, 0.6f, false);
  double h = 1e-4;
  double quotient = (w.Evaluate(Sec(0.5 + h)) - w.Evaluate(Sec(0.5 - h))) / (2 * h);
  EXPECT_NEAR(w.EvaluateLeftDerivative(Sec(0.5)), quotient, 0.05);
}

TEST(AnimCurveEvaluate, ExtremaOfASegment) {
  AnimCurveCore rising;
  rising.KeyAdd(Sec(0), MakeKey(0, 0, kUser, 10, 10));
  rising.KeyAdd(Sec(1), MakeKey(1, 10, kUser));
  ZnxTime times[2];
  float values[2];
  EXPECT_EQ(rising.FindExtremumTimes(0, times), 0);

  // Rises with slope 30, falls back to 0 with slope -15: one maximum, at u = 1 - 1/sqrt(3)
  // of value 10/sqrt(3) (the derivative polynomial 45u^2 - 90u + 30).
  AnimCurveCore hump;
  hump.KeyAdd(Sec(0), MakeKey(0, 0, kUser, 30, -15));
  hump.KeyAdd(Sec(1), MakeKey(1, 0, kUser));
  ASSERT_EQ(hump.FindExtrema(0, times, values), 1);
  EXPECT_NEAR(times[0].GetSecondDouble(), 0.42264973, 1e-6);
  EXPECT_NEAR(values[0], 5.7735027f, 1e-4f);
  EXPECT_EQ(hump.FindExtremumTimes(1, times), 0);  // no segment after the last key
}

TEST(AnimCurveEvaluate, SpacingAndClassification) {
  AnimCurveCore core;
  ZnxTime shortest, longest, average;
  core.GetKeySpacing(shortest, longest, average);
  EXPECT_EQ(shortest.Get(), ZnxTime::kInfinite);
  EXPECT_EQ(longest.Get(), 0);
  EXPECT_EQ(core.ClassifyKeys(), 1);

  core.KeyAdd(Sec(0), MakeKey(0, 0, kAutoTi));
  core.KeyAdd(Sec(1), MakeKey(1, 1, kAutoTi));
  core.KeyAdd(Sec(2), MakeKey(2, 2, kAutoTi));
  EXPECT_EQ(core.ClassifyKeys(), 2);
  core.KeyAdd(Sec(4), MakeKey(4, 2, kAutoTi));
  core.GetKeySpacing(shortest, longest, average);
  EXPECT_EQ(shortest.Get(), ZnxTime::kOneSecond);
  EXPECT_EQ(longest.Get(), 2 * ZnxTime::kOneSecond);
  EXPECT_EQ(average.Get(), 4 * ZnxTime::kOneSecond / 3);
  EXPECT_EQ(core.ClassifyKeys(), 1);
  core.KeySetTangentMode(1, kModeUser, false);
  EXPECT_EQ(core.ClassifyKeys(), 0);
}

TEST(AnimCurveEvaluate, ExtendedKeyPositions) {
  AnimCurveCore core;
  Ramp(core);  // keys 0, 1, 2
  core.SetPreExtrapolation(2);
  core.SetPreExtrapolationCount(1);
  core.SetPostExtrapolation(3);
  core.SetPostExtrapolationCount(2);
  EXPECT_EQ(core.GetExtendedKeyCount(), 3 + 3 * 2);
  struct Case {
    int32_t position, key, region;
  };
  const Case cases[] = {
      {-1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 2}, {4, 2, 2},
      // The first period after the keys runs backwards, the second forwards.
      {5, 1, 3},  {6, 0, 3}, {7, 1, 3}, {8, 2, 3}, {9, 2, 4},
  };
  for (const Case& c : cases) {
    int32_t region = -1;
    EXPECT_EQ(core.MapExtendedKeyIndex(c.position, &region), c.key) << c.position;
    EXPECT_EQ(region, c.region) << c.position;
  }
}
