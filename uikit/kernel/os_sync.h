#pragma once
// The system objects under the kit's waitables: a mutex handle that is either recursive (owned
// by one thread, which may take it again) or a binary semaphore (any thread may give it back),
// and a manual-reset event. Timed waits run on the monotonic clock, so a change of the wall
// clock never stretches or cuts them.

#include <pthread.h>

#include <cstdint>

namespace Calyxa {

class OsMutexHandle {
 public:
  explicit OsMutexHandle(bool recursive);
  ~OsMutexHandle();
  OsMutexHandle(const OsMutexHandle&) = delete;
  OsMutexHandle& operator=(const OsMutexHandle&) = delete;

  // milliseconds: -1 waits forever, 0 only tries.
  bool Take(int32_t milliseconds);
  // False when the caller may not release it: a recursive handle that another thread (or no
  // thread) holds, or a semaphore that is already free.
  bool Release();

 private:
  pthread_mutex_t guard_;
  pthread_cond_t changed_;
  const bool recursive_;
  pthread_t owner_{};
  uint32_t depth_ = 0;
};

class OsEvent {
 public:
  OsEvent();
  ~OsEvent();
  OsEvent(const OsEvent&) = delete;
  OsEvent& operator=(const OsEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was (or became) set within the time; -1 waits forever.
  bool Wait(int32_t milliseconds);

 private:
  pthread_mutex_t guard_;
  pthread_cond_t changed_;
  bool set_ = false;
};

// Deadline `milliseconds` from now on the monotonic clock.
timespec OsDeadlineAfter(int32_t milliseconds);

}  // namespace Calyxa
