#include "sdk/scene/znx_scene_graph_check.h"
#include "sdk/scene/znx_scene_graph_cycles.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class SceneGraphCyclesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // A node of the scene, linked below the parent the way a file's connection links it.
  ZnxNode* Node(const char* name, ZnxNode* parent) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    mScene->GetRootProperty().ConnectSource(node);
    if (parent) parent->GetRootProperty().ConnectSource(node);
    return node;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

TEST_F(SceneGraphCyclesTest, TreesHoldNoCycle) {
  EXPECT_FALSE(ZnxSceneGraphCheck(nullptr, nullptr).HasCycles());
  ZnxNode* a = Node("a", mScene->GetRootNode());
  ZnxNode* b = Node("b", a);
  Node("c", a);
  Node("d", b);
  // A node reached twice through two parents is shared, not a loop.
  a->GetRootProperty().ConnectSource(Node("shared", b));
  ZnxStatus status;
  EXPECT_FALSE(ZnxSceneGraphCheck(mScene, &status).HasCycles());
  EXPECT_FALSE(status.Error());
  EXPECT_EQ(BreakSceneGraphCycles(mScene), 0);
}

TEST_F(SceneGraphCyclesTest, LoopsAreFoundAndCut) {
  ZnxNode* a = Node("a", mScene->GetRootNode());
  ZnxNode* b = Node("b", a);
  ZnxNode* c = Node("c", b);
  c->GetRootProperty().ConnectSource(a);  // a below its own grandchild
  ZnxNode* self = Node("self", nullptr);
  ZnxNode* other = Node("other", self);
  other->GetRootProperty().ConnectSource(self);  // a loop outside the root's tree
  ZnxStatus status;
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, &status).HasCycles());
  EXPECT_EQ(status.GetCode(), ZnxStatus::MalformedScene);
  EXPECT_STREQ(status.GetErrorString(), "Cycle(s) detected in the scene graph");
  EXPECT_EQ(BreakSceneGraphCycles(mScene), 2);
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).Validate());
  // The links into the loops stay; only the ones that closed them went.
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(c->GetParent(), b);
  EXPECT_EQ(c->GetChildCount(), 0);
}
