/*
 * Exercises the shared filter machinery with counting filters: how the array, node, object and
 * stack forms of the first family reach the curves, the key range rule of GetFilterKeyRange, the
 * recursive node form of the second family, Reset in both families, and the node forms of the
 * unroll filter and the constant key reducer on a rotation node.
 */
#include "sdk/animation/filters/znx_anim_curve_filter.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"
#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/filters/znx_curve_filter.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_filter_unroll.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Counts the curves it is given.
class CountingAnimFilter : public ZnxAnimCurveFilter {
 public:
  using ZnxAnimCurveFilter::Apply;
  using ZnxAnimCurveFilter::NeedApply;
  // Both overrides count and return false, so the true results expected below come from the
  // collection forms, not from the per-curve answers.
  bool NeedApply(ZnxAnimCurve*, ZnxStatus*) override {
    ++mNeedCalls;
    return false;
  }
  bool Apply(ZnxAnimCurve*, ZnxStatus*) override {
    ++mApplyCalls;
    return false;
  }
  int mNeedCalls = 0;
  int mApplyCalls = 0;
};

class CountingCoreFilter : public ZnxCurveFilter {
 public:
  CountingCoreFilter() : ZnxCurveFilter("Counting") { Reset(); }
  // Returns true while counting the curves reached.
  bool Apply(AnimCurveCore*) override { return ++mCalls > 0; }
  bool Apply(AnimCurveCore** curves, int32_t count) override {
    return ApplyToCurves(curves, count);
  }
  bool Apply(CurveChannelNode* node, bool recursive) override {
    return ApplyToNode(node, recursive);
  }
  int mCalls = 0;
};

class CurveFilterFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mObject = ZnxObject::Create(mScene, "object");
    mRotation = ZnxProperty::Create(mObject, ZnxLclRotationDT, "Lcl Rotation");
    mRotation.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    mStack = ZnxAnimStack::Create(mScene, "take");
    mLayer = ZnxAnimLayer::Create(mStack, "base");
    mScene->GetRootProperty().ConnectSource(mLayer);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxObject* mObject = nullptr;
  ZnxProperty mRotation;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
};

TEST_F(CurveFilterFrameworkTest, CollectionFormsReachEveryCurve) {
  CountingAnimFilter filter;
  EXPECT_EQ(filter.GetName(), nullptr);
  // An empty array succeeds with no curve to visit.
  EXPECT_TRUE(filter.Apply(static_cast<ZnxAnimCurve**>(nullptr), 0));
  // No curve nodes yet: the stack form runs the array form on nothing.
  EXPECT_TRUE(filter.Apply(mStack));
  EXPECT_EQ(filter.mApplyCalls, 0);
  EXPECT_FALSE(filter.Apply(static_cast<ZnxAnimStack*>(nullptr)));
  EXPECT_FALSE(filter.NeedApply(nullptr, mStack));

  ZnxAnimCurveNode* node = mRotation.GetCurveNodeInLayer(mLayer, true);
  ASSERT_NE(node, nullptr);
  node->CreateCurve("R", 0);
  node->CreateCurve("R", 2);
  // Curves without keys: the node is not animated.
  EXPECT_FALSE(filter.NeedApply(node));
  EXPECT_EQ(filter.mNeedCalls, 0);
  node->GetCurve(0)->KeyAdd(Sec(1));
  EXPECT_TRUE(filter.NeedApply(node));
  // One key on curve 0 makes the node animated; then both curves are asked, 2 calls, and the node
  // form answers true although each per-curve answer is false.
  EXPECT_EQ(filter.mNeedCalls, 2);
  EXPECT_TRUE(filter.Apply(node));
  EXPECT_TRUE(filter.Apply(mObject, mStack));
  EXPECT_TRUE(filter.Apply(mStack));
  // Two curves reached by each of the node, object and stack forms: 2 * 3 = 6.
  EXPECT_EQ(filter.mApplyCalls, 6);

  filter.mStart = Sec(3);
  // Reset puts the range back to the infinite bounds, whatever was set before.
  filter.Reset();
  EXPECT_EQ(filter.mStart.Get(), ZnxTime::kMinusInfinite);
  EXPECT_EQ(filter.mStop.Get(), ZnxTime::kInfinite);
}

