/*
 * Tests both gimbal killer families and the unroll key walk on small hand-built curves.
 * GimbalTriple holds three cores with linear keys at shared times; the filters run in place on
 * them, and the checks read the keys back. The cases cover which steps get split, the bound on
 * inserted keys, that source orientations survive, the refusal messages, and the quality ratio
 * that lets an unroll walk pass over a degenerate reference.
 */
#include "sdk/animation/filters/znx_gimbal_killer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/animation/filters/znx_curve_filter_unroll.h"
#include "sdk/animation/filters/znx_unroll_keys.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

struct GimbalTriple {
  // Three owned cores, with cores holding their raw pointers for the filter calls; declaring c
  // first makes it initialize before cores.
  FilterCore c[3] = {MakeFilterCore(), MakeFilterCore(), MakeFilterCore()};
  AnimCurveCore* cores[3] = {c[0].get(), c[1].get(), c[2].get()};
  // Adds one linear key at the same time to each channel, so the cores stay synchronized.
  void Add(double seconds, float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      const CurveKeyRecord key = MakeKey(seconds, v[i], CurveKeyFlag::kLinear);
      cores[i]->KeyAdd(key.time, key);
    }
  }
  // Reads key k of each channel as an Euler triple with fourth component 0.
  ZnxVector4 At(int32_t k) const {
    return ZnxVector4(cores[0]->GetKeyValue(k), cores[1]->GetKeyValue(k),
                      cores[2]->GetKeyValue(k), 0);
  }
};

TEST(GimbalKiller, SplitsOnlyLargeAndLongEnoughSteps) {
  struct Case {
    double seconds;  // of the second key
    float x;         // its X angle, the first key being (0, 0, 0)
    int32_t keys;    // after the filter
  } cases[] = {
      {0.001, 80, 3},    // split once at 0.5 ms; the halves are then too short
      {1.0, 8, 2},       // 64 squared degrees: small enough
      {0.0005, 80, 2},   // closer than 1/1200 s
      {1.0, 30, 5},      // 7.5, 13.125, 21.5625: each halving from the last key
  };
  for (const Case& c : cases) {
    GimbalTriple t;
    t.Add(0, 0, 0, 0);
    t.Add(c.seconds, c.x, 0, 0);
    ZnxCurveFilterGimbleKiller filter;
    // This is the bare-core path of the second family, so the rotation order is the temporary
    // node's default.
    ASSERT_TRUE(filter.Apply(t.cores, 3)) << filter.mStatus.GetErrorString();
    EXPECT_EQ(t.cores[0]->GetKeyCount(), c.keys) << c.x << " over " << c.seconds;
    // However many keys are inserted, the last key still lands on the source target.
    EXPECT_NEAR(t.cores[0]->GetKeyValue(t.cores[0]->GetKeyCount() - 1), c.x, 1e-3);
  }
}

TEST(GimbalKiller, OutputStaysBoundedAndKeepsTheSourceOrientations) {
  GimbalTriple t;
  t.Add(0, 0, 0, 0);
  // Large mixed steps on all three axes force many inserted keys.
  t.Add(100, 170, 80, -120);
  t.Add(200, -170, 10, 60);
  ZnxAffineMatrix before[2];
  const ZnxRotationOrder order(0);
  order.AnglesToMatrix(t.At(1), before[0]);
  order.AnglesToMatrix(t.At(2), before[1]);
  ZnxCurveFilterGimbleKiller filter;
  ASSERT_TRUE(filter.Apply(t.cores, 3));
  const int32_t n = t.cores[0]->GetKeyCount();
  // Each of the two gaps can add at most kGimbalMaxInsertedKeys keys to the three source keys.
  EXPECT_LE(n, 3 + 2 * kGimbalMaxInsertedKeys);
  for (int32_t k = 1; k < n; ++k) {
    const ZnxVector4 a = t.At(k - 1), b = t.At(k);
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    // The squared step bound only holds where neither the time floor nor the key cap stops
    // insertion, which the 100 s gaps allow here.
    EXPECT_LT(d, 75.0 + 1e-3) << "step " << k;
  }
  for (int s = 1; s <= 2; ++s) {
    // KeyFind returns a whole index only when a key sits exactly at that time, so this shows the
    // source keys at 100 s and 200 s still exist.
    const double f = t.cores[0]->KeyFind(Sec(100.0 * s));
    ASSERT_EQ(f, std::floor(f));
    ZnxAffineMatrix after;
    // Compared as matrices because unrolling may change the angles while keeping the orientation.
    order.AnglesToMatrix(t.At(int32_t(f)), after);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[r][c], before[s - 1][r][c], 1e-4);
    }
  }
}

