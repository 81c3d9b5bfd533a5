#include "sdk/scene/znx_evaluation_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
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

TEST_F(EvaluationCacheTest, RecordsOfALargeSceneStayApartAndAreFoundAgain) {
  // Past 4,096 records they come from page-aligned chunks of 8 MiB: enough nodes here to
  // begin a second such chunk.
  const int32_t kCount = 4096 + int32_t((size_t{8} << 20) / sizeof(ZnxNodeEvaluation)) + 64;
  // The cache keys records by address and never reads the node: stand-in addresses spare the
  // test tens of thousands of real nodes.
  ZnxArray<ZnxNode*> nodes;
  for (int32_t i = 0; i < kCount; ++i) {
    nodes.Add(reinterpret_cast<ZnxNode*>(uintptr_t{0x10000} + uintptr_t(i) * 64));
  }
  ZnxEvaluationCache cache;
  ZnxArray<ZnxNodeEvaluation*> records;
  for (int32_t i = 0; i < kCount; ++i) {
    ZnxNodeEvaluation* record = cache.GetNodeEvaluation(nodes[i]);
    // Every byte of the record written: a record placed over another would show below.
    record->mGlobalTransform.SetTranslationOnly(ZnxVector4(double(i), 0.0, 0.0, 1.0));
    record->mLocalScaling = ZnxVector4(0.0, 0.0, 0.0, double(i));
    records.Add(record);
  }
  for (int32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(cache.FindNodeEvaluation(nodes[i]), records[i]);
    ASSERT_EQ(records[i]->mGlobalTransform.GetTranslation()[0], double(i));
    ASSERT_EQ(records[i]->mLocalScaling[3], double(i));
  }
  cache.Reset();
  EXPECT_EQ(cache.FindNodeEvaluation(nodes[0]), nullptr);
}

TEST_F(EvaluationCacheTest, LocalBlocksAreMadeOnceAndStayWithTheirRecords) {
  // Enough blocks to begin a second large chunk of them, on records that have none until asked.
  const int32_t kCount = 4096 + int32_t((size_t{8} << 20) / sizeof(ZnxNodeLocals)) + 64;
  ZnxEvaluationCache cache;
  ZnxArray<ZnxNodeEvaluation*> records;
  for (int32_t i = 0; i < kCount; ++i) {
    ZnxNodeEvaluation* record =
        cache.GetNodeEvaluation(reinterpret_cast<ZnxNode*>(uintptr_t{0x10000} + uintptr_t(i) * 64));
    ASSERT_EQ(record->mLocals, nullptr);
    ZnxNodeLocals* locals = cache.AddNodeLocals(*record);
    ASSERT_EQ(record->mLocals, locals);
    ASSERT_EQ(cache.AddNodeLocals(*record), locals);
    if (i == 0) {
      EXPECT_EQ(locals->mTranslation, ZnxVector4(0.0, 0.0, 0.0, 0.0));
      EXPECT_EQ(locals->mRotation, ZnxVector4(0.0, 0.0, 0.0, 0.0));
      EXPECT_TRUE(locals->mTransform.IsIdentity(0.0));
    }
    // Both ends of the block written: a block placed over another would show below.
    locals->mTranslation = ZnxVector4(double(i), 0.0, 0.0, 0.0);
    locals->mTransform.SetTranslationOnly(ZnxVector4(0.0, double(i), 0.0, 1.0));
    records.Add(record);
  }
  cache.SetTime(ZnxTime(3));
  for (int32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(records[i]->mLocals->mTranslation[0], double(i));
    ASSERT_EQ(records[i]->mLocals->mTransform.GetTranslation()[1], double(i));
  }
  cache.Reset();
  EXPECT_EQ(cache.GetNodeEvaluation(reinterpret_cast<ZnxNode*>(uintptr_t{0x10000}))->mLocals,
            nullptr);
}

}  // namespace
