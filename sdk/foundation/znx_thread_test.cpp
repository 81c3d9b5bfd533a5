/*
 * Checks the start gate, the cooperative stop, the lifetime of the handle and the priority
 * bookkeeping. Each test runs a CountCall or RunUntilStopped entry and checks what the wrapper's
 * operations return.
 */
#include "sdk/foundation/znx_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "sdk/foundation/znx_sync.h"
#include "sdk/foundation/znx_timing.h"

namespace {

// Counts entry calls, so a test can see whether the entry ran and how often.
void CountCall(void* argument) { static_cast<std::atomic<int>*>(argument)->fetch_add(1); }

// Runs until asked to stop, then records that it saw the request.
struct Cooperative {
  // Set once the entry runs, so the test acts on a thread that is past its start gate.
  ZnxSyncEvent started;
  std::atomic<bool> sawStop{false};
};

void RunUntilStopped(void* argument) {
  auto* c = static_cast<Cooperative*>(argument);
  c->started.Set();
  while (!ZnxThreadStopRequested()) ZnxSleep(1);
  // Written only after the stop request has been seen; the test reads it after Join or the
  // destructor returns.
  c->sawStop = true;
}

TEST(ZnxThread, EndedThreadJoinsOnceThenActsAsNoThread) {
  std::atomic<int> calls{0};
  ZnxThread thread(CountCall, &calls, false);
  while (thread.GetState() == 1) ZnxSleep(1);
  EXPECT_EQ(thread.GetState(), 0);
  // Join on an ended thread closes the handle and returns true; after that, each operation finds
  // no handle.
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(thread.Join());
  EXPECT_FALSE(thread.Kill());
  EXPECT_FALSE(thread.Resume());
  EXPECT_FALSE(thread.Suspend());
  EXPECT_EQ(thread.GetState(), 2);
  EXPECT_EQ(thread.GetPriority(), 0);
}

TEST(ZnxThread, SuspendedThreadStartsOnlyWhenResumedAsOftenAsSuspended) {
  std::atomic<int> calls{0};
  ZnxThread thread(CountCall, &calls, true);
  EXPECT_EQ(thread.GetState(), 1);
  // Joining a thread that waits to be resumed could never return.
  EXPECT_FALSE(thread.Join());
  // Suspend before the start adds a second hold, so the first Resume leaves the thread waiting and
  // the second releases it.
  EXPECT_TRUE(thread.Suspend());
  EXPECT_TRUE(thread.Resume());
  EXPECT_EQ(thread.GetState(), 1);
  EXPECT_TRUE(thread.Resume());
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(calls.load(), 1);
}

TEST(ZnxThread, KillingAThreadThatNeverStartedSkipsItsEntry) {
  std::atomic<int> calls{0};
  {
    ZnxThread thread(CountCall, &calls, true);
    // Kill on a thread that never started cancels the start and closes the handle at once; the
    // destructor does the same for the second thread, so the count stays 0.
    EXPECT_TRUE(thread.Kill());
    EXPECT_EQ(thread.GetState(), 2);
  }
  {
    ZnxThread destroyedWhileSuspended(CountCall, &calls, true);
  }
  EXPECT_EQ(calls.load(), 0);
}

TEST(ZnxThread, RunningThreadIsAskedToStopNeverForced) {
  Cooperative c;
  ZnxThread thread(RunUntilStopped, &c, false);
  c.started.Wait();
  // Once the thread runs, Suspend is refused and Kill only asks it to stop, returning false.
  EXPECT_FALSE(thread.Suspend());
  EXPECT_FALSE(thread.Kill());
  // The handle stays, so the thread can still be waited for.
  EXPECT_TRUE(thread.Join());
  EXPECT_TRUE(c.sawStop.load());
  // The stop flag belongs to the worker thread, so the test thread reads false.
  EXPECT_FALSE(ZnxThreadStopRequested());
}

TEST(ZnxThread, DestructorStopsAndJoinsARunningThread) {
  Cooperative c;
  {
    // Leaving the scope runs the destructor, which asks the thread to stop and joins it.
    ZnxThread thread(RunUntilStopped, &c, false);
    c.started.Wait();
  }
  EXPECT_TRUE(c.sawStop.load());
}

TEST(ZnxThread, PriorityReadsBackAndRejectsValuesOutsideTheTable) {
  std::atomic<int> calls{0};
  // Priorities outside 1..7 are refused and leave the stored value unchanged.
  ZnxThread thread(CountCall, &calls, 6, true);
  EXPECT_EQ(thread.GetPriority(), 6);
  for (int32_t bad : {0, 8, -1}) {
    EXPECT_FALSE(thread.SetPriority(bad)) << bad;
    EXPECT_EQ(thread.GetPriority(), 6);
  }
  EXPECT_TRUE(thread.SetPriority(1));
  EXPECT_EQ(thread.GetPriority(), 1);
  EXPECT_TRUE(thread.Resume());
  EXPECT_TRUE(thread.Join());
  // After Join the handle is gone, so SetPriority fails.
  EXPECT_FALSE(thread.SetPriority(4));

  ZnxThread normal(CountCall, &calls, false);
  EXPECT_EQ(normal.GetPriority(), 4);
}

TEST(ZnxThread, RecordWorksWithoutTheWrapper) {
  std::atomic<int> calls{0};
  ZnxThreadRecord record;
  record.mEntry = CountCall;
  record.mArgument = &calls;
  EXPECT_EQ(record.GetState(), 2);
  ASSERT_TRUE(record.Start(false));
  EXPECT_TRUE(record.Join());
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
