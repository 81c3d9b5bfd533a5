/*
 * Builds a mutex handle and a manual-reset event, each from a pthread mutex guarding its state and
 * a condition variable that announces changes to it. Every wait goes through OsSyncWaitUntil while
 * the guard is held, and the condition variable re-locks the guard before the predicate is checked
 * again. Take either re-enters for the recursive owner or waits until the depth is zero. Release
 * lowers the depth and wakes one waiter when it reaches zero. Set wakes every waiter, while Reset
 * only clears the flag.
 */
#include "uikit/kernel/os_sync.h"

#include <cerrno>
#include <ctime>

namespace Calyxa {

namespace {

// The condition runs on CLOCK_MONOTONIC so that pthread_cond_timedwait reads deadlines from
// OsDeadlineAfter on the same clock; on any other clock the timeouts would come out wrong.
void OsSyncInitCondition(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
}

// Waits on `cond` until `ready` holds or the time is out; the guard is held around the call.
template <typename Ready>
bool OsSyncWaitUntil(pthread_cond_t* cond, pthread_mutex_t* guard, int32_t milliseconds, Ready ready) {
  // The predicate is checked before anything else, so a zero timeout is a plain try that never
  // blocks.
  if (ready()) return true;
  if (milliseconds == 0) return false;
  if (milliseconds < 0) {
    while (!ready()) pthread_cond_wait(cond, guard);
    return true;
  }
  // The deadline is computed once, so spurious wakeups do not stretch the total wait.
  const timespec deadline = OsDeadlineAfter(milliseconds);
  while (!ready()) {
    // On timeout the predicate is read once more, because it may have turned true just as time ran
    // out.
    if (pthread_cond_timedwait(cond, guard, &deadline) == ETIMEDOUT) return ready();
  }
  return true;
}

}  // namespace

// Example: with 2500 ms, 2 s and 500000000 ns are added; if tv_nsec was already 700000000, the sum
// of 1.2e9 carries one second.
timespec OsDeadlineAfter(int32_t milliseconds) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += milliseconds / 1000;
  ts.tv_nsec += long(milliseconds % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

OsMutexHandle::OsMutexHandle(bool recursive) : recursive_(recursive) {
  pthread_mutex_init(&guard_, nullptr);
  OsSyncInitCondition(&changed_);
}

OsMutexHandle::~OsMutexHandle() {
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&guard_);
}

bool OsMutexHandle::Take(int32_t milliseconds) {
  const pthread_t self = pthread_self();
  pthread_mutex_lock(&guard_);
  bool taken;
  // Re-entry is granted without waiting only to the thread that already holds a recursive handle.
  if (recursive_ && depth_ > 0 && pthread_equal(owner_, self)) {
    taken = true;
  } else {
    // In semaphore mode this path is taken even by the thread that holds it, so a second Take from
    // that thread blocks.
    taken = OsSyncWaitUntil(&changed_, &guard_, milliseconds, [this] { return depth_ == 0; });
  }
  if (taken) {
    // The owner is recorded in both modes, but Release checks it only for recursive handles.
    owner_ = self;
    ++depth_;
  }
  pthread_mutex_unlock(&guard_);
  return taken;
}

bool OsMutexHandle::Release() {
  pthread_mutex_lock(&guard_);
  bool released = false;
  if (depth_ > 0 && (!recursive_ || pthread_equal(owner_, pthread_self()))) {
    released = true;
    // Only one waiter is signalled, because only one taker can succeed once the depth is zero.
    if (--depth_ == 0) pthread_cond_signal(&changed_);
  }
  pthread_mutex_unlock(&guard_);
  return released;
}

OsEvent::OsEvent() {
  pthread_mutex_init(&guard_, nullptr);
  OsSyncInitCondition(&changed_);
}

OsEvent::~OsEvent() {
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&guard_);
}

void OsEvent::Set() {
  pthread_mutex_lock(&guard_);
  set_ = true;
  // Broadcast wakes every waiter, since a set event satisfies all of them at once.
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&guard_);
}

void OsEvent::Reset() {
  pthread_mutex_lock(&guard_);
  // No signal is needed here, because waiters only wait for the flag to become true.
  set_ = false;
  pthread_mutex_unlock(&guard_);
}

bool OsEvent::Wait(int32_t milliseconds) {
  pthread_mutex_lock(&guard_);
  const bool result = OsSyncWaitUntil(&changed_, &guard_, milliseconds, [this] { return set_; });
  pthread_mutex_unlock(&guard_);
  return result;
}

}  // namespace Calyxa
