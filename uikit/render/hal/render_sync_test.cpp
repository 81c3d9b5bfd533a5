// The render sync's frames and fence handles, over a GPU side of the test's own whose fences are
// frame numbers that the test completes by hand.

#include "uikit/render/hal/render_sync.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

// GPU side whose fence values are issue counts: GetFence hands out 1, 2, 3 and so on, a fence is
// pending while above `completed`, and a wait completes everything up to its fence. The counters
// show whether the render sync asked the GPU at all.
class FrameCountingSync : public RenderSync {
 public:
  bool IsPendingImpl(int, uint64_t fence, FenceFrame*) override {
    ++queries;
    return fence > completed;
  }
  bool WaitImpl(int, uint64_t fence, FenceFrame*) override {
    ++waits;
    if (fence > completed) completed = fence;
    return true;
  }
  uint64_t GetFence(int) override { return ++issued; }
  void ReleaseFence(uint64_t) override { ++released; }

  // `completed` starting at 0 means no fence has passed until a test raises it.
  uint64_t issued = 0, completed = 0;
  int queries = 0, waits = 0, released = 0;
};

class RenderSyncTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    sync = new FrameCountingSync;
  }
  void TearDown() override {
    sync->Release();
    KitTest::TearDown();
  }
  FrameCountingSync* sync = nullptr;
};

TEST_F(RenderSyncTest, WaitingOnAPendingFenceInsertsItFirst) {
  sync->BeginFrame();
  FenceHandle* handle = nullptr;
  sync->GetPendingFence(&handle);
  FenceHandle* shared = nullptr;
  sync->GetPendingFence(&shared);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle, shared) << "holders share the fence until it is inserted";
  EXPECT_TRUE(handle->IsPending(1));
  EXPECT_EQ(sync->queries, 0) << "a fence not inserted is pending without asking the GPU";
  EXPECT_FALSE(handle->Wait(1)) << "the first wait inserts it and reports not done";
  EXPECT_EQ(sync->issued, 1u);
  EXPECT_EQ(sync->waits, 0);
  EXPECT_TRUE(handle->Wait(1));
  EXPECT_EQ(sync->waits, 1);
  EXPECT_FALSE(handle->IsPending(1));
  // Each GetPendingFence call counted the handle for its own slot, so both slots are released.
  handle->Release();
  shared->Release();
  EXPECT_TRUE(sync->EndFrame());
}

TEST_F(RenderSyncTest, AHandleKeptPastItsFrameIsCompleteWithoutAQuery) {
  sync->BeginFrame();
  FenceHandle* kept = sync->InsertFence();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(sync->EndFrame());
  EXPECT_EQ(sync->GetOutstandingFrames(), 1u) << "its end fence has not passed";
  // Fences issued so far: 1 for the kept handle, 2 for the frame's end fence. Completing up to 2
  // lets the next EndFrame retire the first frame, while the second frame's end fence 3 stays
  // pending.
  sync->completed = sync->issued;
  sync->BeginFrame();
  EXPECT_TRUE(sync->EndFrame());
  EXPECT_EQ(sync->GetOutstandingFrames(), 1u) << "the first frame retired, the second waits for its end fence";
  EXPECT_EQ(sync->released, 2) << "the kept fence and the frame's end fence";
  // The checks below must not add GPU queries, since the retired handle has no fence left.
  const int queries = sync->queries;
  EXPECT_FALSE(kept->IsPending(1));
  EXPECT_TRUE(kept->Wait(1));
  EXPECT_FALSE(kept->HasFence());
  EXPECT_EQ(sync->queries, queries);
  kept->Release();
}

TEST_F(RenderSyncTest, FramesRetireInOrderAndSequenceNumbersOrderFences) {
  sync->BeginFrame();
  FenceHandle* first = sync->InsertFence();
  sync->EndFrame();
  sync->BeginFrame();
  FenceHandle* second = sync->InsertFence();
  sync->EndFrame();
  // Sequence numbers, not GPU fence values, order the handles: the second was inserted later.
  EXPECT_TRUE(second->IsLaterThan(*first));
  EXPECT_FALSE(first->IsLaterThan(*second));
  // Only the first frame's end fence has passed: the walk stops at the second frame.
  sync->completed = 2;
  // Issued fences: first frame 1 with end fence 2, second frame 3 with end fence 4; this frame
  // ends with 5. With 2 completed, only the first frame retires, leaving the second and third
  // outstanding.
  sync->BeginFrame();
  sync->EndFrame();
  EXPECT_FALSE(first->HasFence());
  EXPECT_TRUE(second->HasFence());
  EXPECT_EQ(sync->GetOutstandingFrames(), 2u);
  first->Release();
  second->Release();
}

// Without BeginFrame there is no frame to hold a fence, so nothing reaches GetFence.
TEST_F(RenderSyncTest, EndFrameWithoutAFrameIsFalseAndInsertionNeedsAFrame) {
  EXPECT_FALSE(sync->EndFrame());
  EXPECT_EQ(sync->InsertFence(), nullptr);
  FenceHandle* handle = nullptr;
  sync->GetPendingFence(&handle);
  EXPECT_EQ(handle, nullptr);
  sync->FlushPendingFence(2);  // nothing pending: nothing happens
  EXPECT_EQ(sync->issued, 0u);
}

TEST_F(RenderSyncTest, ReleaseAllRetiresEverythingAndLeavesHandlesComplete) {
  sync->BeginFrame();
  FenceHandle* inserted = sync->InsertFence();
  FenceHandle* pending = nullptr;
  sync->GetPendingFence(&pending);
  // ReleaseAll retires the frame without querying, so the inserted handle and the never-inserted
  // pending handle both lose their fence and read as complete.
  sync->ReleaseAll();
  EXPECT_EQ(sync->GetOutstandingFrames(), 0u);
  EXPECT_FALSE(inserted->IsPending(1));
  EXPECT_FALSE(pending->IsPending(1));
  EXPECT_TRUE(pending->Wait(1));
  inserted->Release();
  pending->Release();
}

TEST_F(RenderSyncTest, AHundredOutstandingFramesSetTheFlagForGood) {
  // A hundred BeginFrame calls with no EndFrame push the outstanding count past kTooManyFrames
  // (99); the flag is static and stays set after ReleaseAll.
  for (int i = 0; i < 100; ++i) sync->BeginFrame();
  EXPECT_TRUE(RenderSync::HadTooManyFrames());
  sync->ReleaseAll();
  EXPECT_TRUE(RenderSync::HadTooManyFrames());
}

}  // namespace
}  // namespace Calyxa::Render
