/*
 * Implements Mutex over an OS mutex handle built on GlobalHeap, mirroring the hold count in
 * lockCount_ for the waitable queries; the final Unlock runs the wait handlers. MutexCondition
 * queues waiters oldest first in a doubly linked list guarded by lock_, recycling them through a
 * free list. Wait gives the mutex up completely, blocks on its waiter's event and takes the mutex
 * back, while NotifyOne and NotifyAll dequeue waiters and set their events.
 */
#include "uikit/kernel/mutex.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/os_sync.h"

#include <new>

namespace Calyxa {

namespace {

template <typename T, typename... Args>
T* MutexNewOnGlobalHeap(Args... args) {
  // Alignment is at least 16; the result is null with no GlobalHeap or a failed allocation.
  void* memory = GlobalHeap ? GlobalHeap->Alloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T)) : nullptr;
  return memory ? new (memory) T(args...) : nullptr;
}

template <typename T>
void MutexDeleteOnGlobalHeap(T* object) {
  // A null object is ignored.
  if (!object) return;
  object->~T();
  GlobalHeap->Free(object);
}

}  // namespace

Mutex::Mutex(bool recursive, bool keepHandlers)
    : WaitableObject(keepHandlers), handle_(MutexNewOnGlobalHeap<OsMutexHandle>(recursive)), recursive_(recursive) {}

Mutex::~Mutex() { MutexDeleteOnGlobalHeap(handle_); }

// Timeout -1 waits forever; the count rises only when the take succeeds.
void Mutex::Lock() {
  if (handle_->Take(-1)) ++lockCount_;
}

bool Mutex::TryLock() {
  if (!handle_->Take(0)) return false;
  ++lockCount_;
  return true;
}

void Mutex::Unlock() {
  // The count drops before the release and comes back if the release fails; handlers run only
  // after a successful release of the last hold.
  const int32_t before = lockCount_--;
  // The list is taken before the release: once released, another thread may destroy the mutex.
  WaitHandlerList* list = before == 1 ? TakeHandlerList() : nullptr;
  if (!handle_->Release()) {
    ++lockCount_;
  } else if (list) {
    list->CallAll();
  }
  if (list) list->Release();
}

// When locked, a zero-timeout probe tells the owner apart, and the owner is given ownerPart_,
// which reports the mutex as available.
AcquireInterface* Mutex::GetAcquirer() {
  if (lockCount_ == 0) return OwnAcquirer();
  if (handle_->Take(0)) {
    // Only the owner of a recursive mutex can take it while it is locked.
    handle_->Release();
    return &ownerPart_;
  }
  return OwnAcquirer();
}

bool Mutex::AcquireIsAvailable() {
  if (lockCount_ == 0) return true;
  if (!handle_->Take(0)) return false;
  handle_->Release();
  return true;
}

// next and prev link the wait queue; the free list uses next only.
struct MutexCondition::Waiter {
  OsEvent event;
  Waiter* next = nullptr;
  Waiter* prev = nullptr;
};

MutexCondition::~MutexCondition() {
  while (freeList_) {
    Waiter* next = freeList_->next;
    MutexDeleteOnGlobalHeap(freeList_);
    freeList_ = next;
  }
}

// Caller holds lock_; a recycled or new waiter is appended at the tail.
MutexCondition::Waiter* MutexCondition::TakeWaiter() {
  Waiter* waiter = freeList_;
  if (waiter) {
    freeList_ = waiter->next;
  } else {
    waiter = MutexNewOnGlobalHeap<Waiter>();
    if (!waiter) return nullptr;
  }
  waiter->next = nullptr;
  waiter->prev = tail_;
  if (tail_) {
    tail_->next = waiter;
  } else {
    head_ = waiter;
  }
  tail_ = waiter;
  return waiter;
}

bool MutexCondition::Wait(Mutex* mutex, int32_t milliseconds) {
  if (mutex->lockCount_ == 0) return false;
  Waiter* waiter;
  {
    Lock::Locker hold(&lock_);
    waiter = TakeWaiter();
  }
  if (!waiter) return false;

  // A recursive mutex is released once per hold, e.g. 3 releases for a count of 3; a non-recursive
  // one is released once.
  const int32_t held = mutex->lockCount_;
  mutex->lockCount_ = 0;
  const int32_t releases = mutex->recursive_ ? held : 1;
  for (int32_t i = 0; i < releases; ++i) mutex->handle_->Release();
  // Handlers run because the mutex is now free.
  mutex->CallWaitHandlers();

  const bool signalled = waiter->event.Wait(milliseconds);

  {
    Lock::Locker hold(&lock_);
    // A notify dequeues what it signals; a waiter that timed out takes itself out.
    if (head_ == waiter || waiter->prev) {
      if (waiter->prev) waiter->prev->next = waiter->next; else head_ = waiter->next;
      if (waiter->next) waiter->next->prev = waiter->prev; else tail_ = waiter->prev;
    }
    // Reset makes a recycled waiter start unsignalled.
    waiter->event.Reset();
    waiter->prev = nullptr;
    waiter->next = freeList_;
    freeList_ = waiter;
  }
  // Recursive: held takes of the OS handle. Non-recursive: one take, and the remaining holds are
  // only counted back.
  for (int32_t i = 0; i < held; ++i) {
    if (mutex->recursive_ || i == 0) {
      if (mutex->handle_->Take(-1)) ++mutex->lockCount_;
    } else {
      ++mutex->lockCount_;
    }
  }
  return signalled;
}

void MutexCondition::NotifyOne() {
  Lock::Locker hold(&lock_);
  Waiter* waiter = head_;
  if (!waiter) return;
  head_ = waiter->next;
  if (head_) head_->prev = nullptr; else tail_ = nullptr;
  // Cleared links let Wait see the waiter was already dequeued.
  waiter->next = waiter->prev = nullptr;
  waiter->event.Set();
}

void MutexCondition::NotifyAll() {
  Lock::Locker hold(&lock_);
  while (Waiter* waiter = head_) {
    head_ = waiter->next;
    waiter->next = waiter->prev = nullptr;
    waiter->event.Set();
  }
  tail_ = nullptr;
}

}  // namespace Calyxa
