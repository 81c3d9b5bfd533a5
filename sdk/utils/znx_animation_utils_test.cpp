/*
 * Tests for the animation utilities and the animation handles, run against a small fixture scene.
 * Each test gets a fresh manager and scene, a stack named "take" whose one member layer is "base",
 * and a node. TranslationCurve adds curves to the node's translation curve node in that layer,
 * each key valued at its time in seconds. The tests check the defaults of empty handles and the
 * boundary cases of each utility. They include keyless and second curves, unknown names, inclusive
 * take spans, error codes, and the time-warp lookup from the take's set.
 */
#include "sdk/utils/znx_animation_utils.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_animation_handles.h"

namespace {

// The conversion truncates toward zero after scaling by kOneSecond.
ZnxTime Seconds(double s) { return ZnxTime(static_cast<int64_t>(s * ZnxTime::kOneSecond)); }

class AnimationUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mStack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "take");
    mLayer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
    // The layer must belong to the stack, because the utilities reach layers only through their
    // stack.
    mStack->AddMember(mLayer);
    mNode = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  }
  // Destroying the manager takes every object made from it, so the tests do not free objects one
  // by one.
  void TearDown() override { mManager->Destroy(); }

  // A curve on channel c of the translation's curve node, keyed at the given seconds.
  ZnxAnimCurve* TranslationCurve(int32_t channel, std::initializer_list<double> keys) {
    // The first call creates the curve node and later calls reuse it, so the curves build up on
    // one node.
    ZnxAnimCurveNode* node = mNode->LclTranslation.GetCurveNodeInLayer(mLayer, true);
    EXPECT_NE(node, nullptr);
    // Each call adds another curve to the channel: a second call on channel 0 makes that channel's
    // curve index 1.
    ZnxAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
    EXPECT_NE(curve, nullptr);
    for (double t : keys) {
      const int32_t index = curve->KeyAdd(Seconds(t));
      curve->KeySetValue(index, float(t));
    }
    return curve;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxNode* mNode = nullptr;
};

TEST_F(AnimationUtilsTest, AnimatedPropertiesNeedAKeyedFirstCurve) {
  EXPECT_FALSE(ZnxAnimationUtils::HasAnimatedProperty(nullptr));
  // An empty first curve on channel 0 does not make the property animated.
  TranslationCurve(0, {});
  EXPECT_FALSE(ZnxAnimationUtils::HasAnimatedProperty(mNode)) << "curves without keys";
  // This keyed curve becomes channel 0's second curve, which the utilities do not test.
  TranslationCurve(0, {1});
  EXPECT_FALSE(ZnxAnimationUtils::HasAnimatedProperty(mNode)) << "a keyed second curve does not count";
  EXPECT_FALSE(ZnxAnimationUtils::IsChannelAnimated(mNode, "Lcl Translation", "X"));
  // Channel 1 is reachable by the name "Y", which the next check relies on.
  TranslationCurve(1, {1});
  EXPECT_TRUE(ZnxAnimationUtils::HasAnimatedProperty(mNode));
  EXPECT_TRUE(ZnxAnimationUtils::IsChannelAnimated(mNode, "Lcl Translation", "Y"));
  EXPECT_FALSE(ZnxAnimationUtils::IsChannelAnimated(mNode, "Lcl Translation", "W")) << "no such channel";
  EXPECT_FALSE(ZnxAnimationUtils::IsChannelAnimated(mNode, nullptr, "Y"));
  EXPECT_FALSE(ZnxAnimationUtils::IsChannelAnimated(mNode, "No Such Property", "Y"));
}

TEST_F(AnimationUtilsTest, PropertyAnimationIsSharedIntoAnotherProperty) {
  ZnxAnimCurve* curve = TranslationCurve(2, {0, 1});
  ZnxAnimationUtils::CopyPropertyAnimation(mNode->LclScaling, mNode->LclTranslation, mStack);
  ZnxAnimCurveNode* node = mNode->LclScaling.GetCurveNodeInLayer(mLayer, false);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetCurveCount(2), 1);
  // The scaling property shares the very curve object rather than a copy.
  EXPECT_EQ(node->GetCurve(2, 0), curve);
}

TEST_F(AnimationUtilsTest, TakesBecomeStacksKeepingKeysInsideTheirSpan) {
  TranslationCurve(0, {0, 1, 2, 3, 4});
  ZnxTakeInfo first;
  first.mName = "first";
  // The span from 1 to 3 s sits strictly inside the keys at 0 to 4 s, so keys are dropped at both
  // ends.
  first.mLocalTimeSpan = ZnxTimeSpan(Seconds(1), Seconds(3));
  ZnxArray<ZnxTakeInfo*> takes;
  takes.Add(&first);
  ZnxArray<ZnxAnimStack*> stacks;
  EXPECT_EQ(ZnxAnimationUtils::CreateStacksFromTakes(mScene, takes, mStack, stacks), 0);
  ASSERT_EQ(stacks.GetCount(), 1);
  ZnxAnimStack* stack = stacks[0];
  EXPECT_STREQ(stack->GetName(), "first");
  EXPECT_EQ(stack->LocalStop.Get<ZnxTime>().Get(), Seconds(3).Get());
  ASSERT_EQ(stack->GetLayerCount(), 1);
  ZnxAnimCurveNode* node = mNode->LclTranslation.GetCurveNodeInLayer(stack->GetLayer(0), false);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetCurveCount(0), 1);
  ZnxAnimCurve* curve = node->GetCurve(0, 0);
  ASSERT_EQ(curve->KeyGetCount(), 3) << "the keys at the span's ends are kept";
  EXPECT_EQ(curve->KeyGetTime(0).Get(), Seconds(1).Get());
  EXPECT_EQ(curve->KeyGetTime(2).Get(), Seconds(3).Get());

  ZnxArray<ZnxTakeInfo*> none;
  // Each of these calls returns 1 before adding to stacks, which still holds the one stack from
  // above.
  EXPECT_EQ(ZnxAnimationUtils::CreateStacksFromTakes(mScene, none, mStack, stacks), 1);
  EXPECT_EQ(ZnxAnimationUtils::CreateStacksFromTakes(nullptr, takes, mStack, stacks), 1);
  EXPECT_EQ(ZnxAnimationUtils::CreateStacksFromTakes(mScene, takes, nullptr, stacks), 1);
}

