/*
 * Checks both synchronizer families on two curves. One curve holds linear keys at 0 s and 10 s,
 * the other a single key at 5 s. The tests cover the key times and values that result, the way the
 * start and stop range limits insertion, the refusal texts, and the limit on the number of child
 * curves.
 */
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

// Curve a: keys at 0 s (0) and 10 s (10), linear; curve b: one key at 5 s (3).
void KeySyncFill(AnimCurveCore& a, AnimCurveCore& b) {
  const CurveKeyRecord a0 = MakeKey(0, 0, CurveKeyFlag::kLinear);
  const CurveKeyRecord a1 = MakeKey(10, 10, CurveKeyFlag::kLinear);
  const CurveKeyRecord b0 = MakeKey(5, 3, CurveKeyFlag::kLinear);
  a.KeyAdd(a0.time, a0);
  a.KeyAdd(a1.time, a1);
  b.KeyAdd(b0.time, b0);
}

TEST(KeySync, BothCurvesGetEveryKeyTimeWithTheirOwnValues) {
  FilterCore a = MakeFilterCore(), b = MakeFilterCore();
  KeySyncFill(*a, *b);
  ZnxCurveFilterKeySync filter;
  AnimCurveCore* cores[2] = {a.get(), b.get()};
  // The key counts differ (2 against 1), so work is reported before Apply runs.
  EXPECT_TRUE(filter.NeedApply(cores, 2));
  ASSERT_TRUE(filter.Apply(cores, 2));
  ASSERT_EQ(a->GetKeyCount(), 3);
  ASSERT_EQ(b->GetKeyCount(), 3);
  const double seconds[3] = {0, 5, 10};
  // Curve a is linear from 0 to 10 over 10 s, so its new key at 5 s evaluates to 5.
  const float aValues[3] = {0, 5, 10};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a->GetKeyTime(k).Get(), Sec(seconds[k]).Get());
    EXPECT_EQ(b->GetKeyTime(k).Get(), Sec(seconds[k]).Get());
    EXPECT_NEAR(a->GetKeyValue(k), aValues[k], 1e-5);
    EXPECT_NEAR(b->GetKeyValue(k), 3.0f, 1e-5);  // one key holds its value both ways
  }
  // Once the key times match, NeedApply answers false.
  EXPECT_FALSE(filter.NeedApply(cores, 2));
}

TEST(KeySync, TheRangeLimitsTheNewKeys) {
  FilterCore a = MakeFilterCore(), b = MakeFilterCore();
  KeySyncFill(*a, *b);
  ZnxCurveFilterKeySync filter;
  filter.SetStartTime(Sec(3));
  // Only 5 s falls within 3 .. 8 s, so a gains a key there. The keys at 0 s and 10 s lie outside
  // the range and never reach b.
  filter.SetStopTime(Sec(8));
  AnimCurveCore* cores[2] = {a.get(), b.get()};
  ASSERT_TRUE(filter.Apply(cores, 2));
  EXPECT_EQ(a->GetKeyCount(), 3);
  // b already has its only key at 5 s, so insertion there leaves it at one key.
  EXPECT_EQ(b->GetKeyCount(), 1);
  EXPECT_EQ(a->GetKeyTime(1).Get(), Sec(5).Get());
}

TEST(KeySync, RefusalsAndTexts) {
  FilterCore a = MakeFilterCore();
  ZnxCurveFilterKeySync filter;
  AnimCurveCore* one[1] = {a.get()};
  // The array form and the single-curve form fail with two slightly different texts.
  EXPECT_FALSE(filter.Apply(one, 1));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "No key were changed by filter");
  EXPECT_FALSE(filter.Apply(a.get()));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "No keys were changed by filter");
  filter.Reset();
  // Reset clears both the code and the text.
  EXPECT_EQ(filter.mStatus.GetCode(), 0);
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "");

  OwnedChannelTree wide(CurveChannelNode::Create("W", nullptr));
  // Twenty children reach kMaxCurves, so the node call is refused.
  for (int i = 0; i < 20; ++i) wide->Add(CurveChannelNode::Create("c", nullptr));
  EXPECT_FALSE(filter.NeedApply(wide.get(), false));
  EXPECT_STREQ(filter.mStatus.GetErrorString(),
               "Curve count is too high. No support above 20 curves");
}

TEST(KeySync, FirstFamilyReportsWhyKeysDiffer) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxAnimCurve* a = ZnxAnimCurve::Create(manager, "a");
  ZnxAnimCurve* b = ZnxAnimCurve::Create(manager, "b");
  KeySyncFill(*a->GetCurveCore(), *b->GetCurveCore());
  ZnxAnimCurve* curves[2] = {a, b};
  ZnxAnimCurveFilterKeySync filter;
  ZnxStatus status;
  EXPECT_TRUE(filter.NeedApply(curves, 2, &status));
  EXPECT_STREQ(status.GetErrorString(), "Key count is different in the Curves to be filtered");
  // Both curves now hold two keys, at 0 s and 10 s against 5 s and 7 s, so the count matches but
  // the times do not.
  b->GetCurveCore()->KeyAdd(Sec(7), MakeKey(7, 1, CurveKeyFlag::kLinear));
  EXPECT_TRUE(filter.NeedApply(curves, 2, &status));
  EXPECT_STREQ(status.GetErrorString(), "Keys are not synchronized");
  EXPECT_TRUE(filter.Apply(curves, 2, &status));
  // The union of 0, 5, 7 and 10 s gives a four keys.
  EXPECT_EQ(a->KeyGetCount(), 4);
  EXPECT_FALSE(filter.NeedApply(curves, 2, &status));
  // A single curve is refused and the status carries the first family's text.
  EXPECT_FALSE(filter.Apply(curves, 1, &status));
  EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
  manager->Destroy();
}

}  // namespace
