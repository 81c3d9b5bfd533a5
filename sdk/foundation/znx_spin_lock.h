#pragma once
// A one-word lock for sections of a few instructions. Not recursive; a waiting thread yields
// its time slice between attempts.

#include <atomic>
#include <cstdint>

class ZnxSpinLock {
 public:
  ZnxSpinLock() = default;
  ZnxSpinLock(const ZnxSpinLock&) = delete;
  ZnxSpinLock& operator=(const ZnxSpinLock&) = delete;

  void Lock();
  void Unlock() { mWord.store(0, std::memory_order_release); }
  bool IsLocked() const { return mWord.load(std::memory_order_acquire) != 0; }

 private:
  std::atomic<int64_t> mWord{0};
};

static_assert(sizeof(ZnxSpinLock) == 8, "the lock is one 64-bit word");
