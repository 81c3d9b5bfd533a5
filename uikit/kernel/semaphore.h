#pragma once
// The kit's counting semaphore: taking raises the count up to the maximum, giving back lowers it.

#include "uikit/kernel/mutex.h"
#include "uikit/kernel/waitable.h"

#include <cstdint>

namespace Calyxa {

class Semaphore : public WaitableObject {
 public:
  explicit Semaphore(int32_t maxCount = 1, bool keepHandlers = false);

  bool IsReady() override;
  AcquireInterface* GetAcquirer() override { return OwnAcquirer(); }
  int32_t GetCount();

 protected:
  bool AcquireIsAvailable() override { return IsReady(); }
  bool AcquireTryTake() override;
  bool AcquireUndoTake() override;

 private:
  const int32_t maxCount_;
  int32_t count_ = 0;
  Mutex mutex_;
  MutexCondition condition_;
};

}  // namespace Calyxa
