/*
 * Checks the defaults of a new display layer and its membership rule. An object is accepted by one
 * display layer at a time, other collection classes still accept it, and it may join another layer
 * once removed from the first. Each test runs on a fresh manager.
 */
#include "sdk/scene/znx_display_layer.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_selection_set.h"

namespace {

class DisplayLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(DisplayLayerTest, NewLayer) {
  ZnxDisplayLayer* layer = ZnxDisplayLayer::Create(mManager, "layer");
  const ZnxVector3 color = layer->Color.Get<ZnxVector3>();
  for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(color[c], 0.8);
  EXPECT_TRUE(layer->Show.Get<bool>());
  EXPECT_FALSE(layer->Freeze.Get<bool>());
  EXPECT_FALSE(layer->LODBox.Get<bool>());
  // Show is created without the animatable flag.
  EXPECT_FALSE(layer->Show.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_EQ(layer->GetMemberCount(), 0);
  EXPECT_STREQ(layer->GetKindName(), "DisplayLayer");
  EXPECT_STREQ(layer->GetClassNamePrefix(), "DisplayLayer::");
}

TEST_F(DisplayLayerTest, AnObjectIsInOneDisplayLayerOnly) {
  ZnxDisplayLayer* first = ZnxDisplayLayer::Create(mManager, "first");
  ZnxDisplayLayer* second = ZnxDisplayLayer::Create(mManager, "second");
  ZnxSelectionSet* set = ZnxSelectionSet::Create(mManager, "set");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  EXPECT_TRUE(first->AddMember(node));
  // The second layer refuses a node that the first already holds, and the first keeps it.
  EXPECT_FALSE(second->AddMember(node));
  EXPECT_TRUE(first->IsMember(node));
  EXPECT_FALSE(second->IsMember(node));
  EXPECT_EQ(first->GetMemberCount(), 1);
  EXPECT_EQ(second->GetMemberCount(), 0);
  // Collections of other classes still take it.
  EXPECT_TRUE(set->AddMember(node));
  // Once out of the first layer it may join the second.
  EXPECT_TRUE(first->RemoveMember(node));
  // After RemoveMember the node is free to join a different layer.
  EXPECT_TRUE(second->AddMember(node));
  // A null member is never accepted.
  EXPECT_FALSE(second->AddMember(nullptr));
}

}  // namespace
