#pragma once
// Blocking synchronisation: a recursive mutex, a counting semaphore and a manual-reset event.
// Each keeps its operating-system object on the SDK heap and holds only a pointer to it.

#include <cstdint>

struct ZnxMutexImpl;
struct ZnxWaitableImpl;

class ZnxMutex {
 public:
  explicit ZnxMutex(bool initiallyLocked = false);
  virtual ~ZnxMutex();

  ZnxMutex(const ZnxMutex&) = delete;
  ZnxMutex& operator=(const ZnxMutex&) = delete;

  // Recursive for the owning thread.
  void Lock();
  void Unlock();
  // Retries without yielding until the mutex is taken; always true.
  bool TryLockSpin();

 private:
  ZnxMutexImpl* mImpl;
};

// Base of the semaphore and the event: both wait on a count guarded by a mutex.
class ZnxWaitable {
 public:
  virtual ~ZnxWaitable();

  ZnxWaitable(const ZnxWaitable&) = delete;
  ZnxWaitable& operator=(const ZnxWaitable&) = delete;

 protected:
  ZnxWaitable();
  ZnxWaitableImpl* mImpl;
};

// Starts at 0; the count never exceeds 2147483647.
class ZnxSemaphore : public ZnxWaitable {
 public:
  ZnxSemaphore() = default;

  // Takes the semaphore count times, blocking as needed; true at once for a count of 0.
  bool Wait(int32_t count);
  // Raises the count; false for a count below 1 or one that would pass the maximum.
  bool Signal(int32_t count);
};

// Manual reset, created not signalled.
class ZnxSyncEvent : public ZnxWaitable {
 public:
  ZnxSyncEvent() = default;

  bool Set();
  bool Reset();
  bool IsSet();
  bool Wait();
};
