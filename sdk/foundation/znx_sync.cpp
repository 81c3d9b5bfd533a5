/*
 * Implements the blocking primitives over the standard library. ZnxMutex wraps a recursive mutex.
 * The semaphore and the event share ZnxWaitableImpl: a count guarded by a plain mutex, with a
 * condition variable on which waiters sleep until a predicate on the count holds. Each impl is
 * built with placement new in ZnxMalloc memory and is destroyed explicitly before ZnxFree.
 */
#include "sdk/foundation/znx_sync.h"

#include <condition_variable>
#include <mutex>
#include <new>

#include "sdk/foundation/znx_alloc.h"

struct ZnxMutexImpl {
  std::recursive_mutex mutex;
};

struct ZnxWaitableImpl {
  std::mutex mutex;
  std::condition_variable changed;
  int64_t count = 0;
};

namespace {

// This is the largest int32_t. The count is int64_t, so the sum in Signal can be checked against
// this limit before it could overflow.
constexpr int64_t kSemaphoreMaximum = 2147483647;

}  // namespace

ZnxMutex::ZnxMutex(bool initiallyLocked)
    : mImpl(new (ZnxMalloc(sizeof(ZnxMutexImpl))) ZnxMutexImpl()) {
  if (initiallyLocked) mImpl->mutex.lock();
}

ZnxMutex::~ZnxMutex() {
  mImpl->~ZnxMutexImpl();
  ZnxFree(mImpl);
}

void ZnxMutex::Lock() { mImpl->mutex.lock(); }

void ZnxMutex::Unlock() { mImpl->mutex.unlock(); }

bool ZnxMutex::TryLockSpin() {
  while (!mImpl->mutex.try_lock()) {
  }
  return true;
}

ZnxWaitable::ZnxWaitable() : mImpl(new (ZnxMalloc(sizeof(ZnxWaitableImpl))) ZnxWaitableImpl()) {}

ZnxWaitable::~ZnxWaitable() {
  mImpl->~ZnxWaitableImpl();
  ZnxFree(mImpl);
}

bool ZnxSemaphore::Wait(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The mutex is released between units, so other threads may take units in between; a count of
    // 0 never locks.
    std::unique_lock<std::mutex> lock(mImpl->mutex);
    mImpl->changed.wait(lock, [this] { return mImpl->count > 0; });
    --mImpl->count;
  }
  return true;
}

bool ZnxSemaphore::Signal(int32_t count) {
  if (count < 1) return false;
  {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    if (mImpl->count + count > kSemaphoreMaximum) return false;
    mImpl->count += count;
  }
  // All waiters wake and each rechecks the count, so only as many get through as there are units.
  mImpl->changed.notify_all();
  return true;
}

bool ZnxSyncEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->count = 1;
  }
  mImpl->changed.notify_all();
  return true;
}

bool ZnxSyncEvent::Reset() {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  mImpl->count = 0;
  return true;
}

bool ZnxSyncEvent::IsSet() {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  return mImpl->count != 0;
}

bool ZnxSyncEvent::Wait() {
  std::unique_lock<std::mutex> lock(mImpl->mutex);
  mImpl->changed.wait(lock, [this] { return mImpl->count != 0; });
  return true;
}
