/*
 * Wraps POSIX calls to sleep for a number of milliseconds, with interrupted sleeps resumed, and to
 * read a monotonic clock as a nanosecond count whose frequency is fixed at 10^9.
 */
#include "sdk/foundation/znx_timing.h"

#include <cerrno>
#include <ctime>

#include <sched.h>

void ZnxSleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // Splits the milliseconds into seconds and nanoseconds; 1500 gives 1 s and 500000000 ns.
  timespec wanted{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
  // When a signal interrupts nanosleep, it writes the time still left here, and the loop sleeps
  // that remainder. Any other error ends the sleep.
  timespec left{};
  while (nanosleep(&wanted, &left) != 0 && errno == EINTR) wanted = left;
}

int64_t ZnxGetPerformanceCount() {
  timespec now{};
  // A failing clock reads as 0.
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t ZnxGetPerformanceFrequency() {
  // The counter counts nanoseconds; the value is settled once for the process.
  static const int64_t frequency = [] {
    timespec resolution{};
    // If the resolution query works, the frequency is 10^9, matching the nanosecond count; if it
    // fails, it is 1.
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 ? int64_t{1000000000} : int64_t{1};
  }();
  return frequency;
}
