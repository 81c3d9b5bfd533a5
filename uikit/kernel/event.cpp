/*
 * A manual event guarded by mutex_ and condition_: SetEvent and PulseEvent both go through Raise,
 * and ResetEvent clears the state. A pulse also sets temporary_, so the first Wait or
 * AcquireConfirmTake that reads it clears both flags, while a set state stays until ResetEvent.
 */
#include "uikit/kernel/event.h"

namespace Calyxa {

Event::Event(bool initialState, bool keepHandlers) : WaitableObject(keepHandlers), state_(initialState) {}

void Event::Raise(bool temporary) {
  {
    Mutex::Locker hold(&mutex_);
    state_ = true;
    temporary_ = temporary;
    condition_.NotifyAll();
  }
  // Runs after the lock is released, so the wait handlers do not run under mutex_.
  CallWaitHandlers();
}

bool Event::SetEvent() {
  Raise(false);
  return true;
}

bool Event::PulseEvent() {
  Raise(true);
  return true;
}

bool Event::ResetEvent() {
  Mutex::Locker hold(&mutex_);
  state_ = false;
  temporary_ = false;
  return true;
}

bool Event::Wait(int32_t milliseconds) {
  Mutex::Locker hold(&mutex_);
  if (milliseconds < 0) {
    while (!state_) condition_.Wait(&mutex_, -1);
  } else if (milliseconds > 0 && !state_) {
    condition_.Wait(&mutex_, milliseconds);
  }
  const bool result = state_;
  if (temporary_) {
    state_ = false;
    temporary_ = false;
  }
  return result;
}

bool Event::IsReady() {
  Mutex::Locker hold(&mutex_);
  return state_;
}

bool Event::AcquireConfirmTake() {
  Mutex::Locker hold(&mutex_);
  if (temporary_) {
    state_ = false;
    temporary_ = false;
  }
  return true;
}

}  // namespace Calyxa
