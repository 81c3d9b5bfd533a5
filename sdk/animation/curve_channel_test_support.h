#pragma once
// Shared by the channel tree tests.

#include "sdk/animation/curve_channel_node.h"

// Destroys a tree at the end of a scope.
struct OwnedChannelTree {
  explicit OwnedChannelTree(CurveChannelNode* node) : mNode(node) {}
  ~OwnedChannelTree() { CurveChannelNode::Destroy(mNode); }
  OwnedChannelTree(const OwnedChannelTree&) = delete;
  OwnedChannelTree& operator=(const OwnedChannelTree&) = delete;
  CurveChannelNode* operator->() const { return mNode; }
  CurveChannelNode* get() const { return mNode; }
  CurveChannelNode& operator*() const { return *mNode; }
  CurveChannelNode* mNode;
};
