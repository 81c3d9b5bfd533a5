/*
 * Tests the cycle check on a scene whose root has children a and b, with Link connecting children
 * directly so that loops can be built.
 */
#include "sdk/scene/znx_scene_graph_check.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class SceneGraphCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mA = Node("a");
    mB = Node("b");
    mScene->GetRootNode()->AddChild(mA);
    mScene->GetRootNode()->AddChild(mB);
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxNode* Node(const char* name) { return ZnxNode::Create(static_cast<ZnxObject*>(mScene), name); }
  // A child link made the way a file makes it, without the parenting checks.
  static void Link(ZnxNode* parent, ZnxNode* child) { parent->GetRootProperty().ConnectSource(child); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mA = nullptr;
  ZnxNode* mB = nullptr;
};

TEST_F(SceneGraphCheckTest, ATreeAndASharedChildPass) {
  ZnxNode* shared = Node("shared");
  Link(mA, shared);
  Link(mB, shared);
  Link(shared, Node("leaf"));
  ZnxStatus status;
  // shared is reached through both a and b; the second visit finds it finished rather than on the
  // path, so no loop is reported.
  ZnxSceneGraphCheck check(mScene, &status);
  EXPECT_TRUE(check.Validate());
  EXPECT_FALSE(check.HasCycles());
  EXPECT_FALSE(status.Error());
}

TEST_F(SceneGraphCheckTest, ALoopIsReportedWithOrWithoutAStatus) {
  ZnxNode* deep = Node("deep");
  // Below the root: the root node itself is never anybody's child.
  Link(mB, deep);
  // b and deep are now each other's child, a loop below the root.
  Link(deep, mB);
  ZnxStatus status;
  EXPECT_FALSE(ZnxSceneGraphCheck(mScene, &status).Validate());
  EXPECT_EQ(status.GetCode(), ZnxStatus::MalformedScene);
  EXPECT_STREQ(status.GetErrorString(), "Cycle(s) detected in the scene graph");
  // Without a status the check still answers.
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).HasCycles());
  // A node that is its own child.
  Link(mA, mA);
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).HasCycles());
}

TEST_F(SceneGraphCheckTest, NoSceneOrAChainTooDeepForRecursionIsHandled) {
  EXPECT_FALSE(ZnxSceneGraphCheck(nullptr, nullptr).HasCycles());
  ZnxNode* last = mA;
  // A 1500-node chain below a, walked by the check's own stack rather than by recursion.
  for (int32_t i = 0; i < 1500; ++i) {
    ZnxNode* next = Node("");
    Link(last, next);
    last = next;
  }
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).Validate());
  // Linking the end back to a closes a loop through all 1501 nodes.
  Link(last, mA);
  EXPECT_FALSE(ZnxSceneGraphCheck(mScene, nullptr).Validate());
}

}  // namespace
