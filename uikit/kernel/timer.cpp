#include "uikit/kernel/timer.h"

#include <ctime>
#include <mutex>

namespace Calyxa {

namespace {

// The lock outlives Start/Stop so that a stray GetTicks outside the kit's life is still safe.
std::mutex& TickLock() {
  static std::mutex lock;
  return lock;
}

TickCounter& Ticks() {
  static TickCounter ticks;
  return ticks;
}

uint64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

}  // namespace

uint64_t TickCounter::Advance(uint32_t milliseconds) {
  if (milliseconds < last_) ++wrapCount_;
  last_ = milliseconds;
  return ((uint64_t(wrapCount_) << 32) + milliseconds) * 1000u;
}

// The monotonic clock already has nanosecond resolution; there is no period to raise.
void Timer::Start() {}
void Timer::Stop() {}

uint32_t Timer::GetMilliseconds() { return uint32_t(MonotonicNanoseconds() / 1000000u); }

uint64_t Timer::GetTicks() {
  std::lock_guard<std::mutex> guard(TickLock());
  return Ticks().Advance(GetMilliseconds());
}

uint64_t Timer::GetCounter() { return MonotonicNanoseconds(); }

uint64_t Timer::GetCounterFrequency() { return 1000000000u; }

}  // namespace Calyxa
