/*
 * Tests kit threads on a counting system allocator: a run's exit code and readiness, restarting a
 * finished thread, priority mapping and the nice value a body sees, single-processor affinity,
 * Exit with OnExit, and kit shutdown waiting for an unreferenced running thread. The Thread
 * destructor is protected, so each thread is made with new and ended by Release.
 */
#include "uikit/kernel/thread.h"

#include "uikit/kernel/test_support.h"
#include "platform/machine_skip_test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>

namespace Calyxa {
namespace {

class ThreadTest : public Testing::KitTest {};

int32_t ThreadReturnSeven(Thread*, void* data) {
  ++*static_cast<std::atomic<int>*>(data);
  return 7;
}

TEST_F(ThreadTest, FunctionRunsAndTheThreadBecomesReady) {
  std::atomic<int> runs{0};
  Thread* thread = new Thread(ThreadReturnSeven, &runs);
  ASSERT_NE(thread, nullptr);
  // NotRunning is refused without starting anything, so runs stays 0 until the next Start.
  EXPECT_FALSE(thread->Start(Thread::NotRunning));
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->Wait(-1));
  EXPECT_EQ(thread->GetExitCode(), 7);
  EXPECT_EQ(runs, 1);
  // After the run only Flag_Finished remains: Finish clears Flag_Running, and the start-suspended
  // bit was never set.
  EXPECT_EQ(thread->GetFlags(), Thread::Flag_Finished);

  // A finished thread starts again and is not ready until it ends.
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->Wait(-1));
  EXPECT_EQ(runs, 2);
  thread->Release();
}

TEST_F(ThreadTest, WithoutBodyExitsAtOnceWithZero) {
  Thread* thread = new Thread;
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->Wait(-1));
  EXPECT_EQ(thread->GetExitCode(), 0);
  EXPECT_TRUE(thread->GetAcquirer()->TryTake());
  thread->Release();
}

struct NiceProbe : Thread {
  int32_t Run() override {
    nice = getpriority(PRIO_PROCESS, id_t(CurrentId()));
    ranOn = CurrentId();
    return 0;
  }
  std::atomic<int> nice{-100};
  std::atomic<uint32_t> ranOn{0};
};

TEST_F(ThreadTest, Priorities) {
  // 9 and -1 are no kit priority and map to 0, the Normal value.
  const struct { int32_t kit, windows; } cases[] = {
      {0, 15}, {1, 2}, {2, 1}, {3, 0}, {4, -1}, {5, -2}, {6, -15}, {9, 0}, {-1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Thread::MapPriority(c.kit), c.windows) << c.kit;

  // Idle is always allowed: the body sees the lowest nice value.
  NiceProbe* probe = new NiceProbe;
  probe->SetPriority(Thread::Priority_Idle);
  ASSERT_TRUE(probe->Start());
  ASSERT_TRUE(probe->Wait(-1));
  // Priority_Idle maps to -15 and then to nice 19, which the body reads through getpriority on its
  // own thread id.
  EXPECT_EQ(probe->nice, 19);
  EXPECT_EQ(probe->GetThreadId(), probe->ranOn);
  // The body ran on its own system thread, not on the test's.
  EXPECT_NE(probe->ranOn, Thread::CurrentId());
  probe->Release();
}

struct AffinityProbe : Thread {
  AffinityProbe() : Thread(kDefaultStackSize, 0) {}
  int32_t Run() override {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    count = CPU_COUNT(&set);
    onZero = CPU_ISSET(0, &set);
    return 0;
  }
  std::atomic<int> count{0};
  std::atomic<bool> onZero{false};
};

TEST_F(ThreadTest, ProcessorZeroIsOneBitOfTheMask) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  sched_getaffinity(0, sizeof(mine), &mine);
  // Pinning to processor 0 can only be checked where the process may run on it.
  if (!CPU_ISSET(0, &mine)) GTEST_SKIP() << kMachineSkip << "processor 0 is not ours here";
  AffinityProbe* probe = new AffinityProbe;
  ASSERT_TRUE(probe->Start());
  ASSERT_TRUE(probe->Wait(-1));
  // The mask has exactly one bit, bit 0, as EntryPoint builds it for processor 0.
  EXPECT_EQ(probe->count, 1);
  EXPECT_TRUE(probe->onZero);
  probe->Release();
}

struct ExitingThread : Thread {
  int32_t Run() override {
    Exit(42);
    return 0;  // never reached
  }
  void OnExit(int32_t code) override { seen = code; }
  std::atomic<int32_t> seen{0};
};

TEST_F(ThreadTest, ExitEndsTheThreadWithItsCode) {
  ExitingThread* thread = new ExitingThread;
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(thread->Wait(-1));
  EXPECT_EQ(thread->seen, 42);
  // Exit stores its code before ending the thread, so GetExitCode reports 42 even though Run never
  // returns.
  EXPECT_EQ(thread->GetExitCode(), 42);
  thread->Release();
}

int32_t ThreadSleepThenMark(Thread*, void* data) {
  Thread::SleepMilliseconds(30);
  *static_cast<std::atomic<bool>*>(data) = true;
  return 0;
}

TEST(ThreadShutdown, WaitsForARunningThread) {
  Testing::CountingSysAlloc sysAlloc;
  ASSERT_TRUE(System::Init(&sysAlloc));
  std::atomic<bool> ended{false};
  // Nobody keeps the thread: its own reference ends with its body.
  Thread* thread = new Thread(ThreadSleepThenMark, &ended, Thread::kDefaultStackSize, -1, Thread::Running);
  thread->Release();
  // Listed while the body sleeps its 30 ms.
  EXPECT_EQ(ThreadList::GetCount(), 1u);
  System::Destroy();
  EXPECT_TRUE(ended) << "shutdown returned before the body ended";
  // Once the list is destroyed, the count reads 0.
  EXPECT_EQ(ThreadList::GetCount(), 0u);
}

}  // namespace
}  // namespace Calyxa
