/*
 * Tests ZnxAnimStack's bake, which covers the sample-count rule and BakeLayers folding a stack's
 * layers into its base layer. Each test builds a fresh manager and scene with one node under the
 * root and a stack whose first two members are the base and upper layers, made current. It places
 * constant two-key curves on chosen channels of chosen layers, runs the bake, and checks the base
 * curves, the layer count, the current stack and the local span. TearDown destroys the manager
 * after each test.
 */
#include "sdk/animation/znx_anim_stack.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Tick count of one second, so times below are built in whole seconds.
constexpr int64_t kStackSecond = ZnxTime::kOneSecond;

class AnimStackBake : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // The stack is created before its layers. mBase is added first, so it is layer 0, the base
    // layer, and the stack is made current only once both layers are in it.
    mStack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "take");
    mBase = AddLayer("base");
    mUpper = AddLayer("upper");
    mScene->SetCurrentAnimationStack(mStack);
    mNode = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
    mScene->GetRootNode()->AddChild(mNode);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxAnimLayer* AddLayer(const char* name) {
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), name);
    // Members are appended, so the order of AddLayer calls decides each layer's index in the
    // stack.
    mStack->AddMember(layer);
    return layer;
  }

  // A constant curve on one channel of the property's curve node in the layer.
  void Animate(ZnxProperty& property, ZnxAnimLayer* layer, int32_t channel, float value) {
    ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(layer, true);
    ASSERT_NE(node, nullptr);
    // Every channel's static value is zeroed, so a channel without a curve evaluates to 0. The
    // expected Z value of 0 in the merge test relies on this.
    for (int32_t c = 0; c < node->GetChannelCount(); ++c) node->SetChannelValue(c, 0.0);
    ZnxAnimCurve* curve = node->GetCurve(channel);
    // An existing curve on the channel is reused; otherwise one is created under the node's name.
    if (!curve) curve = node->CreateCurve(node->GetName(), channel);
    ASSERT_NE(curve, nullptr);
    // Keys at 0 s and 20 s with the same value and linear interpolation hold the value constant
    // over 0 to 20 s, which is wider than every bake span used here.
    for (int64_t s : {int64_t{0}, int64_t{20}}) {
      const int32_t index = curve->KeyAdd(ZnxTime(s * kStackSecond));
      curve->KeySetValue(index, value);
      curve->KeySetInterpolation(index, CurveKeyFlag::kLinear);
    }
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mBase = nullptr;
  ZnxAnimLayer* mUpper = nullptr;
  ZnxNode* mNode = nullptr;
};

}  // namespace

TEST_F(AnimStackBake, SampleCounts) {
  // Samples run start, start + period, and so on, up to the first at or after stop. So 0,5,10
  // gives 3; with stop 11 the samples are 0,5,10,15, giving 4; start equal to stop gives the
  // single sample 3; and a zero period gives 0.
  EXPECT_EQ(ZnxAnimStack::CountBakeSamples(0, 10, 5), 3);
  EXPECT_EQ(ZnxAnimStack::CountBakeSamples(0, 11, 5), 4);
  EXPECT_EQ(ZnxAnimStack::CountBakeSamples(3, 3, 5), 1);
  EXPECT_EQ(ZnxAnimStack::CountBakeSamples(0, 10, 0), 0);
}

