#pragma once
// How far a long operation (an import or an export) has got.
//
// The host either installs a callback, which runs on the working thread whenever the value has
// grown by more than the step since the last call, or polls GetProgress / GetPercent from
// another thread. The value, the total and the status text are always changed and read under
// the lock, so polling is safe in both modes; the callback itself runs outside the lock.

#include <atomic>

#include "sdk/foundation/znx_string.h"

class ZnxSpinLock;

// Answers true to go on, false to ask the operation to stop.
using ZnxProgressCallback = bool (*)(void* userData, float percent, const char* status);

class ZnxProgress {
 public:
  ZnxProgress();
  ~ZnxProgress();

  ZnxProgress(const ZnxProgress&) = delete;
  ZnxProgress& operator=(const ZnxProgress&) = delete;

  // Values that are not greater than 0 (or not a number) give 0, which reads as 100 percent.
  void SetTotal(float total);
  // The percent of the total the value must grow by between two callbacks, clamped to 0..100.
  void SetStepThreshold(float percent);
  // Adds delta (clamped into 0..total) and sets the status text; calls the callback when due.
  // Does nothing once cancelled.
  void Update(float delta, const char* status);
  void Reset();
  // The percentage; copies the status text when status is not null.
  float GetProgress(ZnxString* status);
  float GetPercent() const;
  bool Complete(const char* status);
  void Cancel() { mCancelled.store(true, std::memory_order_release); }
  bool IsCancelled() const { return mCancelled.load(std::memory_order_acquire); }
  // Calls the callback with the current state; true without one.
  bool Notify();

  // Only while no callback is installed, as before; the operations above lock by themselves.
  void Lock();
  void Unlock();

  // The host must not change the callback while an operation runs.
  void SetCallback(ZnxProgressCallback callback, void* userData);
  ZnxProgressCallback GetCallback() const { return mCallback; }
  void* GetUserData() const { return mUserData; }

  float GetTotal() const { return mTotal.load(std::memory_order_acquire); }
  float GetStep() const { return mStep; }

 private:
  float Percent() const;

  ZnxSpinLock* mLock;
  std::atomic<float> mCurrent{0.0f};
  float mLastReported = 0.0f;
  std::atomic<float> mTotal{100.0f};
  float mStep = 0.01f;
  ZnxString mStatus;
  ZnxProgressCallback mCallback = nullptr;
  void* mUserData = nullptr;
  std::atomic<bool> mCancelled{false};
};
