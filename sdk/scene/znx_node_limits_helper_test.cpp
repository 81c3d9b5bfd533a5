/*
 * Tests ZnxNodeLimitsHelper on nodes built in a fresh manager for each test. It checks how channel
 * numbers map to the node's limits and that out-of-range channels do nothing. It also runs
 * FreezeToCurrentPose on four bone layouts and on a node with no parent.
 */
#include "sdk/scene/znx_node_limits_helper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"

namespace {

class NodeLimitsHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  // Creates a named node, parents it when a parent is given, and sets its local translation.
  ZnxNode* Node(const char* name, ZnxNode* parent, ZnxVector3 translation) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    if (parent) parent->AddChild(node);
    node->LclTranslation.Set(translation);
    return node;
  }
  ZnxManager* mManager = nullptr;
};

}  // namespace

TEST_F(NodeLimitsHelperTest, ChannelsMapToTheNodesLimits) {
  ZnxNode* node = Node("node", nullptr, ZnxVector3{0, 0, 0});
  ZnxNodeLimitsHelper helper(node);
  helper.SetAuto(1, false);
  EXPECT_TRUE(node->GetRotationLimits().GetActive());
  // Switching rotation to manual also marks the rotation space of set 0 as for limits only.
  EXPECT_TRUE(node->GetUseRotationSpaceForLimitOnly(0));
  EXPECT_FALSE(helper.GetAuto(1));

  helper.SetEnable(0, true);
  EXPECT_EQ(node->GetTranslationLimits().GetFlags() & 0x7E, 0x7E);
  EXPECT_TRUE(helper.GetEnable(0));
  helper.SetEnable(0, false);
  EXPECT_EQ(node->GetTranslationLimits().GetFlags() & 0x7E, 0);

  helper.SetDefault(1, ZnxVector4(10, 20, 30, 0));
  EXPECT_DOUBLE_EQ(node->GetPreRotation(0)[1], 20.0);
  // The rotation default goes to the pre-rotation only; the rotation limit minimum stays 0.
  EXPECT_DOUBLE_EQ(node->GetRotationLimits().GetMin().mData[1], 0.0);
  helper.SetDefault(2, ZnxVector4(2, 2, 2, 0));
  // For scaling, the default pins both min and max to 2.
  EXPECT_DOUBLE_EQ(helper.GetMax(2)[0], 2.0);
  EXPECT_DOUBLE_EQ(helper.GetMin(2)[2], 2.0);

  helper.UseEulerOrder(false);
  EXPECT_TRUE(helper.IsSphericOrder());
  helper.UseEulerOrder(true);
  EXPECT_TRUE(helper.IsEulerOrder());

  // Other channel numbers change nothing and read as the defaults.
  helper.SetMin(3, ZnxVector4(1, 1, 1, 0));
  EXPECT_TRUE(helper.GetAuto(7));
  EXPECT_FALSE(helper.GetEnable(-1));
  EXPECT_DOUBLE_EQ(helper.GetDefault(5)[0], 0.0);
}

TEST_F(NodeLimitsHelperTest, FrozenPoseReproducesTheBone) {
  struct Case {
    const char* name;
    ZnxVector3 node;    // under a parent at the origin
    ZnxVector3 child;   // the bone
    double spinZ;       // the node's own rotation
  };
  // The cases reach each branch of the frame choice: the cross-product frame, that frame with the
  // node turned, the parallel turn and the opposite half-turn.
  const Case cases[] = {
      {"bone across the parent direction", {0, 10, 0}, {0, 0, 5}, 0},
      {"rotated node", {0, 10, 0}, {0, 0, 5}, 30},
      {"bone along the parent direction", {0, 10, 0}, {0, 5, 0}, 0},
      {"bone opposite the node's X axis", {-10, 0, 0}, {-5, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxNode* parent = Node("parent", nullptr, ZnxVector3{0, 0, 0});
    ZnxNode* node = Node("node", parent, c.node);
    node->LclRotation.Set(ZnxVector3{0, 0, c.spinZ});
    Node("child", node, c.child);
    ZnxNodeLimitsHelper helper(node);
    helper.FreezeToCurrentPose(node);
    // The writers put the post-rotation's X axis times the axis length as the end offset:
    // that is the bone in the node's own frame.
    ZnxAffineMatrix post;
    post.SetRotation(node->GetPostRotation(0));
    const ZnxVector4 x = post.GetRow(0);
    const double length = helper.GetAxisLength();
    EXPECT_NEAR(length, std::sqrt(c.child.mData[0] * c.child.mData[0] +
                                  c.child.mData[1] * c.child.mData[1] +
                                  c.child.mData[2] * c.child.mData[2]), 1e-9);
    // For example, a child at (0, 0, 5) gives an axis length of 5 and an X row of (0, 0, 1).
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i] * length, c.child.mData[i], 1e-6) << i;
    // Translation is pinned to the node's own local translation.
    EXPECT_NEAR(node->GetTranslationLimits().GetMin().mData[1], c.node.mData[1], 1e-9);
    // Every case keeps the node away from its parent, so the order is Euler.
    EXPECT_TRUE(helper.IsEulerOrder());
  }
  // A node without a parent is left alone.
  ZnxNode* root = Node("root", nullptr, ZnxVector3{1, 2, 3});
  ZnxNodeLimitsHelper helper(root);
  helper.FreezeToCurrentPose(root);
  // The limits keep their zero minimum and the axis length keeps its starting 1.
  EXPECT_DOUBLE_EQ(root->GetTranslationLimits().GetMin().mData[0], 0.0);
  EXPECT_DOUBLE_EQ(helper.GetAxisLength(), 1.0);
}
