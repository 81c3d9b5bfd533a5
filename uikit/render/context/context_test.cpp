/*
 * Tests a render context through a fixture that owns a context, a root node and a display handle
 * on it, where Frame plays one drawing-side frame. The tests cover how entries fill pages, copy on
 * write after a capture, merging of captures that were never taken, delivery of destructions,
 * handle release, the update list, capture ids, listeners, direct takes, and shutdown waiting for
 * a drawing thread.
 */
#include "uikit/render/context/context.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::IdOf;
using Testing::NewNode;
using Testing::RecordingNotify;
using Testing::SetValue;
using Testing::ValueOf;

class ContextTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    context = Context::Create(GlobalHeap);
    ASSERT_NE(context, nullptr);
    root = NewNode(context);
    handle = context->CreateDisplayHandle(root);
  }
  // handle and root are released only if a test has not already set them to null after giving them
  // up.
  void TearDown() override {
    if (handle) handle->Release();
    if (root) root->Release();
    context->Release();
    KitTest::TearDown();
  }
  // One frame of the drawing side: take the newest capture, then end the frame.
  bool Frame() {
    // Clear drops the previous take's records, so each check sees only this one. ClearCaptureHolds
    // lets the next Frame take a newer capture.
    notify.Clear();
    const bool valid = Context::NextCapture(handle, &notify);
    notify.ClearCaptureHolds();
    return valid;
  }

  Context* context = nullptr;
  TreeNode* root = nullptr;
  DisplayHandle* handle = nullptr;
  RecordingNotify notify;
};

TEST_F(ContextTest, EntriesFillPagesLowestAddressFirst) {
  // The root took the first entry of the first page.
  TreeNodePage* first = root->GetPage();
  EXPECT_EQ(root, &first->entries[0]);
  // Pages are aligned to their size, so a page starts on a multiple of kPageSize.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % TreeNode::kPageSize, 0u);
  std::vector<TreeNode*> nodes;
  // Makes 72 more nodes. The first 71 fill entries 1 to 71 beside the root, so one page holds 72
  // entries, and the 73rd node overall lands at entry 0 of a new page.
  for (int i = 1; i < 73; ++i) nodes.push_back(NewNode(context));
  for (int i = 0; i < 71; ++i) {
    EXPECT_EQ(nodes[i], &first->entries[i + 1]) << i;
    EXPECT_EQ(nodes[i]->GetIndex(), unsigned(i + 1));
    EXPECT_EQ(nodes[i]->GetContext(), context);
  }
  TreeNode* seventyThird = nodes.back();
  EXPECT_NE(seventyThird->GetPage(), first) << "the 73rd node opens a second page";
  EXPECT_EQ(seventyThird, &seventyThird->GetPage()->entries[0]);

  // A node freed in the capture that made it is the next one handed out.
  TreeNode* gone = nodes[40];
  // No capture came between making and freeing the node, so its entry is handed out again at once.
  gone->Release();
  nodes[40] = NewNode(context);
  EXPECT_EQ(nodes[40], gone);
  for (TreeNode* n : nodes) n->Release();
}

TEST_F(ContextTest, WritesCopyOnceAfterACaptureAndRecordTheirBits) {
  TreeNode* old = NewNode(context);
  // After this capture, old's data is published and must not be written in place.
  ASSERT_TRUE(context->Capture());
  EntryData* published = old->GetData();
  EntryData* first = old->GetWritableData(Change_Placement);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, published) << "the first write after a capture makes a copy";
  EXPECT_EQ(old->GetWritableData(Change_Visible), first) << "later writes reuse it";
  // Pending bits accumulate on the node, one bit for each kind of write.
  EXPECT_EQ(old->GetPendingChanges(), uint32_t(Change_Placement | Change_Visible));

  TreeNode* fresh = NewNode(context);
  EntryData* base = fresh->GetData();
  // fresh was made after the capture, so its data belongs to the open capture and needs no copy.
  EXPECT_EQ(fresh->GetWritableData(Change_Cxform), base) << "a node of the open capture is written in place";
  EXPECT_EQ(fresh->GetPendingChanges(), Change_Created | Change_Cxform);

  // The write to old sits in the open capture, so it takes a Capture and then a second Frame to
  // deliver it.
  ASSERT_TRUE(Frame());  // takes the capture that made `old`
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(notify.BitsOf(old), uint32_t(Change_Placement | Change_Visible));
  EXPECT_EQ(notify.CountOf(old), 1u) << "one record for both changes";
  EXPECT_EQ(notify.BitsOf(fresh), Change_Created | Change_Cxform);
  // The drawing side now shows the copy made by the first write.
  EXPECT_EQ(old->GetDisplayData(), first);
  old->Release();
  fresh->Release();
}