TEST_F(CurveFilterFrameworkTest, RangeRuleTakesTheKeysAroundTheRange) {
  FilterCore core = MakeFilterCore();
  int32_t first = 0, last = 0;
  // An empty core gives -1 for both ends, which callers read as no key in range.
  GetFilterKeyRange(*core, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite), first,
                    last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  AddSecondKeys(*core, {0, 1, 2, 3, 4, 5});
  GetFilterKeyRange(*core, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite), first,
                    last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 5);
  // Start 2.5 s and stop 3.5 s fall between keys, so the range widens to the key before start, 2,
  // and the key after stop, 4; at exact key times, 2 s and 3 s, only those keys are taken.
  GetFilterKeyRange(*core, Sec(2.5), Sec(3.5), first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  GetFilterKeyRange(*core, Sec(2), Sec(3), first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
}

TEST_F(CurveFilterFrameworkTest, SecondFamilyNodeFormsAndReset) {
  OwnedChannelTree root(CurveChannelNode::Create("R", nullptr));
  root->SetCurve(CreateCurveCore(), true);
  for (int i = 0; i < 3; ++i) {
    CurveChannelNode* child = CurveChannelNode::Create("c", nullptr);
    child->SetCurve(CreateCurveCore(), true);
    root->Add(child);
  }
  CountingCoreFilter filter;
  // Non-recursive reaches the root's curve only; recursive reaches the root again plus its 3
  // children, 1 + 4 = 5.
  EXPECT_TRUE(filter.Apply(root.get(), false));
  EXPECT_EQ(filter.mCalls, 1);
  EXPECT_TRUE(filter.Apply(root.get(), true));
  EXPECT_EQ(filter.mCalls, 5);
  EXPECT_TRUE(filter.NeedApply(root.get(), true));
  filter.SetStartTime(Sec(1));
  filter.mStatus.SetCodeFormatted(1, "%s", "x");
  // Reset restores the infinite range and clears the status but keeps the name given to the
  // constructor.
  filter.Reset();
  EXPECT_EQ(filter.GetStartTime().Get(), ZnxTime::kMinusInfinite);
  EXPECT_EQ(filter.GetStopTime().Get(), ZnxTime::kInfinite);
  EXPECT_EQ(filter.mStatus.GetCode(), 0);
  EXPECT_STREQ(filter.mStatus.GetErrorString(), "");
  EXPECT_STREQ(filter.GetName(), "Counting");
}

TEST_F(CurveFilterFrameworkTest, NodeFormsOfUnrollAndReducer) {
  ZnxAnimCurveNode* node = mRotation.GetCurveNodeInLayer(mLayer, true);
  ASSERT_NE(node, nullptr);
  ZnxStatus status;
  ZnxAnimCurveFilterUnroll unroll;
  // A node with no curves has no keyed channel, so unroll refuses it.
  EXPECT_FALSE(unroll.Apply(node, &status));
  EXPECT_STREQ(status.GetErrorString(),
               "At least one of the 3 channels should have one or more animation keys");
  // X goes 350, 10, 30; after unrolling, the first key becomes 350 - 360 = -10 next to 10, and the
  // last stays 30.
  const float x[3] = {350, 10, 30};
  for (int channel = 0; channel < 3; ++channel) {
    ZnxAnimCurve* curve = node->CreateCurve("R", channel);
    for (int k = 0; k < 3; ++k) {
      const int32_t index = curve->KeyAdd(Sec(k));
      curve->KeySetValue(index, channel == 0 ? x[k] : 0.0f);
    }
  }
  EXPECT_TRUE(unroll.NeedApply(node, &status));
  ASSERT_TRUE(unroll.Apply(node, &status));
  EXPECT_NEAR(node->GetCurve(0)->KeyGetValue(0), -10.0f, 1e-3);
  EXPECT_NEAR(node->GetCurve(0)->KeyGetValue(2), 30.0f, 1e-3);
  // The unroll filter refuses a lone curve taken out of its node.
  EXPECT_FALSE(unroll.Apply(node->GetCurve(0), &status));

  // The flat Y and Z curves go (rotation precision); X keeps its keys.
  ZnxAnimCurveFilterConstantKeyReducer reducer;
  EXPECT_TRUE(reducer.Apply(node, &status));
  EXPECT_EQ(node->GetCurve(0)->KeyGetCount(), 3);
  EXPECT_EQ(node->GetCurve(1)->KeyGetCount(), 0);
  EXPECT_EQ(node->GetCurve(2)->KeyGetCount(), 0);
}

}  // namespace
