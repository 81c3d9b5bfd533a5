#include "sdk/scene/znx_evaluation_cache.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"


namespace {



class EvaluationCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mNode = ZnxNode::Create(mManager, "node");
    mProperty = mNode->FindProperty("Lcl Translation");
    mLayer = ZnxAnimLayer::Create(mManager, "layer");
    mOtherLayer = ZnxAnimLayer::Create(mManager, "other layer");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxObject* CurveNodeIn(ZnxCollection* layer) {
    ZnxObject* curveNode = ZnxAnimCurveNode::Create(mManager, "curve");
    layer->GetRootProperty().ConnectSource(curveNode);
    mProperty.ConnectSource(curveNode);
    return curveNode;
  }

  ZnxManager* mManager = nullptr;
  ZnxNode* mNode = nullptr;
  ZnxProperty mProperty;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxAnimLayer* mOtherLayer = nullptr;
};

TEST_F(EvaluationCacheTest, RecordsSurviveTimeChangesButNotTheirValidity) {
  ZnxEvaluationCache cache;
  EXPECT_EQ(cache.GetTime().Get(), 9223372036854775807LL);
  ZnxNodeEvaluation* node = cache.GetNodeEvaluation(mNode);
  EXPECT_FALSE(node->mValid);
  EXPECT_EQ(node->mTransformData, &mNode->GetTransformData());
  ZnxPropertyEvaluation* property = cache.GetPropertyEvaluation(mProperty);
  EXPECT_NE(property->GetValue(), nullptr);
  node->mValid = true;
  property->mValid = true;

  cache.SetTime(ZnxTime(ZnxTime::kOneSecond));
  EXPECT_EQ(cache.GetTime().Get(), ZnxTime::kOneSecond);
  EXPECT_EQ(cache.GetNodeEvaluation(mNode), node);
  EXPECT_EQ(cache.GetPropertyEvaluation(mProperty), property);
  EXPECT_FALSE(node->mValid);
  EXPECT_FALSE(property->mValid);

  cache.Reset();
  EXPECT_EQ(cache.GetTime().Get(), ZnxEvaluationCache::kNoTime);
  EXPECT_FALSE(cache.GetNodeEvaluation(mNode)->mValid);
  // An invalid property gets a record without a value buffer.
  EXPECT_EQ(cache.GetPropertyEvaluation(ZnxProperty())->GetValue(), nullptr);
}

TEST_F(EvaluationCacheTest, CurveNodesAreFoundPerLayerAndForgottenOnInvalidation) {
  ZnxEvaluationCache cache;
  EXPECT_EQ(cache.GetCurveNode(mProperty, mLayer), nullptr);  // a miss is not stored
  ZnxObject* first = CurveNodeIn(mLayer);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mLayer), first);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mOtherLayer), nullptr);
  ZnxObject* other = CurveNodeIn(mOtherLayer);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mOtherLayer), other);

  // The lookup is remembered: a change of connections goes unseen until invalidation.
  mProperty.DisconnectSource(first);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mLayer), first);
  cache.SetTime(ZnxTime(5));
  EXPECT_EQ(cache.GetCurveNode(mProperty, mLayer), first);
  cache.InvalidateProperty(mProperty);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mLayer), nullptr);
  EXPECT_EQ(cache.GetCurveNode(mProperty, mOtherLayer), other);
}

TEST(EvaluationDestinationTest, FindsWhatTheFilteredLookupsFind) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxNode* parent = ZnxNode::Create(scene, "parent");
  ZnxNode* child = ZnxNode::Create(scene, "child");
  // A link from the child to a property of another node comes first and is no parent link.
  ZnxNode* aim = ZnxNode::Create(scene, "aim");
  ASSERT_TRUE(aim->LclTranslation.ConnectSource(child));
  scene->GetRootNode()->AddChild(parent);
  parent->AddChild(child);
  ZnxNode* loose = ZnxNode::Create(manager, "loose");
  for (ZnxNode* node : {parent, child, aim, loose}) {
    SCOPED_TRACE(node->GetName());
    EXPECT_EQ(ZnxFirstDestinationOfClass(node, ZnxNode::ClassId), node->GetParent());
    EXPECT_EQ(ZnxFirstDestinationOfClass(node, ZnxScene::ClassId), node->GetScene());
  }
  EXPECT_EQ(ZnxFirstDestinationOfClass(child, ZnxNode::ClassId), parent);
  EXPECT_EQ(ZnxFirstDestinationOfClass(child, ZnxScene::ClassId), scene);
  EXPECT_EQ(ZnxFirstDestinationOfClass(loose, ZnxScene::ClassId), nullptr);
  EXPECT_EQ(ZnxFirstDestinationOfClass(nullptr, ZnxScene::ClassId), nullptr);
  manager->Destroy();
}

}  // namespace