TEST_F(ContextTest, CapturesNotTakenAreDeliveredTogetherWithTheLaterData) {
  TreeNode* both = NewNode(context, 0, 1);
  TreeNode* early = NewNode(context, 0, 2);
  TreeNode* late = NewNode(context, 0, 3);
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());

  ASSERT_TRUE(SetValue(both, 1));
  ASSERT_TRUE(SetValue(early, 7));
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(SetValue(both, 2));
  ASSERT_TRUE(both->SetEdgeAAMode(8));
  ASSERT_TRUE(SetValue(late, 9));
  ASSERT_TRUE(context->Capture());

  ASSERT_TRUE(Frame());
  EXPECT_EQ(notify.deliveries, 1);
  EXPECT_EQ(notify.BitsOf(both), uint32_t(Change_Placement | Change_EdgeAA));
  EXPECT_EQ(notify.CountOf(both), 1u);
  EXPECT_EQ(notify.BitsOf(early), uint32_t(Change_Placement));
  EXPECT_EQ(notify.BitsOf(late), uint32_t(Change_Placement));
  EXPECT_EQ(ValueOf(both->GetDisplayData()), 2);
  EXPECT_EQ(ValueOf(early->GetDisplayData()), 7);
  EXPECT_EQ(ValueOf(late->GetDisplayData()), 9);
  EXPECT_EQ(Testing::NodeDataOf(both->GetDisplayData())->GetEdgeAAMode(), 8u);
  for (TreeNode* n : {both, early, late}) n->Release();
}

TEST_F(ContextTest, DestructionsAreDeliveredOnceAndOnlyForPublishedNodes) {
  TreeNode* shortLived = NewNode(context, 0, 5);
  // Made and freed before any capture, so it is never published: no record and no destruction.
  shortLived->Release();  // made and gone in the same capture
  TreeNode* kept = NewNode(context, 0, 6);
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(notify.destroyed.empty());
  // Only the root and kept were ever published.
  ASSERT_EQ(notify.changes.size(), 2u) << "the root and `kept` only";
  for (const Testing::Delivered& d : notify.changes) EXPECT_NE(IdOf(d.node->GetDisplayData()), 5);

  // kept was published, so its release arrives once as a destruction, with no change record and
  // its render cache set to the destroyed marker.
  kept->Release();
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  ASSERT_EQ(notify.destroyed, std::vector<TreeNode*>{kept});
  EXPECT_EQ(kept->GetRenderCache(), TreeNode::kRenderCacheDestroyed);
  EXPECT_EQ(notify.CountOf(kept), 0u);
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(notify.destroyed.empty()) << "delivered once";
}

