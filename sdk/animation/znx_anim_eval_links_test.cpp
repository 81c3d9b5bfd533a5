// Evaluation after the links that feed it change: curves on channels, curve nodes on
// properties, layers, stacks and parents. Curve nodes and the evaluator remember what the links
// said; every answer here must be the one a fresh look at the links gives.

#include <gtest/gtest.h>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::SetVector;

constexpr int64_t kLinksSecond = ZnxTime::kOneSecond;

class EvaluationLinksTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mStack = ZnxAnimStack::Create(mScene, "take");
    mScene->SetCurrentAnimationStack(mStack);
    mLayer = NewLayer(mStack);
    mNode = NewNode("node");
    SetVector(mNode->LclTranslation, 7, 7, 7);
  }

  ZnxAnimLayer* NewLayer(ZnxAnimStack* stack) {
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "layer");
    mScene->GetRootProperty().ConnectSource(layer);
    return layer;
  }

  // A curve holding one value at every time.
  ZnxAnimCurve* Flat(float value) {
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(mScene, "");
    const int32_t index = curve->KeyAdd(ZnxTime(0));
    curve->KeySetValue(index, value);
    curve->KeySetInterpolation(index, CurveKeyFlag::kConstant);
    return curve;
  }

  ZnxAnimCurveNode* Hold(ZnxAnimLayer* layer, double x, double y, double z) {
    ZnxAnimCurveNode* curveNode = layer->CreateCurveNode(mNode->LclTranslation);
    EXPECT_NE(curveNode, nullptr);
    curveNode->SetChannelValue(0, x);
    curveNode->SetChannelValue(1, y);
    curveNode->SetChannelValue(2, z);
    return curveNode;
  }

  // Every call asks at a new time, so nothing is answered from a record of an earlier one.
  ZnxVector4 Translation() {
    mTime += kLinksSecond;
    return mNode->EvaluateGlobalTransform(ZnxTime(mTime)).GetTranslation();
  }

  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxNode* mNode = nullptr;
  int64_t mTime = 0;
};

TEST_F(EvaluationLinksTest, ChannelsFollowTheCurvesConnectedToThem) {
  ZnxAnimCurveNode* curveNode = Hold(mLayer, 1, 2, 3);
  double v[4] = {};
  auto evaluate = [&] { return curveNode->Evaluate(v, 4, ZnxTime(0)); };
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 1.0);

  ZnxAnimCurve* a = Flat(10.0f);
  ASSERT_TRUE(curveNode->ConnectToChannel(a, 0));
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 10.0);
  ZnxAnimCurve* b = Flat(20.0f);
  ASSERT_TRUE(curveNode->ConnectToChannel(b, 0, true));  // b becomes the first curve
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 20.0);
  b->KeySetValue(0, 25.0f);
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 25.0);
  ASSERT_TRUE(curveNode->DisconnectFromChannel(b, 0));
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 10.0);
  // Destroyed, and dropped without a word to anyone: either way the channel's value is back.
  a->Destroy();
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[0], 1.0);
  ZnxAnimCurve* c = Flat(30.0f);
  ASSERT_TRUE(curveNode->ConnectToChannel(c, 2));
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[2], 30.0);
  c->DropAllConnections();
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[2], 3.0);
  c->Destroy();

  // Channels made and removed from outside the node are seen too.
  ZnxProperty extra = ZnxProperty::CreateUnder(curveNode->GetChannelRoot(), ZnxNumberDT, "W");
  const double four = 4.0;
  extra.Set(&four, 12, false);
  EXPECT_EQ(curveNode->GetChannelCount(), 4);
  EXPECT_STREQ(curveNode->GetChannelName(3).Buffer(), "W");
  ASSERT_TRUE(evaluate());
  EXPECT_EQ(v[3], 4.0);
  curveNode->TrimChannels();
  EXPECT_EQ(curveNode->GetChannelCount(), 3);
  EXPECT_FALSE(curveNode->GetChannel(3).IsValid());
}

TEST_F(EvaluationLinksTest, NodeTransformsFollowCurveNodesLayersAndStacks) {
  ExpectXYZ(Translation(), 7, 7, 7);
  ZnxAnimCurveNode* held = Hold(mLayer, 1, 2, 3);
  ExpectXYZ(Translation(), 1, 2, 3);
  held->ConnectToChannel(Flat(-4.0f), 1);
  ExpectXYZ(Translation(), 1, -4, 3);

  // Muting is a value, not a link.
  mLayer->Mute.Set(true);
  ExpectXYZ(Translation(), 7, 7, 7);
  mLayer->Mute.Set(false);
  ExpectXYZ(Translation(), 1, -4, 3);

  // A second, additive layer, then the first one's curve node taken off the property.
  ZnxAnimLayer* second = NewLayer(mStack);
  second->BlendMode.Set(0);
  second->Weight.Set(100.0);
  Hold(second, 10, 10, 10);
  ExpectXYZ(Translation(), 11, 6, 13);
  mNode->LclTranslation.DisconnectSource(held);
  ExpectXYZ(Translation(), 10, 10, 10);

  // Another stack with nothing in it.
  ZnxAnimStack* empty = ZnxAnimStack::Create(mScene, "empty");
  mScene->SetCurrentAnimationStack(empty);
  ExpectXYZ(Translation(), 7, 7, 7);
  mScene->SetCurrentAnimationStack(mStack);
  ExpectXYZ(Translation(), 10, 10, 10);
}