TEST_F(AnimStackBake, LayersMergeIntoTheBaseLayer) {
  Animate(mNode->LclTranslation, mBase, 0, 1.0f);
  Animate(mNode->LclTranslation, mUpper, 1, 2.0f);
  Animate(mNode->LclRotation, mUpper, 2, 30.0f);  // only in the upper layer
  ZnxProperty level = ZnxProperty::Create(mNode, ZnxNumberDT, "Level");
  level.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  Animate(level, mBase, 0, 7.0f);  // only in the base layer
  ZnxAnimCurve* kept = level.GetCurveNodeInLayer(mBase)->GetCurve(0);
  // Another stack is made current, so the bake must work on a stack that is not current and must
  // leave the current stack as it is, as checked below.
  ZnxAnimStack* other = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "other");
  mScene->SetCurrentAnimationStack(other);

  ZnxAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
  // 0 to 10 s every 5 s means samples at 0, 5 and 10 s, hence three keys per channel with the last
  // at 10 s.
  ASSERT_TRUE(mStack->BakeLayers(evaluator, ZnxTime(0), ZnxTime(10 * kStackSecond),
                                 ZnxTime(5 * kStackSecond)));
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), other);
  EXPECT_EQ(mStack->GetLayerCount(), 1);
  EXPECT_EQ(mStack->GetLayer(0), mBase);

  ZnxAnimCurveNode* t = mNode->LclTranslation.GetCurveNodeInLayer(mBase);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetChannelCount(), 3);
  // X comes from the base layer (1), Y from the upper layer (2), and Z from neither, so it keeps
  // its zeroed static value.
  const float expected[3] = {1.0f, 2.0f, 0.0f};
  for (int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    ZnxAnimCurve* curve = t->GetCurve(c);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 3);
    EXPECT_EQ(curve->KeyGetTime(2).Get(), 10 * kStackSecond);
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(curve->KeyGetValue(k), expected[c], 1e-5);
  }
  // One source on the translation property means only the base layer's node remains connected.
  EXPECT_EQ(mNode->LclTranslation.CountSources(), 1);  // the old curve nodes are gone

  ZnxAnimCurveNode* r = mNode->LclRotation.GetCurveNodeInLayer(mBase);
  ASSERT_NE(r, nullptr);
  // Rotation was keyed only in the upper layer, yet the base layer now holds a node for it; key 1
  // is the 5 s sample.
  EXPECT_NEAR(r->GetCurve(2)->KeyGetValue(1), 30.0f, 1e-4);
  // Level had no curve outside the base layer, so its base curve is still the very same object
  // after the bake.
  EXPECT_EQ(level.GetCurveNodeInLayer(mBase)->GetCurve(0), kept);

  // Baked over another span than the local one: the local span follows the keys.
  EXPECT_EQ(mStack->GetLocalTimeSpan().GetStart().Get(), 0);
  EXPECT_EQ(mStack->GetLocalTimeSpan().GetStop().Get(), 20 * kStackSecond);
}

TEST_F(AnimStackBake, BlendedLayersAreSampled) {
  Animate(mNode->LclTranslation, mBase, 0, 4.0f);
  Animate(mNode->LclTranslation, mUpper, 0, 2.0f);
  mUpper->BlendMode.Set(int32_t{ZnxAnimLayer::eBlendOverride});
  mUpper->Weight.Set(50.0);
  // A third layer keyed at 100 and then muted.
  ZnxAnimLayer* muted = AddLayer("muted");
  Animate(mNode->LclTranslation, muted, 0, 100.0f);
  muted->Mute.Set(true);
  // The local span is set to exactly the bake span, so the last check shows that the bake leaves
  // it as it was.
  mStack->SetLocalTimeSpan(ZnxTimeSpan(ZnxTime(0), ZnxTime(5 * kStackSecond)));
  // Start 0, stop 5 s and period 5 s give samples at 0 and 5 s, so two keys.
  ASSERT_TRUE(mStack->BakeLayers(mScene->GetAnimationEvaluator(), ZnxTime(0),
                                 ZnxTime(5 * kStackSecond), ZnxTime(5 * kStackSecond)));
  EXPECT_EQ(mStack->GetLayerCount(), 1);
  ZnxAnimCurve* x = mNode->LclTranslation.GetCurveNodeInLayer(mBase)->GetCurve(0);
  ASSERT_EQ(x->KeyGetCount(), 2);
  EXPECT_NEAR(x->KeyGetValue(0), 1.0f, 1e-5);  // override at half weight, the muted layer skipped
  // Baked over exactly the local span: left as it was.
  EXPECT_EQ(mStack->GetLocalTimeSpan().GetStop().Get(), 5 * kStackSecond);
}

TEST_F(AnimStackBake, APropertyThatCannotTakeABaseNodeStopsTheMerge) {
  Animate(mNode->LclTranslation, mBase, 0, 1.0f);
  ZnxProperty level = ZnxProperty::Create(mNode, ZnxNumberDT, "Level");
  level.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  Animate(level, mUpper, 0, 3.0f);
  // Level is animatable when its upper-layer curve is made, then loses the flag, so no base node
  // can be made for it. The bake returns false, and the layer count, the upper node and the
  // current stack all stay unchanged.
  level.SetFlag(ZnxPropertyFlags::eAnimatable, false);
  EXPECT_FALSE(mStack->BakeLayers(mScene->GetAnimationEvaluator(), ZnxTime(0),
                                  ZnxTime(10 * kStackSecond), ZnxTime(5 * kStackSecond)));
  EXPECT_EQ(mStack->GetLayerCount(), 2);
  EXPECT_NE(level.GetCurveNodeInLayer(mUpper), nullptr);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), mStack);
}
