/*
 * Tests the synchronisation primitives and, alongside them, the spin lock and the timing
 * functions: semaphore limits and one-at-a-time release, event release of every waiter until
 * reset, recursive ownership, exclusion among four contending threads, and the nanosecond counter
 * against the steady clock.
 */
#include "sdk/foundation/znx_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_spin_lock.h"
#include "sdk/foundation/znx_timing.h"

namespace {

TEST(ZnxSemaphore, CountsSignalsUpToTheMaximum) {
  ZnxSemaphore s;
  EXPECT_TRUE(s.Wait(0));
  EXPECT_TRUE(s.Signal(2));
  EXPECT_TRUE(s.Wait(2));
  EXPECT_FALSE(s.Signal(0));
  EXPECT_FALSE(s.Signal(-3));
  // From 0 the full maximum fits. The next Signal(1) would make 2147483648 and is refused. After
  // one Wait the count is one below the maximum, so a single unit fits again.
  EXPECT_TRUE(s.Signal(2147483647));
  EXPECT_FALSE(s.Signal(1));
  EXPECT_TRUE(s.Wait(1));
  EXPECT_TRUE(s.Signal(1));
}

TEST(ZnxSemaphore, WaiterProceedsOnlyAfterEachSignal) {
  ZnxSemaphore s;
  std::atomic<int> taken{0};
  std::thread waiter([&] {
    for (int i = 0; i < 3; ++i) {
      s.Wait(1);
      ++taken;
    }
  });
  for (int i = 1; i <= 3; ++i) {
    // After each signal the main thread waits until the waiter has taken unit i, so each Wait
    // returns on its own signal and never on a batch.
    s.Signal(1);
    while (taken.load() < i) ZnxSleep(0);
  }
  waiter.join();
  EXPECT_EQ(taken.load(), 3);
}

TEST(ZnxSyncEvent, StaysSetForEveryWaiterUntilReset) {
  ZnxSyncEvent e;
  EXPECT_FALSE(e.IsSet());
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (e.Wait()) ++released;
    });
  }
  // The waiters may reach Wait before or after Set; the event stays set, so all three are released
  // either way.
  EXPECT_TRUE(e.Set());
  for (auto& w : waiters) w.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_TRUE(e.IsSet());
  EXPECT_TRUE(e.Wait());
  EXPECT_TRUE(e.Reset());
  EXPECT_FALSE(e.IsSet());
}

TEST(ZnxMutex, IsRecursiveAndExcludesOtherThreads) {
  // The constructor takes it once, then Lock and TryLockSpin on the same thread take it twice
  // more, so it takes three Unlock calls to release it.
  ZnxMutex m(true);
  m.Lock();
  EXPECT_TRUE(m.TryLockSpin());
  m.Unlock();
  m.Unlock();
  m.Unlock();

  int64_t counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // Odd threads use Lock and even ones use TryLockSpin, so both paths contend; 4 threads times
    // 5000 increments must give exactly 20000.
    workers.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) {
        if (t % 2) {
          m.Lock();
        } else {
          m.TryLockSpin();
        }
        ++counter;
        m.Unlock();
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 20000);
}

TEST(ZnxSpinLock, ExcludesOtherThreads) {
  ZnxSpinLock lock;
  EXPECT_FALSE(lock.IsLocked());
  int64_t counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        lock.Lock();
        ++counter;
        lock.Unlock();
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 20000);
  EXPECT_FALSE(lock.IsLocked());
}

TEST(ZnxTiming, CounterAdvancesInNanoseconds) {
  EXPECT_EQ(ZnxGetPerformanceFrequency(), 1000000000);
  EXPECT_EQ(ZnxGetPerformanceFrequency(), ZnxGetPerformanceFrequency());
  int64_t before = ZnxGetPerformanceCount();
  ZnxSleep(2);
  // At 1e9 counts per second, a 2 ms sleep is at least 2,000,000 counts.
  EXPECT_GE(ZnxGetPerformanceCount() - before, 2000000);

  // Against an independent clock: counts divided by the frequency are the seconds that the
  // steady clock saw pass around them, never more.
  const auto start = std::chrono::steady_clock::now();
  const int64_t first = ZnxGetPerformanceCount();
  ZnxSleep(20);
  const int64_t last = ZnxGetPerformanceCount();
  const auto stop = std::chrono::steady_clock::now();
  const double counted = static_cast<double>(last - first) / ZnxGetPerformanceFrequency();
  const double seen = std::chrono::duration<double>(stop - start).count();
  EXPECT_GE(counted, 0.020);
  EXPECT_LE(counted, seen);
}

}  // namespace
