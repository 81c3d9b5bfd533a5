#pragma once
// The kit's mutex (recursive by default; a non-recursive one may be given back by any thread)
// and the condition object that lets a thread wait for a change while it gives up a Mutex.

#include "uikit/kernel/lock.h"
#include "uikit/kernel/waitable.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {

class OsMutexHandle;

class Mutex : public WaitableObject {
 public:
  explicit Mutex(bool recursive = true, bool keepHandlers = false);
  ~Mutex() override;

  void Lock();
  bool TryLock();
  void Unlock();

  bool IsReady() override { return lockCount_ == 0; }
  AcquireInterface* GetAcquirer() override;
  int32_t GetLockCount() const { return lockCount_; }
  bool IsRecursive() const { return recursive_; }

  class Locker {
   public:
    explicit Locker(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
    ~Locker() { mutex_->Unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    Mutex* mutex_;
  };

 protected:
  bool AcquireIsAvailable() override;
  bool AcquireTryTake() override { return TryLock(); }
  bool AcquireUndoTake() override {
    Unlock();
    return true;
  }

 private:
  friend class MutexCondition;

  // Answers for a thread that already owns the mutex.
  class OwnerPart : public AcquireInterface {
   public:
    explicit OwnerPart(Mutex* owner) : owner_(owner) {}
    bool IsAvailable() override { return true; }
    bool TryTake() override { return owner_->TryLock(); }
    bool ConfirmTake() override { return true; }
    bool UndoTake() override {
      owner_->Unlock();
      return true;
    }

   private:
    Mutex* owner_;
  };

  OsMutexHandle* handle_;
  const bool recursive_;
  std::atomic<int32_t> lockCount_{0};
  OwnerPart ownerPart_{this};
};

class MutexCondition {
 public:
  MutexCondition() = default;
  ~MutexCondition();
  MutexCondition(const MutexCondition&) = delete;
  MutexCondition& operator=(const MutexCondition&) = delete;

  // With `mutex` held by the caller: gives it up completely, waits for a notify (milliseconds,
  // -1 forever) and takes it back as often as it was held. False at once when the mutex is not
  // locked, and on a timeout.
  bool Wait(Mutex* mutex, int32_t milliseconds = -1);
  void NotifyOne();
  void NotifyAll();

 private:
  struct Waiter;
  Waiter* TakeWaiter();

  Lock lock_;
  Waiter* freeList_ = nullptr;
  Waiter* head_ = nullptr;  // oldest
  Waiter* tail_ = nullptr;
};

}  // namespace Calyxa
