/*
 * Tests the name clash checker on small hierarchies built on a fresh manager per test. The cases
 * cover duplicate detection without a reference scene, clashes against a reference scene,
 * switched-off kinds, and generic-node name queries.
 */
#include "sdk/foundation/znx_name_clash_checker.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class NameClashTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Builds a parent with one child per name, in the given order. With a container the nodes are
  // created in it (a scene here), otherwise in the test's manager.
  ZnxNode* Tree(const char* parentName, std::initializer_list<const char*> children, ZnxObject* container = nullptr) {
    ZnxNode* parent = container ? ZnxNode::Create(container, parentName) : ZnxNode::Create(mManager, parentName);
    for (const char* name : children) {
      ZnxNode* child = container ? ZnxNode::Create(container, name) : ZnxNode::Create(mManager, name);
      parent->AddChild(child);
    }
    return parent;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(NameClashTest, OnlyTheLaterNodeOfAPairClashes) {
  // The visits run P, A, B, A. Only the second A finds a seen namesake, so it is the single
  // accepted node and the single clash, and four nodes are seen.
  ZnxNode* root = Tree("P", {"A", "B", "A"});
  ZnxNameClashChecker checker;
  const ZnxArray<ZnxNode*>& accepted = checker.Run(root);
  ASSERT_EQ(accepted.GetCount(), 1);
  EXPECT_EQ(accepted[0], root->GetChild(2));
  ASSERT_EQ(checker.GetNodeClashes().GetCount(), 1);
  EXPECT_EQ(checker.GetNodeClashes()[0], root->GetChild(2));
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 4);
  EXPECT_EQ(checker.GetStartNode(), root);
  EXPECT_EQ(checker.GetMaterialClashes().GetCount(), 0);

  // A second run sees the same objects again: they are not added twice, and clash with
  // nothing but themselves.
  checker.Run(root);
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 4);
  checker.Reset();
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 0);
  EXPECT_EQ(checker.GetAcceptedNodes().GetCount(), 0);
}

TEST_F(NameClashTest, ReferenceSceneNamesClashWithNewNodes) {
  ZnxScene* reference = ZnxScene::Create(mManager, "reference");
  ASSERT_NE(reference->GetRootNode(), nullptr);
  // The reference holds A two levels below its root, which the recursive child search still finds.
  reference->GetRootNode()->AddChild(Tree("group", {"A"}, reference));
  ZnxNode* incoming = Tree("X", {"A", "C"});
  ZnxNameClashChecker checker(reference);
  checker.Run(incoming);
  ASSERT_EQ(checker.GetNodeClashes().GetCount(), 1);
  // X and C have no namesake in the reference, so only the incoming A clashes.
  EXPECT_EQ(checker.GetNodeClashes()[0], incoming->GetChild(0));
}

TEST_F(NameClashTest, SwitchedOffKindsOnlyCollect) {
  ZnxNode* root = Tree("P", {"A", "A"});
  ZnxNameClashChecker checker;
  EXPECT_TRUE(checker.GetCheck(ZnxNameClashChecker::eNodes));
  EXPECT_FALSE(checker.GetCheck(ZnxNameClashChecker::eMaterials));
  EXPECT_FALSE(checker.GetCheck(7));
  checker.SetCheck(ZnxNameClashChecker::eNodes, false);
  // With the node check off no node is accepted, and each of the three visits per run appends to
  // the seen list, giving six after two runs.
  EXPECT_EQ(checker.Run(root).GetCount(), 0);
  checker.Run(root);
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 6);  // no duplicate test while off
  EXPECT_EQ(checker.GetNodeClashes().GetCount(), 0);
}

TEST_F(NameClashTest, GenericNodeNames) {
  ZnxNameClashChecker checker;
  // A null name is refused before any lookup.
  EXPECT_FALSE(checker.CheckGenericNodeName(nullptr));
  EXPECT_FALSE(checker.CheckGenericNodeName("anything"));
  checker.SetCheck(ZnxNameClashChecker::eGenericNodes, false);
  EXPECT_FALSE(checker.CheckGenericNodeName("anything"));
  EXPECT_EQ(checker.GetGenericNodeClashes().GetCount(), 0);
}

}  // namespace
