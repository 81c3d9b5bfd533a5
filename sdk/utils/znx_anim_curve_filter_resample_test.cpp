/*
 * Tests for the resample filter and the Bezier fit key reducer. Each test gets a fresh manager and
 * a curve named "c", and the manager is destroyed in TearDown. The Key helper adds keys, linear by
 * default. The tests cover sample times and values, start alignment, the refusal messages, and the
 * reducer's key count and accuracy.
 */
#include "sdk/utils/znx_anim_curve_filter_resample.h"

#include <gtest/gtest.h>

#include <random>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"
#include "sdk/utils/znx_anim_curve_filter_key_reducer.h"
#include "sdk/utils/znx_curve_core_utils.h"

namespace {

class CurveResampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCurve = ZnxAnimCurve::Create(mManager, "c");
  }
  void TearDown() override { mManager->Destroy(); }
  // MakeKey gets time 0 and the time is set afterwards, so the record matches the time passed to
  // KeyAdd.
  void Key(ZnxTime time, float value, uint32_t flags = CurveKeyFlag::kLinear) {
    CurveKeyRecord key = MakeKey(0, value, flags);
    key.time = time;
    mCurve->GetCurveCore()->KeyAdd(time, key);
  }
  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurve = nullptr;
  ZnxStatus mStatus;
};

// A line from 0 to 10 over 1 s sampled every 0.3 s gives 0, 0.3, 0.6 and 0.9, then the stop at
// 1.0. The linear keys make each value 10 times its time.
TEST_F(CurveResampleTest, SamplesEveryPeriodAndTheStop) {
  Key(Sec(0), 0);
  Key(Sec(1), 10);
  ZnxAnimCurveFilterResample filter;
  EXPECT_STREQ(filter.GetName(), "FCurve Resample");
  filter.SetPeriod(Sec(0.3));
  ASSERT_TRUE(filter.Apply(mCurve, &mStatus)) << mStatus.GetErrorString();
  const double expected[] = {0, 0.3, 0.6, 0.9, 1.0};
  ASSERT_EQ(mCurve->KeyGetCount(), 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(mCurve->KeyGetTime(k).GetSecondDouble(), expected[k], 1e-9);
    EXPECT_NEAR(mCurve->KeyGetValue(k), 10.0 * expected[k], 1e-4);
  }
}

// Traced cases with period 10: 15 aligns to 20; 5 stays because the multiple below it is 0; 0 and
// 20 are already multiples.
TEST_F(CurveResampleTest, AlignStartMovesOnlyAfterAPositiveMultiple) {
  struct Case {
    int64_t first, sample;  // the first key's ticks, and where the first sample lands
  } cases[] = {{15, 20}, {5, 5}, {0, 0}, {20, 20}};
  for (const Case& c : cases) {
    mCurve->KeyClear();
    Key(ZnxTime(c.first), 1);
    Key(ZnxTime(100), 2);
    ZnxAnimCurveFilterResample filter;
    filter.SetAlignStart(true);
    filter.SetPeriod(ZnxTime(10));
    ASSERT_TRUE(filter.Apply(mCurve, &mStatus));
    // Keys before the samples stay: the first sample is the first key at or after the start.
    const int32_t k = c.sample == c.first ? 0 : 1;
    EXPECT_EQ(mCurve->KeyGetTime(k).Get(), c.sample) << c.first;
    EXPECT_EQ(mCurve->KeyGetTime(k + 1).Get(), c.sample + 10) << c.first;
  }
}

// The checks come in order: period 0 gives "Bad period" before the empty curve's infinite interval
// gives "Bad interval". An hour at one tick is refused with both keys intact. ResampleKeyCount
// reports -1 for an infinite interval.
TEST_F(CurveResampleTest, RefusesBadPeriodsAndIntervals) {
  ZnxAnimCurveFilterResample filter;
  filter.SetPeriod(ZnxTime(0));
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Bad period");
  filter.SetPeriod(Sec(1));
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Bad interval");
  // A one-tick period over an hour would need billions of keys.
  Key(Sec(0), 0);
  Key(Sec(3600), 1);
  filter.SetPeriod(ZnxTime(1));
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_EQ(mCurve->KeyGetCount(), 2);
  EXPECT_EQ(ZnxCurveCoreUtils::ResampleKeyCount(ZnxTime(ZnxTime::kMinusInfinite),
                                                ZnxTime(ZnxTime::kInfinite), ZnxTime(1), true),
            -1);
}

TEST_F(CurveResampleTest, BezierFitOfALineKeepsTheEnds) {
  for (int k = 0; k <= 20; ++k) Key(Sec(k), 2.0f * k);
  ZnxAnimCurveFilterKeyReducer filter;
  EXPECT_STREQ(filter.GetName(), "Bezier Fit/Key Reducer");
  ASSERT_TRUE(filter.Apply(mCurve, &mStatus));
  ASSERT_EQ(mCurve->KeyGetCount(), 2);
  EXPECT_NEAR(mCurve->Evaluate(Sec(7.5)), 15.0f, 1e-3);
}

// A seeded random walk of 200 keys, every third one linear. Each precision must remove keys while
// keeping every original key within that precision, plus a small float slack.
TEST_F(CurveResampleTest, BezierFitPassesEveryKeyWithinThePrecision) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> step(-3.0f, 3.0f);
  float values[200];
  float v = 0.0f;
  for (int k = 0; k < 200; ++k) {
    v += step(random);
    values[k] = v;
    Key(Sec(k * 0.1), v, k % 3 == 0 ? CurveKeyFlag::kLinear
                                    : CurveKeyFlag::kCubic | CurveKeyFlag::kTangentAuto);
  }
  for (double precision : {0.5, 2.0}) {
    // Each precision works on its own copy, so the second run starts from the unreduced curve.
    ZnxAnimCurve* copy = ZnxAnimCurve::Create(mManager, "copy");
    copy->CopyFrom(*mCurve, true);
    ZnxAnimCurveFilterKeyReducer filter;
    filter.SetPrecision(precision);
    ASSERT_TRUE(filter.Apply(copy, &mStatus));
    EXPECT_LT(copy->KeyGetCount(), 200);
    for (int k = 0; k < 200; ++k) {
      EXPECT_NEAR(copy->Evaluate(Sec(k * 0.1)), values[k], precision + 1e-3) << k;
    }
  }
}

// One key gives the "no key" refusal. A second key at 2 s with the start at 5 s leaves an empty
// span. A count of 0 refuses the array overload.
TEST_F(CurveResampleTest, BezierFitRefusals) {
  ZnxAnimCurveFilterKeyReducer filter;
  Key(Sec(1), 1);
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "No key were changed by filter");
  Key(Sec(2), 1);
  filter.mStart = Sec(5);
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid Time Span. No key were changed by filter");
  ZnxAnimCurve* none[1] = {nullptr};
  EXPECT_FALSE(filter.Apply(none, 0, &mStatus));
}

}  // namespace
