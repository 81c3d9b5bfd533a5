#pragma once
// The frame clock of the idle loop and the frames-per-second statistics of the frame.
#include <cstdint>

namespace FrameClock {
// Seconds since the previous tick; the first tick gives 0.
float Tick();
// Once per rendered frame: refreshed at most four times a second, averaging the last 16
// frame times.
void UpdateStatistics(float& framesPerSecond, int32_t& frameMilliseconds);
// Back to the start state (tests).
void Reset();
}  // namespace FrameClock
