/*
 * Tests selection sets and selection nodes on a fixture that holds one set with two members. The
 * first member is a node selected whole. The second is a selection node that selects vertices 1,
 * 5, 9 and polygon 4 of a second node. The tests cover a fresh node's state and the sorting of
 * members into nodes and direct objects. They also read component selections by node or by
 * selected object, and check that another set's node does not answer. The last test checks that a
 * node leaves its set whenever it loses its object.
 */
#include "sdk/scene/znx_selection_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_selection_node.h"

namespace {

class SelectionSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSet = ZnxSelectionSet::Create(mManager, "set");
    mWhole = ZnxNode::Create(mManager, "whole");
    mPartly = ZnxNode::Create(mManager, "partly");
    mSelection = ZnxSelectionNode::Create(mManager, "selection");
    mSelection->SetSelectionObject(mPartly);
    for (int32_t v : {1, 5, 9}) mSelection->mVertexIndexArray.Add(v);
    mSelection->mPolygonIndexArray.Add(4);
    // mWhole is added first, so it is member 0 and mSelection is member 1.
    mSet->AddMember(mWhole);
    mSet->AddMember(mSelection);
  }
  void TearDown() override { mManager->Destroy(); }

  static std::vector<int32_t> Values(const ZnxArray<int32_t>& array) {
    return std::vector<int32_t>(array.begin(), array.end());
  }

  ZnxManager* mManager = nullptr;
  ZnxSelectionSet* mSet = nullptr;
  ZnxNode* mWhole = nullptr;
  ZnxNode* mPartly = nullptr;
  ZnxSelectionNode* mSelection = nullptr;
};

TEST_F(SelectionSetTest, NewSelectionNode) {
  ZnxSelectionNode* node = ZnxSelectionNode::Create(mManager, "node");
  EXPECT_FALSE(node->IsValid());
  EXPECT_EQ(node->GetSelectionObject(), nullptr);
  EXPECT_FALSE(node->mIsTheNodeInSet);
  EXPECT_EQ(node->mVertexIndexArray.GetCount(), 0);
  ASSERT_EQ(node->mSubTypeSelectedIndexSet.GetCount(), 3);
  EXPECT_EQ(node->mSubTypeSelectedIndexSet[ZnxSelectionNode::eEdge], &node->mEdgeIndexArray);
  // The set's annotation property starts as an empty string.
  EXPECT_STREQ(mSet->SelectionSetAnnotation.Get<ZnxString>().Buffer(), "");
  EXPECT_STREQ(mSet->GetClassNamePrefix(), "SelectionSet::");
}

TEST_F(SelectionSetTest, MembersSortIntoNodesAndDirectObjects) {
  ZnxArray<ZnxSelectionNode*> nodes;
  ZnxArray<ZnxObject*> direct;
  ZnxNode* earlier = ZnxNode::Create(mManager, "earlier");
  direct.Add(earlier);
  // direct already holds earlier, so mWhole is appended after it and does not replace it.
  mSet->GetSelectionNodesAndDirectObjects(nodes, direct);
  ASSERT_EQ(nodes.GetCount(), 1);
  EXPECT_EQ(nodes[0], mSelection);
  ASSERT_EQ(direct.GetCount(), 2);
  EXPECT_EQ(direct[0], earlier);
  EXPECT_EQ(direct[1], mWhole);
}

TEST_F(SelectionSetTest, ComponentSelectionByNodeOrByObject) {
  ZnxArray<int32_t> out;
  mSet->GetVertexSelection(mPartly, out);
  EXPECT_EQ(Values(out), (std::vector<int32_t>{1, 5, 9}));
  mSet->GetPolygonSelection(mSelection, out);
  EXPECT_EQ(Values(out), (std::vector<int32_t>{4}));
  // The edge array is empty, so out is resized to zero and the polygon read before is dropped.
  mSet->GetEdgeSelection(mPartly, out);
  EXPECT_TRUE(Values(out).empty());
  // Nothing selects these: the out array stays as it was.
  out.Add(7);
  mSet->GetEdgeSelection(mWhole, out);
  mSet->GetEdgeSelection(nullptr, out);
  EXPECT_EQ(Values(out), (std::vector<int32_t>{7}));
  // The node's own array is not copied onto itself.
  mSet->GetVertexSelection(mSelection, mSelection->mVertexIndexArray);
  EXPECT_EQ(Values(mSelection->mVertexIndexArray), (std::vector<int32_t>{1, 5, 9}));
}

TEST_F(SelectionSetTest, AnotherSetsNodeDoesNotAnswer) {
  ZnxSelectionSet* other = ZnxSelectionSet::Create(mManager, "other");
  ZnxSelectionNode* otherNode = ZnxSelectionNode::Create(mManager, "otherNode");
  otherNode->mVertexIndexArray.Add(42);
  other->AddMember(otherNode);
  // The other set's node selects the same object and is connected to it first.
  mSelection->SetSelectionObject(nullptr);
  otherNode->SetSelectionObject(mPartly);
  ZnxSelectionNode* mine = ZnxSelectionNode::Create(mManager, "mine");
  mine->SetSelectionObject(mPartly);
  mine->mVertexIndexArray.Add(3);
  mSet->AddMember(mine);
  ZnxArray<int32_t> out;
  mSet->GetVertexSelection(mPartly, out);
  EXPECT_EQ(Values(out), (std::vector<int32_t>{3}));
  // The same object read through the other set gives that set's node, with the value 42.
  other->GetVertexSelection(mPartly, out);
  EXPECT_EQ(Values(out), (std::vector<int32_t>{42}));
}

TEST_F(SelectionSetTest, NodeLeavesTheSetWhenItLosesItsObject) {
  ASSERT_EQ(mSet->GetMemberCount(), 2);
  // Disconnecting the object directly goes through ConnectNotify, which removes the node from the
  // set and leaves only mWhole.
  mSelection->GetRootProperty().DisconnectSource(mPartly);
  EXPECT_FALSE(mSelection->IsValid());
  EXPECT_EQ(mSet->GetMemberCount(), 1);
  EXPECT_FALSE(mSet->IsMember(mSelection));

  // Re-pointing a node drops the old object first, and with it the set.
  mSelection->SetSelectionObject(mPartly);
  mSet->AddMember(mSelection);
  // The call returns true because the new object connects, even though the node has already left
  // the set on dropping mPartly.
  EXPECT_TRUE(mSelection->SetSelectionObject(mWhole));
  EXPECT_EQ(mSelection->GetSelectionObject(), mWhole);
  EXPECT_FALSE(mSet->IsMember(mSelection));

  // Destroying the selected object does the same.
  mSet->AddMember(mSelection);
  // The member count drops to 0, since mWhole was a member of the set itself and mSelection leaves
  // along with it.
  mWhole->Destroy();
  EXPECT_FALSE(mSet->IsMember(mSelection));
  EXPECT_EQ(mSet->GetMemberCount(), 0);
}

}  // namespace
