/*
 * Exercises ZnxProperty's animation members as answered by the installed lookup. It covers finding
 * and making curve nodes and curves in the applying layer, how the current stack picks that layer,
 * and the refusal of properties that are not animatable or have no scene. It also covers the
 * manager's single default evaluator. Each test starts from a scene holding one stack with one
 * layer and an object with an animatable number property and a non-animatable string property.
 */
#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

class PropertyAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // No stack is made current here, so lookups that name no stack fall back to the scene's first
    // stack, which is this one.
    mStack = ZnxAnimStack::Create(mScene, "take");
    mLayer = MakeLayer(mStack, "base");
    mObject = ZnxObject::Create(mScene, "object");
    mLevel = ZnxProperty::Create(mObject, ZnxNumberDT, "Level");
    mLevel.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    mNote = ZnxProperty::Create(mObject, ZnxWqStringDT, "Note");
  }
  void TearDown() override { mManager->Destroy(); }

  // Layers belong to their stack and, like every scene object, to the scene.
  ZnxAnimLayer* MakeLayer(ZnxAnimStack* stack, const char* name) {
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, name);
    mScene->GetRootProperty().ConnectSource(layer);
    return layer;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxObject* mObject = nullptr;
  ZnxProperty mLevel;
  ZnxProperty mNote;
};

}  // namespace

TEST_F(PropertyAnimation, CurveNodesAreFoundAndMadeInTheApplyingLayer) {
  EXPECT_EQ(mLevel.GetCurveNode(false), nullptr);
  // The object count is taken first, so the next check proves that asking for a node on a
  // non-animatable property creates no object.
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_EQ(mNote.GetCurveNode(true), nullptr);  // not Animatable: nothing is made
  EXPECT_EQ(mManager->GetObjectCount(), objects);

  ZnxAnimCurveNode* node = mLevel.GetCurveNode(true);
  ASSERT_NE(node, nullptr);
  // Making a node also sets the property's Animated flag.
  EXPECT_TRUE(mLevel.HasFlag(ZnxPropertyFlags::eAnimated));
  EXPECT_TRUE(mLayer->IsMember(node));
  EXPECT_EQ(node->GetScene(), mScene);
  EXPECT_EQ(mLevel.GetCurveNode(true), node);  // found, not made again
  EXPECT_EQ(mLevel.GetCurveNodeInLayer(mLayer), node);
  EXPECT_EQ(mLevel.GetCurveNodeForStack(nullptr), node);
  // A node whose curves hold no keys does not count as animated.
  EXPECT_FALSE(mLevel.IsAnimated());  // a node without keyed curves

  // Another stack's layer holds a node of its own.
  ZnxAnimStack* other = ZnxAnimStack::Create(mScene, "other");
  ZnxAnimLayer* otherLayer = MakeLayer(other, "layer");
  // Without create, a stack whose layer holds no node yields null rather than the current stack's
  // node.
  EXPECT_EQ(mLevel.GetCurveNodeForStack(other), nullptr);
  ZnxAnimCurveNode* second = mLevel.GetCurveNodeForStack(other, true);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, node);
  EXPECT_TRUE(otherLayer->IsMember(second));
  // The lookup through the current stack still returns the first node, since each stack's layer
  // keeps its own.
  EXPECT_EQ(mLevel.GetCurveNode(false), node);

  // A destroyed node is never handed out again.
  node->Destroy();
  // After Destroy the node is no longer reported, so a stale pointer is never returned.
  EXPECT_EQ(mLevel.GetCurveNode(false), nullptr);
}

TEST_F(PropertyAnimation, NoSceneStackOrLayerMeansNoNode) {
  ZnxObject* loose = ZnxObject::Create(mManager, "loose");
  ZnxProperty level = ZnxProperty::Create(loose, ZnxNumberDT, "Level");
  level.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  // The loose object has no scene, so there is no applying layer. Naming a scene layer explicitly,
  // as below, still works.
  EXPECT_EQ(level.GetCurveNode(true), nullptr);
  // A layer in a scene makes nodes for any animatable property it is given.
  EXPECT_NE(level.GetCurveNodeInLayer(mLayer, true), nullptr);
  ZnxAnimLayer* homeless = ZnxAnimLayer::Create(mManager, "homeless");
  // This layer was created on the manager, outside any scene, and gets no node.
  EXPECT_EQ(mLevel.GetCurveNodeInLayer(homeless, true), nullptr);
  EXPECT_EQ(level.CreateCurveNode(nullptr), nullptr);
  // A default-constructed property is not valid and yields null.
  EXPECT_EQ(ZnxProperty().GetCurveNode(true), nullptr);

  // With the only stack destroyed there is no layer to apply, even when create is set.
  mStack->Destroy();
  EXPECT_EQ(mLevel.GetCurveNode(true), nullptr);
}

