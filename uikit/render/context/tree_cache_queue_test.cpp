// Cache nodes in their root's update queue, and what their teardown leaves behind.

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

class TreeCacheQueueTest : public Calyxa::Testing::KitTest {};

// Queuing a node a second time only ORs the new update bits into its flags beside Update_Queued.
// Deleting a queued node takes it out of the root's queue, so the queue is empty only once both
// nodes are gone.
TEST_F(TreeCacheQueueTest, QueuingAgainOnlyAddsFlagsAndTeardownLeavesTheQueue) {
  auto* root = new TreeCacheRoot(nullptr, TreeCacheNode::Flag_Visible);
  auto* a = new TreeCacheMeshNode(nullptr, TreeCacheNode::Flag_Visible, &RenderItemHandler::ComplexShape, 0);
  auto* b = new TreeCacheMeshNode(nullptr, TreeCacheNode::Flag_Visible, &RenderItemHandler::ComplexShape, 0);
  // The flags a node starts with, so the expectation below checks only what queuing added.
  const uint32_t fresh = a->GetUpdateFlags();
  root->Queue(a, TreeCacheNode::Update_Placement);
  root->Queue(b, TreeCacheNode::Update_Bounds);
  root->Queue(a, TreeCacheNode::Update_DrawChain);
  EXPECT_EQ(a->GetUpdateFlags(), fresh | TreeCacheNode::Update_Queued | TreeCacheNode::Update_Placement | TreeCacheNode::Update_DrawChain);
  EXPECT_TRUE(root->HasQueuedNodes());
  delete a;
  EXPECT_TRUE(root->HasQueuedNodes());
  delete b;
  EXPECT_FALSE(root->HasQueuedNodes());
  delete root;
}

// A node whose data carries Flag_IsMask becomes its owner's mask rather than a child. Deleting it
// clears both the owner's mask pointer and Flag_HasMask.
TEST_F(TreeCacheQueueTest, ADestroyedMaskClearsItsOwnersReferenceAndFlag) {
  Testing::RecordingHal* hal = new Testing::RecordingHal();
  auto* owner = new TreeCacheContainer(nullptr, TreeCacheNode::Flag_Visible);
  auto* mask = new TreeCacheMeshNode(nullptr, TreeCacheNode::Flag_Visible, &RenderItemHandler::ComplexShape, 0);
  auto* data = new (GlobalHeap) TreeShape();
  data->Flags = uint16_t(data->Flags | TreeNodeData::Flag_IsMask);
  mask->Insert(hal, owner, nullptr, data, 1);
  ASSERT_EQ(owner->GetMask(), mask);
  ASSERT_TRUE(owner->GetFlags() & TreeCacheNode::Flag_HasMask);
  EXPECT_EQ(owner->GetFirstChild(), nullptr);
  delete mask;
  EXPECT_EQ(owner->GetMask(), nullptr);
  EXPECT_FALSE(owner->GetFlags() & TreeCacheNode::Flag_HasMask);
  delete owner;
  delete data;
  hal->Release();
}

}  // namespace
}  // namespace Calyxa::Render