TEST_F(AnimationUtilsTest, HandlesGiveDefaultsWhenEmptyAndReachTheCore) {
  ZnxCurveHandle empty;
  EXPECT_EQ(empty.GetDefaultValue(), 0.0f);
  EXPECT_EQ(empty.GetKeyCount(), 0);
  EXPECT_EQ(empty.GetCore(), nullptr);
  EXPECT_EQ(empty.GetPreExtrapolation(), 1);
  EXPECT_EQ(empty.GetPostExtrapolationCount(), 0);
  // On an empty handle, setting a value and destroying are both no-ops.
  empty.SetDefaultValue(3.0f);
  empty.Destroy();
  EXPECT_FALSE(ZnxCurveHandle::FromObject(mNode).IsObject());

  ZnxAnimCurve* curve = TranslationCurve(0, {0, 1});
  ZnxCurveHandle handle = ZnxCurveHandle::FromObject(curve);
  ASSERT_TRUE(handle.IsObject());
  EXPECT_EQ(handle.GetCore(), curve->GetCurveCore());
  EXPECT_EQ(handle.GetKeyCount(), 2);
  ZnxAnimCurve* other = ZnxAnimCurve::Create(mManager, "other");
  // The keys reach the other curve's own core; the two curves do not share it.
  handle.CopyInto(other);
  EXPECT_EQ(other->KeyGetCount(), 2);

  ZnxCurveNodeHandle none;
  EXPECT_EQ(none.GetName(), nullptr);
  EXPECT_EQ(none.GetChildCount(), 0);
  EXPECT_EQ(none.GetCurve(-1), nullptr);
  EXPECT_EQ(none.FindChild("X"), nullptr);
  none.SetCurve(nullptr, 0);
  none.Destroy();

  // A translation tree is built with three child channels.
  ZnxCurveNodeHandle tree(CurveChannelNode::CreateForDataType(CurveChannelDataType::LclTranslation(), "T"));
  ASSERT_EQ(tree.GetChildCount(), 3);
  EXPECT_EQ(tree.FindChild("y"), tree.GetChild(1)) << "names are found without regard to case";
  // Index 3 is one past the last child.
  EXPECT_EQ(tree.GetChild(3), nullptr);
  EXPECT_EQ(tree.GetLayerNode(0), tree.GetHeldPointer());
  // Destroy must also clear the held pointer.
  tree.Destroy();
  EXPECT_EQ(tree.GetHeldPointer(), nullptr);

  // The warp node is built on the curve's own core, which the next check confirms by pointer.
  ZnxCurveNodeHandle warp(ZnxCurveNodeHandle::CreateTimeWarp(curve, "fallback"));
  ASSERT_NE(warp.GetHeldPointer(), nullptr);
  EXPECT_EQ(warp.GetCurve(-1), curve->GetCurveCore());
  warp.Destroy();
  EXPECT_EQ(curve->GetCurveCore()->GetKeyCount(), 2) << "the shared core outlives the node";
  // Only curve objects produce a time-warp node.
  EXPECT_EQ(ZnxCurveNodeHandle::CreateTimeWarp(mNode, "x"), nullptr);
}

TEST_F(AnimationUtilsTest, ATimeWarpCurveOfTheTakeWarpsTheHeldNode) {
  ZnxAnimCurveNode* curveNode = ZnxAnimCurveNode::Create(static_cast<ZnxObject*>(mScene), "warp");
  ZnxAnimCurve* curve = ZnxAnimCurve::Create(static_cast<ZnxObject*>(mScene), "warpCurve");
  curveNode->GetRootProperty().ConnectSource(curve);
  mLayer->AddMember(curveNode);
  // The scene's set for the stack "take" maps id 7 to the warp curve's address.
  ZnxSortedSet* curves = mScene->AddTakeTimeWarpSet("take");
  ASSERT_NE(curves, nullptr);
  curves->Add(7, reinterpret_cast<uint64_t>(curve));
  CurveChannelNode* warpNode = CurveChannelNode::Create("W", CurveChannelDataType::TimeWarp());
  ZnxSortedSet nodes(20);
  // The caller's set uses the same id 7 for the warp node, which is what links the two lookups.
  nodes.Add(7, reinterpret_cast<uint64_t>(warpNode));
  ZnxCurveNodeHandle held(CurveChannelNode::Create("T", CurveChannelDataType::Number()));
  // A null curve node leaves the held node unwarped.
  held.AttachTimeWarp(nullptr, &nodes);
  EXPECT_EQ(held.GetTimeWarpNode(), nullptr);
  // The lookup runs from curveNode's source curve to mLayer, then to mStack named "take", then to
  // id 7 and finally to warpNode.
  held.AttachTimeWarp(curveNode, &nodes);
  EXPECT_EQ(held.GetTimeWarpNode(), warpNode);
  // The warped node holds the warp node's last reference and takes it along.
  held.Destroy();
}

}  // namespace