TEST_F(PropertyAnimation, CurvesAreFoundAndMadeOnTheChannels) {
  EXPECT_EQ(mLevel.GetCurve(mLayer, false), nullptr);
  ZnxAnimCurve* curve = mLevel.GetCurve(mLayer, true);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(mLevel.GetCurve(mLayer, true), curve);
  ZnxAnimCurveNode* node = mLevel.GetCurveNodeInLayer(mLayer);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetCurve(0), curve);
  // An empty channel name resolves to the channel holding the curve made above.
  EXPECT_EQ(mLevel.GetCurveInLayer(mLayer, "Level", "", false), curve);
  EXPECT_EQ(mLevel.GetCurveInLayer(mLayer, "Level", "Y", true), nullptr);  // no such channel
  // An empty property name and a null layer are both refused before any lookup.
  EXPECT_EQ(mLevel.GetCurveInLayer(mLayer, "", nullptr, true), nullptr);
  EXPECT_EQ(mLevel.GetCurveInLayer(nullptr, "Level", nullptr, true), nullptr);
  EXPECT_EQ(mNote.GetCurve(mLayer, true), nullptr);  // not Animatable

  ZnxProperty move = ZnxProperty::Create(mObject, ZnxLclTranslationDT, "Lcl Translation");
  move.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  // Asking for the Y curve makes the node (named T) and that one curve; the X channel stays
  // without a curve.
  ZnxAnimCurve* y = move.GetCurveInLayer(mLayer, "Lcl Translation", "Y", true);
  ASSERT_NE(y, nullptr);
  ZnxAnimCurveNode* t = move.GetCurveNodeInLayer(mLayer);
  EXPECT_STREQ(t->GetName(), "T");
  EXPECT_EQ(t->GetCurve(1), y);
  EXPECT_EQ(t->GetCurve(0), nullptr);
}

TEST_F(PropertyAnimation, TheCurrentStackDecidesTheApplyingLayer) {
  ZnxAnimStack* other = ZnxAnimStack::Create(mScene, "other");
  ZnxAnimLayer* otherLayer = MakeLayer(other, "layer");
  // With the other stack current, GetCurveNode(true) creates the node in that stack's layer.
  mScene->SetCurrentAnimationStack(other);
  ZnxAnimCurveNode* node = mLevel.GetCurveNode(true);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(otherLayer->IsMember(node));
  EXPECT_FALSE(mLayer->IsMember(node));
  // A null stack here means the scene's first stack, whose layer has no node.
  EXPECT_EQ(mLevel.GetCurveNodeForStack(nullptr), nullptr);  // the first stack's layer
}

TEST_F(PropertyAnimation, TheManagerKeepsOneDefaultEvaluator) {
  // A separate manager is used, so its default evaluator starts out absent.
  ZnxManager* manager = ZnxManager::Create();
  // FindDefaultEvaluator only looks. GetDefaultEvaluator makes the evaluator when none exists and
  // returns the same one afterwards.
  EXPECT_EQ(manager->FindDefaultEvaluator(), nullptr);
  ZnxAnimEvaluator* evaluator = manager->GetDefaultEvaluator();
  ASSERT_NE(evaluator, nullptr);
  EXPECT_EQ(manager->GetDefaultEvaluator(), evaluator);
  EXPECT_STREQ(evaluator->GetName(), "ZnxSdkDefaultEvaluator");
  EXPECT_TRUE(evaluator->GetObjectFlag(ZnxObject::eSystem));
  EXPECT_EQ(evaluator->GetClassId(), ZnxAnimEvalClassic::ClassId);
  // The evaluator carries the eSystem flag and survives DestroyNonSystemObjects.
  manager->DestroyNonSystemObjects();
  EXPECT_EQ(manager->FindDefaultEvaluator(), evaluator);
  // Destroying it by hand is noticed: the next request makes a new one.
  evaluator->Destroy();
  EXPECT_EQ(manager->FindDefaultEvaluator(), nullptr);
  EXPECT_NE(manager->GetDefaultEvaluator(), nullptr);
  // Destroyed by hand, since TearDown destroys only the fixture's manager.
  manager->Destroy();
}
