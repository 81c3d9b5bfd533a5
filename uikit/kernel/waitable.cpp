/*
 * WaitHandlerList is a reference-counted, locked array of handler and data pairs. A WaitableObject
 * owns one only when built with keepHandlers, and CallWaitHandlers runs it while holding an extra
 * reference. Wait puts a handler on that list that pulses a local event once IsReady holds, then
 * loops on the event until the object is ready or the time runs out.
 */
#include "uikit/kernel/waitable.h"

#include "uikit/kernel/event.h"
#include "uikit/kernel/timer.h"

namespace Calyxa {

DefaultAcquireInterface* DefaultAcquireInterface::GetInstance() {
  static DefaultAcquireInterface instance;
  return &instance;
}

bool WaitHandlerList::Add(WaitHandler handler, void* data) {
  Lock::Locker hold(&lock_);
  const size_t needed = entries_.GetSize() + 1;
  if (needed > entries_.GetCapacity()) {
    // A quarter more than needed, in steps of 16 entries.
    const size_t grown = (needed + needed / 4 + 15) & ~size_t(15);
    if (!entries_.Reserve(grown)) return false;
  }
  return entries_.PushBack(Entry{handler, data});
}

bool WaitHandlerList::Remove(WaitHandler handler, void* data) {
  Lock::Locker hold(&lock_);
  const size_t count = entries_.GetSize();
  for (size_t i = 0; i < count; ++i) {
    // Only the first matching pair is removed; the entries after it shift down, keeping their
    // order.
    if (entries_[i].handler == handler && entries_[i].data == data) {
      for (size_t j = i + 1; j < count; ++j) entries_[j - 1] = entries_[j];
      if (count == 1) {
        entries_.Clear();
      } else {
        entries_.Resize(count - 1);
      }
      return true;
    }
  }
  return false;
}

void WaitHandlerList::CallAll() {
  // Under the list's lock, so that a waiter that removes its handler never returns while its
  // handler still runs.
  Lock::Locker hold(&lock_);
  for (size_t i = 0; i < entries_.GetSize(); ++i) entries_[i].handler(entries_[i].data);
}

size_t WaitHandlerList::GetCount() {
  Lock::Locker hold(&lock_);
  return entries_.GetSize();
}

WaitableObject::WaitableObject(bool keepHandlers) {
  if (keepHandlers) handlers_ = new WaitHandlerList;
}

WaitableObject::~WaitableObject() {
  if (handlers_) handlers_->Release();
}

bool WaitableObject::AddWaitHandler(WaitHandler handler, void* data) {
  return handlers_ && handlers_->Add(handler, data);
}

bool WaitableObject::RemoveWaitHandler(WaitHandler handler, void* data) {
  return handlers_ && handlers_->Remove(handler, data);
}

WaitHandlerList* WaitableObject::TakeHandlerList() {
  WaitHandlerList* list = handlers_;
  if (list) list->AddRef();
  return list;
}

void WaitableObject::CallWaitHandlers() {
  // The extra reference keeps the list alive through CallAll even if the object releases its own
  // reference meanwhile.
  if (WaitHandlerList* list = TakeHandlerList()) {
    list->CallAll();
    list->Release();
  }
}

namespace {

struct WaitableWakeUp {
  WaitableObject* object;
  Event* event;
};

void WaitableWakeUpHandler(void* data) {
  auto* wake = static_cast<WaitableWakeUp*>(data);
  // Runs on the thread that called CallWaitHandlers; the pulse is sent only once the object really
  // is ready.
  if (wake->object->IsReady()) wake->event->PulseEvent();
}

}  // namespace

bool WaitableObject::Wait(int32_t milliseconds) {
  if (IsReady()) return true;
  if (milliseconds == 0 || !handlers_) return false;

  Event wakeEvent;
  WaitableWakeUp wake{this, &wakeEvent};
  if (!AddWaitHandler(WaitableWakeUpHandler, &wake)) return false;

  // Checked again after registering, since readiness that came between the first check and
  // AddWaitHandler called no handler for this wait.
  bool ready = IsReady();
  const uint32_t start = Timer::GetMilliseconds();
  int32_t left = milliseconds;
  while (!ready) {
    wakeEvent.Wait(left);
    ready = IsReady();
    if (ready || milliseconds < 0) continue;
    // Unsigned subtraction gives the right span even if the millisecond counter wraps.
    const uint32_t spent = Timer::GetMilliseconds() - start;
    if (spent >= uint32_t(milliseconds)) break;
    left = milliseconds - int32_t(spent);
  }
  // `wake` lives on this stack, so the handler must be off the list before returning.
  RemoveWaitHandler(WaitableWakeUpHandler, &wake);
  return ready;
}

}  // namespace Calyxa