TEST(GimbalKiller, Refusals) {
  ZnxCurveFilterGimbleKiller filter;
  EXPECT_FALSE(filter.Apply(static_cast<AnimCurveCore*>(nullptr)));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "Need 3 WqFCurve to apply a gimble killer filter");
  OwnedChannelTree two(CurveChannelNode::Create("R", nullptr, CurveChannelNode::kLayerEuler));
  two->Add(CurveChannelNode::Create("X", nullptr));
  two->Add(CurveChannelNode::Create("Y", nullptr));
  EXPECT_FALSE(filter.Apply(two.get(), true));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "CurveNode does not have 3 childs");
  GimbalTriple t;
  EXPECT_FALSE(filter.Apply(t.cores, 3));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "No keys");

  ZnxManager* manager = ZnxManager::Create();
  ZnxAnimCurve* curves[3] = {ZnxAnimCurve::Create(manager, "x"),
                             ZnxAnimCurve::Create(manager, "y"),
                             ZnxAnimCurve::Create(manager, "z")};
  ZnxAnimCurveFilterGimbleKiller first;
  ZnxStatus status;
  EXPECT_STREQ(first.GetName(), "Gimble Killer");
  // No node has been checked, so the layer type is 0 and three curves are expected.
  EXPECT_FALSE(first.Apply(curves, 2, &status));
  EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
  EXPECT_FALSE(first.Apply(curves, 3, &status));
  EXPECT_STREQ(status.GetErrorString(), "No keys");
  for (int i = 0; i < 3; ++i) {
    const CurveKeyRecord a = MakeKey(0, 0, CurveKeyFlag::kLinear);
    const CurveKeyRecord b = MakeKey(0.001, i == 0 ? 80.0f : 0.0f, CurveKeyFlag::kLinear);
    curves[i]->GetCurveCore()->KeyAdd(a.time, a);
    curves[i]->GetCurveCore()->KeyAdd(b.time, b);
  }
  // Layer type 0 takes the plain ReplaceSpan branch. The inserted middle key is the halfway
  // quaternion turn, 40 of 80 degrees, at 0.0005 s.
  EXPECT_TRUE(first.Apply(curves, 3, &status));
  EXPECT_EQ(curves[0]->KeyGetCount(), 3);
  EXPECT_NEAR(curves[0]->KeyGetValue(1), 40.0f, 1e-3);
  manager->Destroy();
}

TEST(CurveUnroll, SecondFamilyUnrollsANodeAndRefusesOthers) {
  GimbalTriple t;
  t.Add(0, 350, 0, 0);
  t.Add(1, 10, 0, 0);
  t.Add(2, 190, 180, 180);  // (10, 0, 0) in the other Euler form
  ZnxCurveFilterUnroll filter;
  EXPECT_STREQ(filter.GetName(), "Unroll Filter");
  ASSERT_TRUE(filter.Apply(t.cores, 3)) << filter.mStatus.GetErrorString();
  // The walk starts from (0, 0, 0) at key 0, so 350 becomes -10; the third key takes the form
  // nearest (10, 0, 0).
  const float expected[3][3] = {{-10, 0, 0}, {10, 0, 0}, {10, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.cores[i]->GetKeyValue(k), expected[k][i], 1e-3);
  }
  EXPECT_FALSE(filter.Apply(t.cores[0]));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "Works only on rotation CurveNodes");
  GimbalTriple empty;
  EXPECT_FALSE(filter.Apply(empty.cores, 3));
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "No key to be filtered");
  filter.Reset();
  // Reset clears the status code left by the last refusal.
  EXPECT_EQ(filter.mStatus.GetCode(), 0);
}

TEST(CurveUnroll, QualityRatioComparesTurnWithEulerChange) {
  // Ten degrees about X: the turn equals the Euler change.
  EXPECT_NEAR(UnrollQualityRatio(ZnxVector4(0, 0, 0, 0), ZnxVector4(10, 0, 0, 0)), 1.0, 1e-9);
  // Equal triples have no Euler distance, and the ratio is then fixed at 100.
  EXPECT_EQ(UnrollQualityRatio(ZnxVector4(5, 5, 5, 0), ZnxVector4(5, 5, 5, 0)), 100.0);
  // At Y = 90 the X and Z turns fall on one axis: one of these two changes moves no
  // orientation at all although the angles move 45 degrees each.
  const double a = UnrollQualityRatio(ZnxVector4(0, 90, 0, 0), ZnxVector4(45, 90, 45, 0));
  const double b = UnrollQualityRatio(ZnxVector4(0, 90, 0, 0), ZnxVector4(45, 90, -45, 0));
  EXPECT_LT(std::min(a, b), 1e-6);

  // With the quality check such a key does not become the reference: the next key is
  // measured against the last sound one.
  GimbalTriple t;
  t.Add(0, 0, 90, 0);
  // Picks whichever of the two sign choices produced the near-zero turn.
  const bool sumStays = b < a;
  t.Add(1, 45, 90, sumStays ? -45.0f : 45.0f);
  t.Add(2, 350, 90, 0);
  ZnxCurveFilterUnroll filter;
  filter.SetQualityCheck(true);
  // At precision 0.25, the degenerate key's ratio, below 1e-6, keeps it from becoming the
  // reference.
  filter.SetPrecision(0.25);
  ASSERT_TRUE(filter.Apply(t.cores, 3));
  ZnxVector4 expected;
  // The expected triple is unrolled against key 0, not against the degenerate key 1.
  ZnxRotationOrder(0).NearestEquivalentAngles(expected, ZnxVector4(350, 90, 0, 0),
                                              ZnxVector4(0, 90, 0, 0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.cores[i]->GetKeyValue(2), expected[i], 1e-3);
}

}  // namespace
