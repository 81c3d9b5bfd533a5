/*
 * Counts takes under the mutex: a take succeeds while the count is below maxCount_, and giving
 * back lowers it, wakes one waiter and runs the wait handlers.
 */
#include "uikit/kernel/semaphore.h"

namespace Calyxa {

Semaphore::Semaphore(int32_t maxCount, bool keepHandlers) : WaitableObject(keepHandlers), maxCount_(maxCount) {}

bool Semaphore::IsReady() {
  Mutex::Locker hold(&mutex_);
  return count_ < maxCount_;
}

int32_t Semaphore::GetCount() {
  Mutex::Locker hold(&mutex_);
  return count_;
}

bool Semaphore::AcquireTryTake() {
  // A maximum of zero or less admits no take.
  if (maxCount_ <= 0) return false;
  Mutex::Locker hold(&mutex_);
  if (count_ + 1 > maxCount_) return false;
  ++count_;
  return true;
}

bool Semaphore::AcquireUndoTake() {
  {
    Mutex::Locker hold(&mutex_);
    if (count_ > 0) --count_;
    condition_.NotifyOne();
  }
  CallWaitHandlers();
  return true;
}

}  // namespace Calyxa