TEST_F(EvaluationLinksTest, ForgottenCurveNodeLookupsAreMadeAgain) {
  ZnxAnimCurveNode* held = Hold(mLayer, 1, 2, 3);
  // Keeps the layer taking part once the translation's curve node leaves it.
  ASSERT_NE(mLayer->CreateCurveNode(mNode->LclScaling), nullptr);
  ExpectXYZ(Translation(), 1, 2, 3);
  // Out of the layer but still on the property: the remembered lookup stands, as long as the
  // curve node is still a source of the property...
  mLayer->RemoveMember(held);
  ExpectXYZ(Translation(), 1, 2, 3);
  // ...until the evaluator is told to forget it.
  mNode->GetAnimationEvaluator()->InvalidateProperty(mNode->LclTranslation);
  ExpectXYZ(Translation(), 7, 7, 7);
}

TEST_F(EvaluationLinksTest, ReparentedNodesComposeWithTheirNewParent) {
  ZnxNode* left = NewNode("left");
  ZnxNode* right = NewNode("right");
  SetVector(left->LclTranslation, 100, 0, 0);
  SetVector(right->LclTranslation, 0, 200, 0);
  right->AddChild(mNode);
  ZnxNode* leaf = NewNode("leaf", mNode);
  SetVector(leaf->LclTranslation, 0, 0, 1);
  const ZnxTime at(kLinksSecond);
  ExpectXYZ(leaf->EvaluateGlobalTransform(at).GetTranslation(), 7, 207, 8);
  left->AddChild(mNode);
  // Same time, forced: the node and its child read the links again.
  ExpectXYZ(mNode->EvaluateGlobalTransform(at, 0, false, true).GetTranslation(), 107, 7, 7);
  ExpectXYZ(leaf->EvaluateGlobalTransform(at, 0, false, true).GetTranslation(), 107, 7, 8);
  ExpectXYZ(mNode->EvaluateLocalTransform(at).GetTranslation(), 7, 7, 7);
  // A later time starts afresh.
  ExpectXYZ(leaf->EvaluateGlobalTransform(ZnxTime(2 * kLinksSecond)).GetTranslation(), 107, 7, 8);
}

// The scene a node is evaluated in, and so the stack that animates it, is read from the node's
// links; what an evaluator remembered of a scene without a stack, of a node's scene or of a node
// destroyed since must give way to what the links say now.
class EvaluationScenesTest : public transform_test::SceneFixture {
 protected:
  // A stack with one layer holding the node's translation at (x, y, z).
  void Animate(ZnxScene* scene, ZnxNode* node, double x, double y, double z) {
    ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "take");
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "layer");
    scene->GetRootProperty().ConnectSource(layer);
    ZnxAnimCurveNode* curveNode = layer->CreateCurveNode(node->LclTranslation);
    ASSERT_NE(curveNode, nullptr);
    curveNode->SetChannelValue(0, x);
    curveNode->SetChannelValue(1, y);
    curveNode->SetChannelValue(2, z);
  }

  static void MoveToScene(ZnxNode* node, ZnxScene* from, ZnxScene* to) {
    from->GetRootNode()->RemoveChild(node);
    from->GetRootProperty().DisconnectSource(node);
    to->GetRootProperty().ConnectSource(node);
    to->GetRootNode()->AddChild(node);
  }
};

TEST_F(EvaluationScenesTest, AStackAddedAfterAFirstEvaluationAnimatesTheNode) {
  ZnxNode* node = NewNode("node");
  SetVector(node->LclTranslation, 7, 7, 7);
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(kLinksSecond)).GetTranslation(), 7, 7, 7);
  ASSERT_EQ(mScene->PeekCurrentAnimationStack(), nullptr);
  Animate(mScene, node, 1, 2, 3);
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(2 * kLinksSecond)).GetTranslation(), 1, 2, 3);
}

TEST_F(EvaluationScenesTest, ANodeMovedToAnotherSceneTakesThatScenesStack) {
  // Both scenes hand their nodes to the manager's evaluator, so one record of the node
  // serves in both.
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  for (ZnxScene* scene : {mScene, other}) {
    ZnxAnimEvaluator* own = scene->GetAnimationEvaluator();
    scene->SetAnimationEvaluator(nullptr);
    own->Destroy();
  }
  ZnxNode* node = NewNode("node");
  SetVector(node->LclTranslation, 7, 7, 7);
  Animate(other, node, 1, 2, 3);
  ZnxAnimEvaluator* shared = node->GetAnimationEvaluator();
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(kLinksSecond)).GetTranslation(), 7, 7, 7);
  MoveToScene(node, mScene, other);
  ASSERT_EQ(node->GetScene(), other);
  ASSERT_EQ(node->GetAnimationEvaluator(), shared);
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(2 * kLinksSecond)).GetTranslation(), 1, 2, 3);
  MoveToScene(node, other, mScene);
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(3 * kLinksSecond)).GetTranslation(), 7, 7, 7);
}

TEST_F(EvaluationScenesTest, NodesMadeAfterADestroyedOneAreEvaluatedFromTheirOwnLinks) {
  const ZnxTime at(kLinksSecond);
  ZnxNode* parent = NewNode("parent");
  SetVector(parent->LclTranslation, 10, 0, 0);
  for (int round = 0; round < 4; ++round) {
    // The allocator may hand the destroyed node's memory to the next one, whose record must
    // not be the old one's.
    ZnxNode* gone = NewNode("gone");
    SetVector(gone->LclTranslation, 7, 7, 7);
    ExpectXYZ(gone->EvaluateGlobalTransform(at).GetTranslation(), 7, 7, 7);
    gone->Destroy();
    ZnxNode* made = NewNode("made", parent);
    SetVector(made->LclTranslation, 1, 1, round);
    ExpectXYZ(made->EvaluateGlobalTransform(at).GetTranslation(), 11, 1, round);
  }
}

}  // namespace
