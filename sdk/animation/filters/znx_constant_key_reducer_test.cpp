/*
 * Checks ReduceConstantKeys and the second-family filter on the same cases, the window rule around
 * a sloped cubic key, the per-channel precision of the node form, the first family's
 * single-precision defaults and held default value, and, on noisy plateaus, that the reduced curve
 * stays within twice the tolerance.
 */
#include "sdk/animation/filters/znx_constant_key_reducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

// Key times in seconds, compared as a whole against the expected kept list.
std::vector<double> ReducerKeySeconds(const AnimCurveCore& core) {
  std::vector<double> out;
  for (int32_t k = 0; k < core.GetKeyCount(); ++k) out.push_back(core.GetKeyTime(k).GetSecondDouble());
  return out;
}

struct ReducerCase {
  std::vector<float> values;
  bool keepOneKey;
  bool keepFirstAndLast;
  std::vector<double> kept;  // the seconds of the keys left
};

TEST(ConstantKeyReducer, RemovesFlatRunsInBothFamilies) {
  const ReducerCase cases[] = {
      {{0, 0, 0, 1, 1, 1}, false, false, {1, 2, 3, 4}},
      {{0, 0, 0, 0, 0, 1}, false, false, {3, 4, 5}},
      {{2, 2, 2, 2}, true, false, {0}},
      {{2, 2, 2, 2}, false, true, {0, 3}},
      {{2, 2, 2, 2}, false, false, {}},
      {{0, 0.005f, -0.005f, 0.5f}, false, false, {1, 2, 3}},  // within the 0.009 band
      {{5}, false, true, {0}},
  };
  for (const ReducerCase& c : cases) {
    // Family 0 runs ReduceConstantKeys with default settings over ±1e9 s; family 1 runs the
    // second-family filter over its infinite range with the band rounded to float; both must keep
    // the same keys.
    for (int family = 0; family < 2; ++family) {
      FilterCore core = MakeFilterCore();
      for (size_t i = 0; i < c.values.size(); ++i) {
        const CurveKeyRecord key = MakeKey(double(i), c.values[i], CurveKeyFlag::kLinear);
        core->KeyAdd(key.time, key);
      }
      ZnxCurveFilterConstantKeyReducer second;
      second.SetKeepOneKey(c.keepOneKey);
      second.SetKeepFirstAndLast(c.keepFirstAndLast);
      ConstantKeyReduction settings;
      settings.keepOneKey = c.keepOneKey;
      settings.keepFirstAndLast = c.keepFirstAndLast;
      if (family == 0) {
        ReduceConstantKeys(*core, Sec(-1e9), Sec(1e9), settings);
      } else {
        EXPECT_TRUE(second.Apply(core.get()));
      }
      EXPECT_EQ(ReducerKeySeconds(*core), c.kept) << "first value " << c.values[0] << " family "
                                                  << family;
      // A fully removed curve must give its first value as the default.
      if (c.kept.empty()) {
        EXPECT_FLOAT_EQ(core->GetDefaultValue(), c.values[0]);
      }
    }
  }
}

