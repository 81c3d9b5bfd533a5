/*
 * Exercises the kit's mutex, event, semaphore and mutex condition with real threads: lock counts
 * and wait handlers, the acquire interface each object exposes, timed and untimed waits, and the
 * order in which waiters are woken. Each cross-thread probe runs on a std::thread that is joined
 * at once, so its result is read only after it has finished.
 */
#include "uikit/kernel/event.h"
#include "uikit/kernel/mutex.h"
#include "uikit/kernel/semaphore.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Calyxa {
namespace {

class SyncTest : public Testing::KitTest {};

// The wait handler: counts calls through the int passed as its data.
void SyncCountCall(void* data) { ++*static_cast<int*>(data); }

TEST_F(SyncTest, RecursiveMutexNeedsOneUnlockPerLockAndNotifiesAtTheLast) {
  Mutex mutex(true, true);
  int calls = 0;
  ASSERT_TRUE(mutex.AddWaitHandler(SyncCountCall, &calls));
  mutex.Lock();
  mutex.Lock();
  EXPECT_EQ(mutex.GetLockCount(), 2);
  EXPECT_FALSE(mutex.IsReady());
  mutex.Unlock();
  EXPECT_EQ(calls, 0);
  // Starts true, so a false result proves TryLock ran and failed.
  std::atomic<bool> otherTook{true};
  std::thread([&] { otherTook = mutex.TryLock(); }).join();
  EXPECT_FALSE(otherTook) << "still held once";
  mutex.Unlock();
  // The handler runs only on the unlock that brings the count to zero, not on the first.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(mutex.IsReady());
  std::thread([&] {
    otherTook = mutex.TryLock();
    // Gives the mutex back on the thread that took it, so it is not left owned by a finished
    // thread.
    if (otherTook) mutex.Unlock();
  }).join();
  EXPECT_TRUE(otherTook);
}

TEST_F(SyncTest, MutexAcquirers) {
  Mutex recursive;
  EXPECT_TRUE(recursive.GetAcquirer()->IsAvailable());
  recursive.Lock();
  // The owner gets the owner part, which answers available; another thread does not.
  AcquireInterface* owner = recursive.GetAcquirer();
  EXPECT_TRUE(owner->IsAvailable());
  EXPECT_EQ(recursive.GetLockCount(), 1) << "probing leaves the count";
  bool otherAvailable = true;
  std::thread([&] { otherAvailable = recursive.GetAcquirer()->IsAvailable(); }).join();
  EXPECT_FALSE(otherAvailable);
  // A take through the owner's part adds a lock level, and UndoTake removes it again.
  ASSERT_TRUE(owner->TryTake());
  EXPECT_EQ(recursive.GetLockCount(), 2);
  EXPECT_TRUE(owner->UndoTake());
  recursive.Unlock();
  EXPECT_EQ(recursive.GetLockCount(), 0);

  // A non-recursive mutex is a semaphore of one: not even its holder takes it twice, and
  // another thread may give it back.
  Mutex plain(false);
  ASSERT_TRUE(plain.TryLock());
  EXPECT_FALSE(plain.TryLock());
  EXPECT_FALSE(plain.GetAcquirer()->IsAvailable());
  // Released by a thread that never locked it, which a non-recursive mutex allows.
  std::thread([&] { plain.Unlock(); }).join();
  EXPECT_TRUE(plain.IsReady());
  EXPECT_TRUE(plain.GetAcquirer()->TryTake());
  plain.Unlock();
}

TEST_F(SyncTest, PulseIsReadByOneWaitOnly) {
  Event event;
  // Wait(0) only polls: nothing is pending yet.
  EXPECT_FALSE(event.Wait(0));
  event.PulseEvent();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));

  event.SetEvent();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0)) << "a set state lasts until reset";
  event.ResetEvent();
  EXPECT_FALSE(event.Wait(0));

  // Through the acquire part: confirming a take clears a pulse, not a set state.
  event.PulseEvent();
  AcquireInterface* acquirer = event.GetAcquirer();
  EXPECT_TRUE(acquirer->TryTake());
  // The confirmed take consumes the pulse, so the event is no longer ready.
  EXPECT_TRUE(acquirer->ConfirmTake());
  EXPECT_FALSE(event.IsReady());
}

