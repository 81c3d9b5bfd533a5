#pragma once
// The kit's manual event, with a pulse that exactly one wait reads.

#include "uikit/kernel/mutex.h"
#include "uikit/kernel/waitable.h"

#include <cstdint>

namespace Calyxa {

class Event : public WaitableObject {
 public:
  explicit Event(bool initialState = false, bool keepHandlers = false);

  bool SetEvent();
  bool PulseEvent();
  bool ResetEvent();
  // The state after waiting up to the time (milliseconds, -1 forever, 0 no wait). A pulsed state
  // is cleared by the wait that reads it.
  bool Wait(int32_t milliseconds = -1);

  bool IsReady() override;
  AcquireInterface* GetAcquirer() override { return OwnAcquirer(); }

 protected:
  bool AcquireIsAvailable() override { return IsReady(); }
  bool AcquireTryTake() override { return IsReady(); }
  bool AcquireConfirmTake() override;

 private:
  void Raise(bool temporary);

  bool state_;
  bool temporary_ = false;
  Mutex mutex_;
  MutexCondition condition_;
};

}  // namespace Calyxa