TEST_F(ContextTest, DestroyingTheRootReleasesItsHandle) {
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(handle->GetRoot(), root);
  root->Release();
  ASSERT_TRUE(context->Capture());
  // The handle is released only when the root's destruction is delivered, not when the root is
  // released.
  Frame();  // delivers the destruction
  EXPECT_EQ(handle->GetRoot(), nullptr);
  EXPECT_EQ(handle->GetState(), DisplayHandle::State_Released);
  EXPECT_FALSE(Frame());
  // Nulled so that TearDown does not release the root a second time.
  root = nullptr;

  // A root gone in the capture that made it takes its handle along at once.
  TreeNode* brief = NewNode(context);
  DisplayHandle* briefHandle = context->CreateDisplayHandle(brief);
  EXPECT_TRUE(brief->HasDisplayHandle());
  brief->Release();
  // No capture ever published brief, so its handle was released along with it and the take fails
  // at once.
  EXPECT_FALSE(Context::NextCapture(briefHandle, &notify));
  briefHandle->Release();
}

TEST_F(ContextTest, ASecondTakeInOneFrameTakesNothing) {
  EXPECT_EQ(handle->GetState(), DisplayHandle::State_Created);
  EXPECT_EQ(handle->GetRoot(), nullptr);
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Context::NextCapture(handle, &notify));
  EXPECT_EQ(notify.deliveries, 1);
  TreeNode* n = NewNode(context);
  ASSERT_TRUE(context->Capture());
  // The capture hold from the first take blocks a second take in the same frame; the newer capture
  // waits until ClearCaptureHolds.
  EXPECT_TRUE(Context::NextCapture(handle, &notify)) << "still valid";
  EXPECT_EQ(notify.deliveries, 1) << "the capture stays for the next frame";
  notify.ClearCaptureHolds();
  EXPECT_TRUE(Context::NextCapture(handle, &notify));
  EXPECT_EQ(notify.deliveries, 2);
  EXPECT_EQ(notify.BitsOf(n), uint32_t(Change_Created));
  n->Release();
}

TEST_F(ContextTest, HasChangesAndRefreshFollowTheOpenCapture) {
  ASSERT_TRUE(context->Capture());
  EXPECT_FALSE(context->HasChanges());
  // Extra work counts as a change even when no node was written.
  context->SetExtraWorkPending();
  EXPECT_TRUE(context->HasChanges());
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_FALSE(context->HasChanges()) << "taking a capture clears the extra work";
  ASSERT_TRUE(SetValue(root, 3));
  EXPECT_TRUE(context->HasChanges());
  context->SetRefreshFlag();
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  // The refresh flag travels with the next take only; the take after it reports no refresh.
  EXPECT_TRUE(notify.lastRefresh);
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_FALSE(notify.lastRefresh);
}

// A leaf that counts its update passes and, while asked to, lists itself again during one, as a
// text does whose formatting on refresh invalidates its layout once more.
struct PassLog {
  int passes = 0;
  bool relist = false;
};
class RelistingLeaf : public TreeShape {
 public:
  PassLog* Log = nullptr;
  // Clone and CopyTo carry the Log pointer, so copies made on write still count into the same
  // PassLog.
  EntryData* Clone(LinearArena* arena) const override { return CloneInArena(arena, *this); }
  void CopyTo(EntryData* target) const override {
    TreeShape::CopyTo(target);
    static_cast<RelistingLeaf*>(target)->Log = Log;
  }
  bool PropagateUp(TreeNode* node) override {
    // Counts each pass; while relist is set, the leaf lists itself again during the pass.
    ++Log->passes;
    if (Log->relist) node->AddToUpdateList();
    return false;
  }
};

