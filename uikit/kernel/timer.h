#pragma once
// The kit's clock: a 32-bit millisecond clock, a microsecond tick count that keeps counting
// across the millisecond clock's wrap, and a raw high-resolution counter.

#include <cstdint>

namespace Calyxa {

// Turns successive readings of a wrapping 32-bit millisecond clock into a 64-bit microsecond
// count: a reading below the previous one means the clock wrapped.
class TickCounter {
 public:
  uint64_t Advance(uint32_t milliseconds);

 private:
  uint32_t last_ = 0;
  uint32_t wrapCount_ = 0;
};

class Timer {
 public:
  static void Start();
  static void Stop();

  // Milliseconds of the monotonic clock, wrapping every 2^32 ms like the 32-bit clock the kit's
  // time arithmetic was written for.
  static uint32_t GetMilliseconds();
  // Microseconds, always a multiple of 1000; never goes back when the millisecond clock wraps.
  static uint64_t GetTicks();
  static uint64_t GetCounter();
  static uint64_t GetCounterFrequency();
};

}  // namespace Calyxa
