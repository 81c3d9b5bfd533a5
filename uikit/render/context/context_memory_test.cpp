// Running out of memory anywhere in a frame: the failing operation says so, a capture that
// cannot be made is not published, and the tree the drawing side shows stays as it was until a
// later capture succeeds.

#include "uikit/render/context/context.h"

#include "uikit/kernel/system.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/context/test_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::NewNode;
using Testing::ValueOf;

// Refuses every request from the n-th on.
class FailingSysAlloc : public Calyxa::Testing::CountingSysAlloc {
 public:
  // Counts failIn down on each granted request. Once it reaches zero, every later request is
  // refused and counted, until the test sets it back to -1. Example: failIn = 2 grants two
  // requests, then refuses the third and all after it.
  void* Alloc(size_t size, size_t align) override {
    if (failIn == 0) {
      ++refused;
      return nullptr;
    }
    if (failIn > 0) --failIn;
    return CountingSysAlloc::Alloc(size, align);
  }
  // -1 means never refuse; a value k of 0 or more lets k more requests through before refusing.
  long failIn = -1;
  // The test resets this before each frame, so a nonzero count afterwards proves that the frame
  // really ran out.
  size_t refused = 0;
};

class ContextMemoryTest : public ::testing::Test {
 protected:
  // System::Init gets the failing allocator, so every system request the context makes goes
  // through it.
  void SetUp() override { ASSERT_TRUE(System::Init(&sysAlloc)); }
  void TearDown() override { System::Destroy(); }
  FailingSysAlloc sysAlloc;
};

struct Tree {
  Context* context = nullptr;
  TreeNode* root = nullptr;
  DisplayHandle* handle = nullptr;
  std::vector<TreeNode*> groups;
  // Entries are copied from model only after a capture has been delivered, so shown is what the
  // drawing side must still display.
  std::map<TreeNode*, float> shown;  // what the drawing side must show
  std::map<TreeNode*, float> model;  // the owner's tree, with only the changes that succeeded

  // Asserts non-null before comparing, so a node with no displayed data fails cleanly instead of
  // being read.
  void Check(const char* when, long k) {
    for (auto [node, value] : shown) {
      ASSERT_NE(node->GetDisplayData(), nullptr) << when << " k=" << k;
      EXPECT_EQ(ValueOf(node->GetDisplayData()), value) << when << " k=" << k;
    }
  }
};

TEST_F(ContextMemoryTest, AFailedCaptureLeavesThePublishedTree) {
  size_t failedCaptures = 0, failedWrites = 0;
  // Round k refuses the k-th request of the frame, one request later each round. The loop stops at
  // the first round whose frame runs without any refusal.
  for (long k = 0;; ++k) {
    Tree t;
    t.context = Context::Create(GlobalHeap);
    ASSERT_NE(t.context, nullptr);
    t.root = NewNode(t.context);
    t.handle = t.context->CreateDisplayHandle(t.root);
    t.model[t.root] = 0;
    for (int g = 0; g < 3; ++g) {
      TreeNode* group = NewNode(t.context, float(g));
      ASSERT_TRUE(TreeContainer::Add(t.root, group));
      t.groups.push_back(group);
      t.model[group] = float(g);
      for (int i = 0; i < 40; ++i) {
        TreeNode* leaf = NewNode(t.context, float(100 * g + i));
        ASSERT_TRUE(TreeContainer::Add(group, leaf));
        t.model[leaf] = float(100 * g + i);
        leaf->Release();
      }
    }
    // The baseline is captured and delivered with memory to spare, so the drawing side starts out
    // showing exactly the model.
    ASSERT_TRUE(t.context->Capture());
    Testing::RecordingNotify notify;
    ASSERT_TRUE(Context::NextCapture(t.handle, &notify));
    // Ends the drawing frame; without it, a later NextCapture in the same frame would take
    // nothing.
    notify.ClearCaptureHolds();
    t.shown = t.model;

    // One frame of edits with memory running out at the k-th system request.
    std::mt19937 rng(9);
    std::vector<TreeNode*> nodes;
    for (auto [node, value] : t.model) nodes.push_back(node);
    sysAlloc.refused = 0;
    // Set after the setup, so only this frame's writes, node creation, removal and capture count
    // toward k.
    sysAlloc.failIn = k;
    for (int i = 0; i < 60; ++i) {
      TreeNode* n = nodes[rng() % nodes.size()];
      if (!t.model.count(n)) continue;
      const float v = float(1000 + i);
      // A refused write leaves the model's value as it was, so model keeps only the changes that
      // succeeded.
      if (Testing::SetValue(n, v)) {
        t.model[n] = v;
      } else {
        ++failedWrites;
      }
    }
    for (int i = 0; i < 100; ++i) {
      TreeNode* group = t.groups[rng() % t.groups.size()];
      TreeNode* leaf = NewNode(t.context, float(5000 + i));
      // NewNode may return null once memory runs out. Only a leaf that was actually added enters
      // the model, and the creation reference is dropped either way.
      if (leaf && TreeContainer::Add(group, leaf)) t.model[leaf] = float(5000 + i);
      if (leaf) leaf->Release();
    }
    TreeNode* gone = t.groups[1];
    const size_t before = TreeContainer::Of(t.root)->Children.GetCount();
    if (TreeContainer::Remove(t.root, 1, 1)) {
      // The group and every leaf it held go with it.
      for (auto it = t.model.begin(); it != t.model.end();) {
        // Erases the removed group and every other non-root node whose parent is now null; the
        // root itself never has a parent and must stay.
        it = (it->first == gone || it->first->GetParent() == nullptr) && it->first != t.root ? t.model.erase(it) : std::next(it);
      }
      t.groups.erase(t.groups.begin() + 1);
    }
    // This capture may itself be refused memory; then it must publish nothing.
    const bool captured = t.context->Capture();
    // Refusals stop before the checks, so the recovery steps below are never refused.
    sysAlloc.failIn = -1;
    const bool ranOut = sysAlloc.refused != 0;

    notify.Clear();
    if (!captured) {
      ++failedCaptures;
      EXPECT_TRUE(ranOut);
      // The handle stays valid after a failed capture, but no delivery may occur: shown still
      // holds the baseline, and Check confirms the drawing side kept it.
      EXPECT_TRUE(Context::NextCapture(t.handle, &notify));
      notify.ClearCaptureHolds();
      EXPECT_EQ(notify.deliveries, 0) << "nothing published, k=" << k;
      t.Check("after the failed capture", k);
      // With memory back, the retried capture must carry the changes that succeeded in the failed
      // frame.
      ASSERT_TRUE(t.context->Capture()) << "the next capture takes the kept changes, k=" << k;
    }
    ASSERT_TRUE(Context::NextCapture(t.handle, &notify));
    notify.ClearCaptureHolds();
    t.shown = t.model;
    t.Check("after recovery", k);
    EXPECT_EQ(TreeContainer::Of(t.root)->Children.GetCount(), t.groups.size()) << before;

    // The groups and the root still hold their creation references from NewNode; releasing them,
    // the handle and the context ends the round.
    for (TreeNode* g : t.groups) g->Release();
    t.root->Release();
    t.handle->Release();
    t.context->Release();
    if (!ranOut) break;
  }
  // Each failure path must have been exercised at least once over all rounds, or the test proved
  // nothing about it.
  EXPECT_GT(failedCaptures, 0u);
  EXPECT_GT(failedWrites, 0u);
}

}  // namespace
}  // namespace Calyxa::Render
