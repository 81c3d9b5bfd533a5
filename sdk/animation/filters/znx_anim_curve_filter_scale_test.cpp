/*
 * Checks the two filters of the scale header on one curve per test: key times moved as (t + shift)
 * * scale in seconds, the refusals that leave the keys in place, and value scaling that also
 * negates the slopes of a cubic user key.
 */
#include "sdk/animation/filters/znx_anim_curve_filter_scale.h"

#include <gtest/gtest.h>

#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

class CurveScaleFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCurve = ZnxAnimCurve::Create(mManager, "c");
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurve = nullptr;
  ZnxStatus mStatus;
};

TEST_F(CurveScaleFilterTest, ShiftThenScaleInSeconds) {
  struct Case {
    double shift, scale;
    double expected[2];  // where keys at 1 s and 2 s end
  } cases[] = {
      {1, 2, {4, 6}},
      {1, 0, {2, 3}},   // a scale that is not positive is ignored
      {1, -1, {2, 3}},
      {0, 0.5, {0.5, 1}},
      {-3, 1, {-2, -1}},
  };
  // Each case rebuilds the same two keys, since a passing Apply moves them; for example shift 1
  // and scale 2 take 1 s to (1 + 1) * 2 = 4 s and 2 s to (2 + 1) * 2 = 6 s.
  for (const Case& c : cases) {
    mCurve->KeyClear();
    AddSecondKeys(*mCurve->GetCurveCore(), {5, 6});
    mCurve->KeyRemove(0);  // keys at 1 s and 2 s
    mCurve->GetCurveCore()->KeyAdd(Sec(2), MakeKey(2, 7, CurveKeyFlag::kLinear));
    ZnxAnimCurveFilterTimeShiftAndScale filter;
    filter.SetShift(Sec(c.shift));
    filter.SetScale(c.scale);
    EXPECT_TRUE(filter.Apply(mCurve, &mStatus)) << c.shift << " " << c.scale;
    ASSERT_EQ(mCurve->KeyGetCount(), 2);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(mCurve->KeyGetTime(k).GetSecondDouble(), c.expected[k], 1e-9);
    }
  }
}

TEST_F(CurveScaleFilterTest, RefusalsLeaveTheKeys) {
  ZnxAnimCurveFilterTimeShiftAndScale filter;
  // A fresh filter has shift 0 and scale 1, so it is refused before the empty curve is looked at.
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "No key were changed by filter");
  filter.SetScale(2);
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "No key to be filtered");
  // Two keys one tick apart collapse onto one tick under a tiny scale.
  mCurve->GetCurveCore()->KeyAdd(ZnxTime(1000), MakeKey(0, 1, CurveKeyFlag::kLinear));
  mCurve->GetCurveCore()->KeyAdd(ZnxTime(1001), MakeKey(0, 2, CurveKeyFlag::kLinear));
  // Ticks 1000 and 1001 times 1e-9, rounded back through seconds, land on one tick; the check runs
  // before any key moves, so both keys keep their ticks.
  filter.SetScale(1e-9);
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_EQ(mCurve->KeyGetTime(0).Get(), 1000);
  EXPECT_EQ(mCurve->KeyGetTime(1).Get(), 1001);
  // Pushed past the end of the time line.
  filter.SetScale(1);
  // Key 0 maps to 1000 + kInfinite - 1000 = kInfinite, which the strict bound refuses.
  filter.SetShift(ZnxTime(ZnxTime::kInfinite - 1000));
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_EQ(mCurve->KeyGetTime(1).Get(), 1001);
  filter.Reset();
  EXPECT_EQ(filter.GetShift().Get(), 0);
  EXPECT_EQ(filter.GetScale(), 1.0);
}

TEST_F(CurveScaleFilterTest, ValueScaleTurnsTheCurveOver) {
  AddSecondKeys(*mCurve->GetCurveCore(), {1, 2, 3});
  mCurve->GetCurveCore()->KeySet(
      1, MakeKey(1, 2, CurveKeyFlag::kCubic | CurveKeyFlag::kTangentUser, 0.5f, 0.5f));
  ZnxAnimCurveFilterScale filter;
  EXPECT_STREQ(filter.GetName(), "Filter Scale");
  filter.SetFactor(1);
  EXPECT_FALSE(filter.Apply(mCurve, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "FilterScale, No key were changed by filter");
  // With -1 every value is negated, and key 1, cubic with a user tangent, has its 0.5 slope turned
  // to -0.5.
  filter.SetFactor(-1);
  EXPECT_TRUE(filter.Apply(mCurve, &mStatus));
  EXPECT_FLOAT_EQ(mCurve->KeyGetValue(0), -1);
  EXPECT_FLOAT_EQ(mCurve->KeyGetValue(1), -2);
  EXPECT_FLOAT_EQ(mCurve->KeyGetValue(2), -3);
  EXPECT_FLOAT_EQ(mCurve->KeyGetRightDerivative(1), -0.5f);
}

}  // namespace
