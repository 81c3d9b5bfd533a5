// Walks over a node hierarchy that loops, as a failed or hostile read can leave one: each must
// end, once through every node, without recursing.
#include <gtest/gtest.h>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_renaming_strategy.h"

namespace {

class LoopingHierarchyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // a below the root, b below a, and a below b again: each is the other's parent; c is its
    // own parent.
    mA = Node("ns:a", mScene->GetRootNode());
    mB = Node("ns:b", mA);
    mB->GetRootProperty().ConnectSource(mA);
    mC = Node("c", mB);
    mC->GetRootProperty().ConnectSource(mC);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxNode* Node(const char* name, ZnxNode* parent) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    mScene->GetRootProperty().ConnectSource(node);
    parent->GetRootProperty().ConnectSource(node);
    return node;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mA = nullptr;
  ZnxNode* mB = nullptr;
  ZnxNode* mC = nullptr;
};

}  // namespace

TEST_F(LoopingHierarchyTest, BadPolygonRemovalVisitsEachNodeOnce) {
  // A mesh with a two-corner polygon on the looping node.
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  mesh->InitControlPoints(3);
  mesh->BeginPolygon();
  mesh->AddPolygon(0);
  mesh->AddPolygon(1);
  mesh->EndPolygon();
  mB->SetNodeAttribute(mesh);
  ZnxGeometryConverter converter(mManager);
  ZnxArray<ZnxNode*> changed;
  converter.RemoveBadPolygonsFromMeshes(mScene, &changed);
  ASSERT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(changed[0], mB);
}

TEST_F(LoopingHierarchyTest, PivotConversionAndNameSpaceWalksEnd) {
  mB->SetRotationPivot(ZnxNode::eSourcePivot, ZnxVector4(1, 2, 3, 0));
  mA->ResetPivotSetAndConvertAnimation(30.0, false, false, true);
  EXPECT_EQ(mB->GetRotationOffset(ZnxNode::eSourcePivot), ZnxVector4(1, 2, 3, 0));
  ZnxRenamingStrategy strategy(ZnxRenamingStrategy::eEncode);
  strategy.ResolveNameSpaceClashes(mA, true);
  EXPECT_TRUE(strategy.ReplaceNameSpacePiece(mA, "ns", "other"));
  EXPECT_STREQ(mB->GetName(), "other:b");
}
