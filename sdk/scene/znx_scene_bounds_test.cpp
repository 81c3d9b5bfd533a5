/*
 * Checks the scene's box computation on a fresh manager and scene per test, with nodes under the
 * root that each carry a two-point mesh. The cases cover merging boxes, the selection filter,
 * hidden nodes, and what the outputs hold when the call answers false.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class SceneBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // A member node whose mesh spans the two corners.
  ZnxNode* Boxed(const char* name, const ZnxVector4& low, const ZnxVector4& high) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    mScene->GetRootNode()->AddChild(node);
    ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), name);
    // Two control points are enough, since the mesh's box is spanned by the two corners.
    mesh->InitControlPoints(2);
    mesh->SetControlPointAt(low, 0);
    mesh->SetControlPointAt(high, 1);
    node->AddNodeAttribute(mesh);
    return node;
  }
  static void ExpectXYZ(const ZnxVector4& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(SceneBoundsTest, VisibleNodesAreBoxedTogether) {
  ZnxNode* near = Boxed("near", ZnxVector4(1, 2, 3, 1), ZnxVector4(3, 4, 5, 1));
  ZnxVector4 min, max, center;
  ASSERT_TRUE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center));
  ExpectXYZ(min, 1, 2, 3);
  ExpectXYZ(max, 3, 4, 5);
  ExpectXYZ(center, 2, 3, 4);

  // The far box lowers min to (-10, 0, 0) while max keeps the near node's corner.
  ZnxNode* far = Boxed("far", ZnxVector4(-10, 0, 0, 1), ZnxVector4(-9, 1, 1, 1));
  ASSERT_TRUE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center));
  ExpectXYZ(min, -10, 0, 0);
  ExpectXYZ(max, 3, 4, 5);

  // Selected only: the far node alone.
  far->SetSelected(true);
  // Only far is selected, so max is far's own corner, not near's.
  ASSERT_TRUE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center, true));
  ExpectXYZ(max, -9, 1, 1);
  // A hidden node does not count, selected or not.
  far->Show.Set(false);
  ZnxVector4 untouched(7, 7, 7, 7);
  min = max = center = untouched;
  // With far hidden no shown node is selected, so the call returns before writing and center keeps
  // its sevens.
  EXPECT_FALSE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center, true));
  EXPECT_EQ(center, untouched);
  // Without the selection filter the near node still counts.
  ASSERT_TRUE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center));
  ExpectXYZ(min, 1, 2, 3);
  (void)near;
}

TEST_F(SceneBoundsTest, NoVisibleNodeOrNoBox) {
  ZnxVector4 min(7, 7, 7, 7), max(7, 7, 7, 7), center(7, 7, 7, 7);
  // The root node is visible but has no geometry: the extremes stay as they start.
  EXPECT_FALSE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center));
  // The root is shown, so the outputs were reset, but it has no box and positions are off, so it
  // adds nothing.
  EXPECT_EQ(min, ZnxVector4(DBL_MAX, DBL_MAX, DBL_MAX, 0));
  EXPECT_EQ(max, ZnxVector4(-DBL_MAX, -DBL_MAX, -DBL_MAX, 0));
  EXPECT_EQ(center, ZnxVector4(0, 0, 0, 0));
  // Every node hidden: nothing is written.
  mScene->GetRootNode()->Show.Set(false);
  ZnxVector4 kept(7, 7, 7, 7);
  min = max = center = kept;
  // The hidden root was the only node, so the shown list is empty and the early return keeps every
  // output.
  EXPECT_FALSE(mScene->ComputeBoundingBoxMinMaxCenter(min, max, center));
  EXPECT_EQ(min, kept);
  EXPECT_EQ(max, kept);
}

}  // namespace