// Nodes listed while the update pass runs are updated by the next capture, and can be listed
// again after it: none is left looking listed on a capture that is gone (its later changes would
// then never be propagated: a text set by the host after its first refresh kept its old layout).
TEST_F(ContextTest, NodesListedDuringTheUpdatePassAreUpdatedByTheNextCapture) {
  // Two, one and three leaves: a lone node in the list has no links, the others do.
  for (int count : {2, 1, 3}) {
    SCOPED_TRACE(count);
    std::vector<PassLog> logs(static_cast<size_t>(count));
    std::vector<TreeNode*> leaves;
    for (PassLog& log : logs) {
      // The data is allocated on the context's heap and handed to CreateEntry, which wraps it in a
      // node.
      auto* data = new (context->GetHeap()) RelistingLeaf();
      ASSERT_NE(data, nullptr);
      data->Log = &log;
      log.relist = true;
      TreeNode* leaf = context->CreateEntry(data);
      ASSERT_NE(leaf, nullptr);
      leaves.push_back(leaf);
    }
    // Creation listed each leaf, so this capture runs one pass, and each leaf lists itself again
    // during it.
    ASSERT_TRUE(context->Capture());
    for (size_t i = 0; i < leaves.size(); ++i) {
      EXPECT_EQ(logs[i].passes, 1) << "made: listed once";
      EXPECT_TRUE(leaves[i]->IsInUpdateList()) << "listed again during the pass";
      logs[i].relist = false;
    }
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(context->Capture());
    for (size_t i = 0; i < leaves.size(); ++i) {
      EXPECT_EQ(logs[i].passes, 2) << "the pass after updates what the last one listed";
      EXPECT_FALSE(leaves[i]->IsInUpdateList());
    }
    ASSERT_TRUE(context->Capture());
    for (const PassLog& log : logs) EXPECT_EQ(log.passes, 2) << "nothing listed: no pass";
    // A later change lists the first leaf: the next capture updates it, and only it.
    leaves[0]->AddToUpdateList();
    ASSERT_TRUE(context->Capture());
    EXPECT_EQ(logs[0].passes, 3);
    for (size_t i = 1; i < leaves.size(); ++i) EXPECT_EQ(logs[i].passes, 2);
    for (TreeNode* leaf : leaves) leaf->Release();
    ASSERT_TRUE(context->Capture());
    ASSERT_TRUE(Frame());
  }
}

TEST_F(ContextTest, CaptureIdsTrackWhatIsReleased) {
  // Capture ids start at 1.
  EXPECT_EQ(context->GetNextCaptureId(), 1u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(context->Capture());
    ASSERT_TRUE(Frame());
  }
  // The four captures used ids 1 to 4.
  EXPECT_EQ(context->GetNextCaptureId(), 5u);
  // Capture 4 is displayed, 3 retired, so 2 was the last released.
  EXPECT_EQ(context->GetReleasedCaptureId(), 2u);
}

struct CountingListener : CaptureListener {
  void OnCapture() override { ++captures; }
  void OnTakeCapture(ContextNotify* n) override {
    ++takes;
    lastNotify = n;
  }
  // Adds 10 for a waiting shutdown and 1 otherwise, so one number tells which kind ran and how
  // often.
  void OnShutdown(bool wait) override { shutdowns += wait ? 10 : 1; }
  int captures = 0, takes = 0, shutdowns = 0;
  ContextNotify* lastNotify = nullptr;
};

TEST_F(ContextTest, ListenersFollowCapturesTakesAndShutdown) {
  auto* listener = new CountingListener();
  ASSERT_TRUE(context->AddListener(listener));
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  // Two captures were made but Frame took only the newest, so there is one take.
  EXPECT_EQ(listener->captures, 2);
  EXPECT_EQ(listener->takes, 1);
  EXPECT_EQ(listener->lastNotify, &notify);
  EXPECT_FALSE(context->IsReleased());
  // With no drawing thread holding caches, a waiting Shutdown returns at once and releases the
  // context.
  context->Shutdown(true);
  EXPECT_EQ(listener->shutdowns, 10);
  EXPECT_TRUE(context->IsReleased());
  EXPECT_FALSE(context->Capture()) << "no captures once shut down";
  EXPECT_FALSE(Frame()) << "the handles are released";
  listener->Release();
}