TEST(ConstantKeyReducer, SlopedCubicKeyStopsTheRun) {
  // Keys 1, 2, 4 and 5 lie within two places of the cubic key, which is not automatic, so they and
  // key 3 stay; keys 0 and 6 have flat windows and go.
  FilterCore core = MakeFilterCore();
  AddSecondKeys(*core, {1, 1, 1, 1, 1, 1, 1}, CurveKeyFlag::kLinear);
  // Key 3 becomes a cubic key with a user slope: the two keys on each side of it are not flat.
  core->KeySet(3, MakeKey(3, 1, CurveKeyFlag::kCubic | CurveKeyFlag::kTangentUser, 3, 3));
  ZnxCurveFilterConstantKeyReducer filter;
  EXPECT_TRUE(filter.Apply(core.get()));
  EXPECT_EQ(ReducerKeySeconds(*core), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(ConstantKeyReducer, NodeFormUsesTheChannelPrecision) {
  // X under T takes translation, 1; the name alone decides Lcl Rotation, 2, and Intensity falls to
  // other, 4.
  EXPECT_DOUBLE_EQ(ChooseChannelPrecision("X", "T", 1, 2, 3, 4), 1);
  EXPECT_DOUBLE_EQ(ChooseChannelPrecision("Lcl Rotation", nullptr, 1, 2, 3, 4), 2);
  EXPECT_DOUBLE_EQ(ChooseChannelPrecision("Y", "Lcl Scaling", 1, 2, 3, 4), 3);
  EXPECT_DOUBLE_EQ(ChooseChannelPrecision("Intensity", nullptr, 1, 2, 3, 4), 4);

  // Steps of 0.001 are flat for rotations (0.009) but not for translations (0.00009).
  for (const char* name : {"T", "R"}) {
    OwnedChannelTree root(CurveChannelNode::Create(name, nullptr));
    CurveChannelNode* x = CurveChannelNode::Create("X", nullptr);
    root->Add(x);
    x->SetParent(root.get());
    x->SetCurve(CreateCurveCore(), true);
    AddSecondKeys(*x->GetCurve(), {0, 0.001f, 0.002f, 0.003f});
    ZnxCurveFilterConstantKeyReducer filter;
    // Under T the 0.001 steps leave the 9e-05 band and all 4 keys stay; under R all four lie
    // within 0.009 of 0.003 and the whole curve clears. The tolerance is back at 0.009 after each
    // node call.
    EXPECT_TRUE(filter.Apply(root.get(), true));
    EXPECT_EQ(x->GetCurve()->GetKeyCount(), name[0] == 'T' ? 4 : 0) << name;
    EXPECT_DOUBLE_EQ(filter.GetTolerance(), 0.009);
  }
}

TEST(ConstantKeyReducer, FirstFamilyDefaultsAndTexts) {
  ZnxAnimCurveFilterConstantKeyReducer filter;
  EXPECT_STREQ(filter.GetName(), "Constant Key Reducer");
  // The defaults read back as their float roundings.
  EXPECT_DOUBLE_EQ(filter.GetTolerance(), 0.008999999612569809);
  EXPECT_DOUBLE_EQ(filter.GetTranslationPrecision(), 9.000000136438757e-05);
  EXPECT_DOUBLE_EQ(filter.GetScalingPrecision(), 0.004000000189989805);

  ZnxManager* manager = ZnxManager::Create();
  ZnxAnimCurve* curve = ZnxAnimCurve::Create(manager, "c");
  ZnxStatus status;
  EXPECT_FALSE(filter.Apply(curve, &status));
  EXPECT_STREQ(status.GetErrorString(), "No key to be filtered");
  // A held value survives the reduction as the curve's default.
  AddSecondKeys(*curve->GetCurveCore(), {30, 30, 30});
  // Three keys at 30 form one whole-curve run; with keepOneKey off they all go, and 30 becomes the
  // default that Evaluate returns.
  EXPECT_TRUE(filter.Apply(curve, &status));
  EXPECT_EQ(curve->KeyGetCount(), 0);
  EXPECT_FLOAT_EQ(curve->Evaluate(Sec(1)), 30.0f);
  manager->Destroy();
}

TEST(ConstantKeyReducer, RemovedKeysStayWithinTheBand) {
  // Plateaus with noise under the tolerance, joined by steps. A removed key and both keys
  // around its run lie in one band of width twice the tolerance, so the reduced curve stays
  // within that of every removed key.
  std::mt19937 random(33);
  std::uniform_real_distribution<float> noise(-0.004f, 0.004f);
  std::uniform_int_distribution<int> plateau(0, 3);
  for (int round = 0; round < 20; ++round) {
    FilterCore core = MakeFilterCore();
    std::vector<float> values;
    float level = 0.0f;
    for (int k = 0; k < 60; ++k) {
      // A new level from 0 to 3 every 7 keys, with noise of at most 0.004, under the 0.009
      // tolerance.
      if (k % 7 == 0) level = float(plateau(random));
      values.push_back(level + noise(random));
      const CurveKeyRecord key = MakeKey(k, values.back(), CurveKeyFlag::kLinear);
      core->KeyAdd(key.time, key);
    }
    ZnxCurveFilterConstantKeyReducer filter;
    ASSERT_TRUE(filter.Apply(core.get()));
    // At least one key must go, and each original value must lie within 2 * 0.009, plus a small
    // float margin, of the reduced curve.
    EXPECT_LT(core->GetKeyCount(), 60);
    for (int k = 0; k < 60; ++k) {
      EXPECT_LE(std::fabs(core->Evaluate(Sec(k)) - values[k]), 2 * 0.009 + 1e-6) << k;
    }
  }
}

}  // namespace
