/*
 * Tracks a float value against a total behind a spin lock held in ZnxMalloc memory, and turns it
 * into a percentage for a polling thread or an installed callback. Update, Complete and Reset
 * change the value, the status and the last-reported mark under the lock. Update and Complete then
 * call Notify outside the lock. A false answer from the callback sets the cancelled flag, and
 * Update then does nothing until Reset.
 */
#include "sdk/foundation/znx_progress.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_spin_lock.h"

namespace {

// 100 or more and not-a-number give 100; 0 or less gives 0.
float ClampPercent(float value) {
  // Written as a negated less-than so that NaN, which fails every comparison, falls to 100;
  // SetStepThreshold(NaN) therefore gives a step of 1.
  if (!(value < 100.0f)) return 100.0f;
  if (value <= 0.0f) return 0.0f;
  return value;
}

class Guard {
 public:
  explicit Guard(ZnxSpinLock* lock) : mLock(lock) { mLock->Lock(); }
  ~Guard() { mLock->Unlock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  ZnxSpinLock* mLock;
};

}  // namespace

// The lock is built by placement new in ZnxMalloc memory, so the destructor must run the lock's
// destructor by hand before ZnxFree.
ZnxProgress::ZnxProgress() : mLock(new (ZnxMalloc(sizeof(ZnxSpinLock))) ZnxSpinLock()) {}

ZnxProgress::~ZnxProgress() {
  mLock->~ZnxSpinLock();
  ZnxFree(mLock);
}

float ZnxProgress::Percent() const {
  float total = mTotal.load(std::memory_order_acquire);
  // An empty operation is complete.
  if (!(total > 0.0f)) return 100.0f;
  return ClampPercent(mCurrent.load(std::memory_order_acquire) / total * 100.0f);
}

void ZnxProgress::SetTotal(float total) {
  Guard guard(mLock);
  mTotal.store(total > 0.0f ? total : 0.0f, std::memory_order_release);
}

void ZnxProgress::SetStepThreshold(float percent) {
  Guard guard(mLock);
  mStep = ClampPercent(percent) / 100.0f;
}

void ZnxProgress::Update(float delta, const char* status) {
  if (mCancelled.load(std::memory_order_acquire)) return;
  float current;
  float total;
  {
    Guard guard(mLock);
    total = mTotal.load(std::memory_order_relaxed);
    current = mCurrent.load(std::memory_order_relaxed);
    // A delta that is not a number would poison every later value; it moves nothing.
    if (!std::isnan(delta)) {
      current += delta;
      if (current > total) current = total;
      if (current <= 0.0f) current = 0.0f;
      mCurrent.store(current, std::memory_order_release);
    }
    mStatus = status;
  }
  if (!mCallback) return;
  // The callback fires only when growth since the last report exceeds the step fraction of the
  // total. With total 100 and step 0.01, growth must pass 1, so a second Update of 1 reports 2
  // percent. Growth of zero never reports, even with step 0.
  if (current - mLastReported > mStep * total) {
    mLastReported = current;
    mCancelled.store(!Notify(), std::memory_order_release);
  }
}

void ZnxProgress::Reset() {
  Guard guard(mLock);
  mCurrent.store(0.0f, std::memory_order_release);
  mLastReported = 0.0f;
  mStatus.Clear();
  mCancelled.store(false, std::memory_order_release);
}

float ZnxProgress::GetProgress(ZnxString* status) {
  Guard guard(mLock);
  if (status) *status = mStatus;
  return Percent();
}

float ZnxProgress::GetPercent() const { return Percent(); }

bool ZnxProgress::Complete(const char* status) {
  {
    Guard guard(mLock);
    float total = mTotal.load(std::memory_order_relaxed);
    mCurrent.store(total, std::memory_order_release);
    mLastReported = total;
    mStatus = status;
  }
  return Notify();
}

bool ZnxProgress::Notify() {
  if (!mCallback) return true;
  // The status text is written only by the working thread, which is the one calling here.
  return mCallback(mUserData, Percent(), mStatus.CStr());
}

void ZnxProgress::Lock() {
  if (!mCallback) mLock->Lock();
}

void ZnxProgress::Unlock() {
  if (!mCallback) mLock->Unlock();
}

void ZnxProgress::SetCallback(ZnxProgressCallback callback, void* userData) {
  mCallback = callback;
  mUserData = userData;
}