TEST_F(SyncTest, EventTimedWaitEndsAndASetWakesAWaiter) {
  Event event;
  // Nothing sets the event, so the wait ends after its 20 ms.
  EXPECT_FALSE(event.Wait(20));
  std::atomic<bool> woke{false};
  // Wait(-1) has no timeout; the sleep gives the waiter time to block before the set, and a set
  // state that came first would still be seen.
  std::thread waiter([&] { woke = event.Wait(-1); });
  Thread::SleepMilliseconds(10);
  event.SetEvent();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST_F(SyncTest, SemaphoreOfOneTakesOnceUntilGivenBack) {
  Semaphore semaphore(1, true);
  int calls = 0;
  ASSERT_TRUE(semaphore.AddWaitHandler(SyncCountCall, &calls));
  AcquireInterface* acquirer = semaphore.GetAcquirer();
  EXPECT_TRUE(acquirer->IsAvailable());
  EXPECT_TRUE(acquirer->TryTake());
  EXPECT_FALSE(acquirer->TryTake());
  EXPECT_FALSE(semaphore.IsReady());
  // Giving the take back calls the handler once.
  EXPECT_TRUE(acquirer->UndoTake());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(acquirer->TryTake());
  EXPECT_TRUE(acquirer->UndoTake());
  // An extra UndoTake still answers true, yet the count stays at 0.
  EXPECT_TRUE(acquirer->UndoTake());
  EXPECT_EQ(semaphore.GetCount(), 0) << "never below 0";

  Semaphore none(0);
  // A semaphore created with 0 has nothing to take.
  EXPECT_FALSE(none.GetAcquirer()->TryTake());
}

TEST_F(SyncTest, ConditionWaitOnAnUnlockedMutexFails) {
  Mutex mutex;
  MutexCondition condition;
  // Fails at once instead of blocking, even with no timeout, and leaves the mutex unlocked.
  EXPECT_FALSE(condition.Wait(&mutex, -1));
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST_F(SyncTest, ConditionWaitGivesUpEveryLevelAndTakesThemBack) {
  Mutex mutex;
  MutexCondition condition;
  mutex.Lock();
  mutex.Lock();
  bool notified = false;
  std::thread notifier([&] {
    Mutex::Locker hold(&mutex);  // possible only while the waiter has given the mutex up
    notified = true;
    condition.NotifyOne();
  });
  // The wait releases both lock levels, which lets the notifier lock; on return both levels are
  // held again.
  EXPECT_TRUE(condition.Wait(&mutex, -1));
  EXPECT_TRUE(notified);
  EXPECT_EQ(mutex.GetLockCount(), 2);
  notifier.join();
  // A timed-out wait also restores both levels.
  EXPECT_FALSE(condition.Wait(&mutex, 10)) << "nobody notifies: time out";
  EXPECT_EQ(mutex.GetLockCount(), 2);
  mutex.Unlock();
  mutex.Unlock();
}

TEST_F(SyncTest, NotifyOneWakesTheOldestWaiter) {
  Mutex mutex;
  MutexCondition condition;
  std::atomic<int> order{0};
  std::atomic<int> firstWake{0}, secondWake{0};
  std::atomic<int> queued{0};
  auto waiter = [&](std::atomic<int>* wake) {
    Mutex::Locker hold(&mutex);
    ++queued;
    condition.Wait(&mutex, -1);
    *wake = ++order;
  };
  std::thread first(waiter, &firstWake);
  while (queued < 1) Thread::SleepMilliseconds(1);
  // The first waiter holds the mutex until it queues: taking it here means it is queued.
  { Mutex::Locker hold(&mutex); }
  std::thread second(waiter, &secondWake);
  while (queued < 2) Thread::SleepMilliseconds(1);
  { Mutex::Locker hold(&mutex); }
  // Both waiters are queued now; only the first, oldest, is woken, so the second stays at 0 until
  // NotifyAll.
  condition.NotifyOne();
  first.join();
  EXPECT_EQ(firstWake, 1);
  EXPECT_EQ(secondWake, 0);
  condition.NotifyAll();
  second.join();
  EXPECT_EQ(secondWake, 2);
}

TEST_F(SyncTest, WaitableWait) {
  // Not ready with a zero timeout: false, and nothing registered.
  Semaphore semaphore(1, true);
  ASSERT_TRUE(semaphore.GetAcquirer()->TryTake());
  // The qualified name calls the base-class wait rather than any Semaphore override.
  EXPECT_FALSE(semaphore.WaitableObject::Wait(0));
  EXPECT_FALSE(semaphore.WaitableObject::Wait(15)) << "times out";
  // Without a handler list there is nothing to wait on.
  Semaphore silent(1);
  ASSERT_TRUE(silent.GetAcquirer()->TryTake());
  EXPECT_FALSE(silent.WaitableObject::Wait(-1));

  // Gives the take back from another thread after 10 ms, which ends the untimed wait below.
  std::thread giver([&] {
    Thread::SleepMilliseconds(10);
    semaphore.GetAcquirer()->UndoTake();
  });
  EXPECT_TRUE(semaphore.WaitableObject::Wait(-1));
  giver.join();
  EXPECT_TRUE(semaphore.WaitableObject::Wait(0)) << "ready: no wait";
}

}  // namespace
}  // namespace Calyxa
