#pragma once
// The kit's lock: recursive on one thread, like the critical section it stands for.

#include <mutex>

namespace Calyxa {

class Lock {
 public:
  // Spinning before sleeping is left to the mutex; every kit owner passes 0.
  explicit Lock(unsigned spinCount = 0) { (void)spinCount; }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void DoLock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

  class Locker {
   public:
    explicit Locker(Lock* lock) : lock_(lock) { if (lock_) lock_->DoLock(); }
    ~Locker() { if (lock_) lock_->Unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    Lock* lock_;
  };

 private:
  std::recursive_mutex mutex_;
};

}  // namespace Calyxa
