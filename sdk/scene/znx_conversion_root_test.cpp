/*
 * Tests the collector's modes and exclusions, the between-vectors quaternion, and the round trip
 * of adding and removing the correction node. Each test gets a fresh manager and a scene in it.
 * The Child helper creates a node on that scene and attaches it under the given parent, so nodes
 * built with it sit in the scene, unlike nodes created on the manager alone.
 */
#include "sdk/scene/znx_conversion_root.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

class ConversionRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }
  // Nodes are created on the scene so that AddNode and InheritsParentScaling find a scene for
  // them.
  ZnxNode* Child(ZnxNode* parent, const char* name) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    parent->AddChild(node);
    return node;
  }
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

TEST_F(ConversionRootTest, CollectorModesAndExclusions) {
  ZnxNode* root = mScene->GetRootNode();
  ZnxNode* a = Child(root, "A");
  ZnxNode* b = Child(a, "B");
  ZnxNode* c = Child(b, "C");
  ZnxNode* lamp = Child(root, "lamp");
  // The light attribute makes lamp, and with it "under the lamp", excluded whenever eLight is in
  // the list.
  lamp->SetNodeAttribute(ZnxLight::Create(mManager, "light"));
  Child(lamp, "under the lamp");
  ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
  stack->AddMember(layer);
  // Passing true creates a translation curve node for A in the layer of stack "take", so A has
  // exactly one curve node to collect.
  a->LclTranslation.GetCurveNodeInLayer(layer, true);

  ZnxArray<int32_t> lights;
  lights.Add(ZnxNodeAttribute::eLight);
  ZnxConversionCollector direct;
  // Mode 0 with lights excluded keeps A only: lamp is excluded, and B and C are not direct
  // children.
  direct.CollectFromScene(mScene, 0, lights);
  ASSERT_EQ(direct.mNodes.GetCount(), 1);
  EXPECT_EQ(direct.mNodes[0], a);
  EXPECT_EQ(direct.mTranslationCurveNodes.GetCount(), 1);
  EXPECT_EQ(direct.mRotationCurveNodes.GetCount(), 0);

  ZnxConversionCollector all;
  // Mode 1 with no exclusions keeps all five nodes: A, B, C, lamp and "under the lamp".
  all.CollectFromScene(mScene, 1, ZnxArray<int32_t>());
  EXPECT_EQ(all.mNodes.GetCount(), 5);

  // Mode 2: B and C only when they do not inherit their parent's scaling; A never.
  for (int32_t inherit : {1, 2}) {
    SCOPED_TRACE(inherit);
    // All three nodes get the same inheritance, so in mode 2 either both B and C qualify or
    // neither does.
    for (ZnxNode* node : {a, b, c}) node->InheritType.Set<int32_t>(inherit);
    ZnxConversionCollector rrs;
    rrs.CollectFromRoot(root, 2, lights);
    EXPECT_EQ(rrs.mNodes.GetCount(), inherit == 2 ? 2 : 0);
    if (inherit == 2) {
      // The preorder walk reaches B before C.
      EXPECT_EQ(rrs.mNodes[0], b);
    }
  }

  // A node outside any scene is collected without curve nodes.
  ZnxNode* loose = ZnxNode::Create(mManager, "loose");
  ZnxNode* inner = ZnxNode::Create(mManager, "inner");
  loose->AddChild(inner);
  ZnxConversionCollector outside;
  outside.CollectFromRoot(loose, 0, lights);
  EXPECT_EQ(outside.mNodes.GetCount(), 1);
  EXPECT_EQ(outside.mTranslationCurveNodes.GetCount(), 0);
  // inner has no scene, so InheritsParentScaling is false whatever its inheritance.
  EXPECT_FALSE(ZnxConversionCollector::InheritsParentScaling(inner));
}

TEST_F(ConversionRootTest, QuaternionBetweenDirections) {
  ZnxQuaternion q;
  QuaternionBetweenVectors(q, ZnxVector4(1, 0, 0, 0), ZnxVector4(0, 1, 0, 0));
  // Cross product (0,0,1), dot 0 and length product 1 give w = 0 + 1.
  EXPECT_EQ(q, ZnxQuaternion(0, 0, 1, 1));
  QuaternionBetweenVectors(q, ZnxVector4(1, 0, 0, 0), ZnxVector4(-2, 0, 0, 0));
  // The opposite direction with length 2 gives cross product 0 and w = -2 + 1·2 = 0.
  EXPECT_EQ(q, ZnxQuaternion(0, 0, 0, 0));
}

TEST_F(ConversionRootTest, RemovingTheCorrectionKeepsEveryGlobalTransform) {
  ZnxNode* root = mScene->GetRootNode();
  ZnxNode* a = Child(root, "A");
  ZnxNode* b = Child(a, "B");
  a->LclTranslation.Set(ZnxVector3{1, 2, 3});
  a->LclRotation.Set(ZnxVector3{10, 20, 30});
  b->LclTranslation.Set(ZnxVector3{0, 4, 0});
  const ZnxAxisSystem zUp(3, -2, 0);
  // A correction node is expected, so zUp with metres must differ from the new scene's settings.
  ASSERT_TRUE(ConvertSceneWithRootNode(mScene, zUp, ZnxSystemUnit::m));
  ASSERT_EQ(root->GetChildCount(), 1);
  ZnxNode* correction = root->GetChild(0);
  EXPECT_STREQ(correction->GetName(), "Znx_Root");
  EXPECT_EQ(a->GetParent(), correction);
  // These globals are recorded with the correction node in place, as the reference for the removal
  // check.
  const ZnxAffineMatrix globalA = a->EvaluateGlobalTransform();
  const ZnxAffineMatrix globalB = b->EvaluateGlobalTransform();

  ASSERT_TRUE(RemoveConversionRootNodes(mScene));
  ASSERT_EQ(root->GetChildCount(), 1);
  EXPECT_EQ(root->GetChild(0), a);
  EXPECT_EQ(a->EvaluateGlobalTransform().Compare(globalA, 1e-6), 0);
  EXPECT_EQ(b->EvaluateGlobalTransform().Compare(globalB, 1e-6), 0);

  // With the scene's own system and unit nothing but the removal happens.
  ASSERT_TRUE(ConvertSceneWithRootNode(mScene, zUp, ZnxSystemUnit::m));
  EXPECT_EQ(root->GetChild(0), a);
  // A null scene is refused.
  EXPECT_FALSE(RemoveConversionRootNodes(nullptr));
}

TEST_F(ConversionRootTest, OnlyTheCorrectionNodeIsTakenOut) {
  ZnxNode* root = mScene->GetRootNode();
  // The name contains "Znx_Root" but is not exactly that, so this node is not a correction node.
  ZnxNode* mine = Child(root, "My_Znx_Root_Rig");
  ZnxNode* withLight = Child(root, "Znx_Root");
  // The exact name combined with an attribute still does not count as a correction node.
  withLight->SetNodeAttribute(ZnxLight::Create(mManager, "light"));
  Child(mine, "kept below");
  ASSERT_TRUE(RemoveConversionRootNodes(mScene));
  // Neither node is removed, and nothing is moved out of mine.
  EXPECT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(mine->GetChildCount(), 1);
}