TEST_F(ContextTest, TakingWithoutAHandle) {
  TreeNode* n = NewNode(context);
  ASSERT_TRUE(context->Capture());
  Capture* taken = nullptr;
  // A direct take only hands the capture back; its changes arrive only when DeliverChanges is
  // called.
  ASSERT_TRUE(context->TakeCapture(&taken, &notify, 0));
  ASSERT_NE(taken, nullptr);
  context->DeliverChanges(taken, &notify);
  EXPECT_EQ(notify.BitsOf(n), uint32_t(Change_Created));
  ASSERT_TRUE(context->TakeCaptureAndNotify(&notify, 0));
  // The second take finds nothing new, so it delivers nothing more.
  EXPECT_EQ(notify.deliveries, 1) << "nothing new to take";
  context->Shutdown(false);
  EXPECT_FALSE(context->TakeCaptureAndNotify(&notify, 1));
  n->Release();
}

TEST_F(ContextTest, ShutdownWaitsForTheDrawingThreadToDropItsCaches) {
  // Covers both ways the drawing thread can service a waiting Shutdown: the queued wake-up
  // command, or its next NextCapture call.
  for (bool throughQueue : {false, true}) {
    Context* other = Context::Create(GlobalHeap);
    TreeNode* top = NewNode(other);
    TreeNode* child = NewNode(other);
    ASSERT_TRUE(TreeContainer::Add(top, child));
    DisplayHandle* h = other->CreateDisplayHandle(top);
    ASSERT_TRUE(other->Capture());
    Testing::ServedQueue queue;
    RecordingNotify drawing(throughQueue ? &queue : nullptr);
    std::atomic<bool> stop{false}, taken{false}, dropped{false};
    std::thread drawer([&] {
      ASSERT_TRUE(Context::NextCapture(h, &drawing));
      // Render caches are set, so Shutdown has caches to drop; RecordingNotify lists the dropped
      // nodes in dropped.
      top->SetRenderCache(0x1000);  // the drawing side caches what it draws
      child->SetRenderCache(0x2000);
      taken = true;
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Set only after a delay and before servicing, so a Shutdown that returned without the
        // drawing thread's help would see false.
        dropped = true;
        if (throughQueue) {
          queue.Serve();
        } else {
          Context::NextCapture(h, &drawing);
          drawing.ClearCaptureHolds();
        }
      }
    });
    while (!taken) std::this_thread::yield();
    child->Release();
    top->Release();
    other->Shutdown(true);
    EXPECT_TRUE(dropped) << "Shutdown returned before the drawing thread let go";
    stop = true;
    drawer.join();
    // Both nodes' caches were dropped, whichever way the wait was serviced.
    EXPECT_EQ(drawing.dropped.size(), 2u) << throughQueue;
    EXPECT_FALSE(drawing.HasAttachedContexts());
    EXPECT_FALSE(Context::NextCapture(h, &drawing));
    h->Release();
    other->Release();
  }
}

TEST_F(ContextTest, ShutdownOnTheDrawingThreadItselfDoesNotWait) {
  Context* other = Context::Create(GlobalHeap);
  TreeNode* top = NewNode(other);
  DisplayHandle* h = other->CreateDisplayHandle(top);
  ASSERT_TRUE(other->Capture());
  RecordingNotify drawing;
  std::thread drawer([&] {
    ASSERT_TRUE(Context::NextCapture(h, &drawing));
    top->SetRenderCache(0x1000);
    // Calling Shutdown on the thread that holds the caches releases them there rather than waiting
    // on itself.
    other->Shutdown(true);  // would wait for itself
  });
  drawer.join();
  EXPECT_EQ(drawing.dropped.size(), 1u);
  top->Release();
  h->Release();
  other->Release();
}

TEST_F(ContextTest, ANotifyGoingAwayDetachesItsContexts) {
  ASSERT_TRUE(context->Capture());
  {
    RecordingNotify shortLived;
    // The short-lived notify attaches the context here, and its destructor detaches it at the end
    // of this scope.
    ASSERT_TRUE(Context::NextCapture(handle, &shortLived));
    EXPECT_TRUE(shortLived.HasAttachedContexts());
  }
  // A new notify attaches as if for the first time.
  ASSERT_TRUE(context->Capture());
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(notify.HasAttachedContexts());
}

}  // namespace
}  // namespace Calyxa::Render
