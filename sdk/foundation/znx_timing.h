#pragma once
// Sleeping and the high-resolution counter.

#include <cstdint>

// Sleeps for the given milliseconds; 0 gives up the rest of the time slice.
void ZnxSleep(uint32_t milliseconds);
// A monotonic counter in units of 1 / ZnxGetPerformanceFrequency() seconds.
int64_t ZnxGetPerformanceCount();
int64_t ZnxGetPerformanceFrequency();
