/*
 * Tests the filter settings: the values after a reset, registry lookups in both directions
 * including the 32-bit id taken from each key, and the rule that AllKeysOfInterpolation needs at
 * least one key.
 */
#include "sdk/animation/filters/znx_filter_settings.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/foundation/znx_sorted_set.h"

namespace {

TEST(FilterSettings, StartWithTheReaderDefaults) {
  // The settings are process-wide, so the test starts from a reset in case earlier code changed
  // them.
  ResetFilterSettings();
  EXPECT_EQ(GetRotationFilterMode(), 2);
  EXPECT_TRUE(GetApplyConstantKeyReducer());
  EXPECT_DOUBLE_EQ(GetUnrollPrecision(), 0.25);
  EXPECT_FALSE(GetUnrollQualityCheck());
  EXPECT_TRUE(GetReducerKeepOneKey());
  EXPECT_DOUBLE_EQ(GetReducerRotationPrecision(), 0.0005);
  EXPECT_DOUBLE_EQ(GetReducerTranslationPrecision(), 5e-13);
  // The merge period is stored in ticks, so one thirtieth of a second is compared in those units.
  EXPECT_EQ(GetMergePeriod().Get(), ZnxTime::kOneSecond / 30);
  EXPECT_TRUE(GetFilterFlag1() && GetFilterFlag2());
  EXPECT_FALSE(GetFilterFlag3() || GetFilterFlag4());
  SetRotationFilterMode(1);
  EXPECT_EQ(GetRotationFilterMode(), 1);
  ResetFilterSettings();
  EXPECT_EQ(GetRotationFilterMode(), 2);
}

TEST(FilterSettings, TimeWarpRegistryMapsIdsBothWays) {
  // With no registry installed on this thread, lookups answer null.
  EXPECT_EQ(GetTimeWarpById(7), nullptr);
  OwnedChannelTree a(CurveChannelNode::Create("a", nullptr));
  OwnedChannelTree b(CurveChannelNode::Create("b", nullptr));
  ZnxSortedSet registry(4);
  // The high half of a key is not part of the id.
  registry.Add((uint64_t(3) << 32) | 5, reinterpret_cast<uintptr_t>(a.get()));
  registry.Add(7, reinterpret_cast<uintptr_t>(b.get()));
  SetTimeWarpRegistry(&registry);
  EXPECT_EQ(GetTimeWarpById(7), b.get());
  EXPECT_EQ(GetTimeWarpById(5), a.get());
  // No key has a low half of 9.
  EXPECT_EQ(GetTimeWarpById(9), nullptr);
  int32_t id = 0;
  EXPECT_TRUE(GetTimeWarpId(id, a.get()));
  EXPECT_EQ(id, 5);
  EXPECT_FALSE(GetTimeWarpId(id, nullptr));
  // Uninstalling at the end keeps the stack-held registry from outliving this test on the thread.
  SetTimeWarpRegistry(nullptr);
  EXPECT_FALSE(GetTimeWarpId(id, a.get()));
}

TEST(FilterSettings, AllKeysOfInterpolationNeedsKeys) {
  OwnedChannelTree root(CurveChannelNode::Create("R", nullptr));
  CurveChannelNode* x = CurveChannelNode::Create("X", nullptr);
  root->Add(x);
  x->SetCurve(CreateCurveCore(), true);
  // The curve exists but holds no keys, so the answer is false.
  EXPECT_FALSE(AllKeysOfInterpolation(root.get(), CurveKeyFlag::kConstant, false));
  AddSecondKeys(*x->GetCurve(), {1, 2}, CurveKeyFlag::kConstant);
  EXPECT_TRUE(AllKeysOfInterpolation(root.get(), CurveKeyFlag::kConstant, false));
  AddSecondKeys(*x->GetCurve(), {1, 2, 3}, CurveKeyFlag::kLinear);
  // The linear keys added to the curve do not meet the constant mask.
  EXPECT_FALSE(AllKeysOfInterpolation(root.get(), CurveKeyFlag::kConstant, false));
  // A mask holding both bits accepts both kinds of key.
  EXPECT_TRUE(AllKeysOfInterpolation(
      root.get(), CurveKeyFlag::kConstant | CurveKeyFlag::kLinear, false));
}

}  // namespace
