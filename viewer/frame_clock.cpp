/*
 * Measures frame time on the steady clock in nanoseconds and averages the last 16 deltas into
 * frames per second. Tick records each delta, UpdateStatistics reads the one last recorded, and
 * all state lives in one function-local static that Reset replaces.
 */
#include "viewer/frame_clock.h"

#include <chrono>

namespace {

// The counter counts nanoseconds of the monotonic clock.
constexpr int64_t kFrequency = 1000000000;
constexpr int64_t kQuarterSecond = kFrequency / 4;
constexpr int64_t kTicksPerMillisecond = kFrequency / 1000;

struct ClockState {
  int64_t previous = 0;
  bool started = false;
  int64_t lastDelta = 0;
  int64_t ring[16] = {};
  int32_t ringIndex = 0;
  int64_t accumulator = 0;
  float framesPerSecond = 60.0f;
  int32_t frameMilliseconds = 1;
};

ClockState& State() {
  static ClockState state;
  return state;
}

int64_t Counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

float FrameClock::Tick() {
  ClockState& s = State();
  int64_t now = Counter();
  // The first tick has no previous frame: measuring from the counter's origin would hand the
  // first update the machine's uptime as its frame time.
  s.lastDelta = s.started ? now - s.previous : 0;
  s.previous = now;
  s.started = true;
  return static_cast<float>(static_cast<double>(s.lastDelta) / static_cast<double>(kFrequency));
}

void FrameClock::UpdateStatistics(float& framesPerSecond, int32_t& frameMilliseconds) {
  ClockState& s = State();
  s.ring[s.ringIndex] = s.lastDelta;
  s.ringIndex = (s.ringIndex + 1) % 16;
  // A refresh waits for a quarter second of deltas: at about 16.7 ms per frame, 15 calls pass 250
  // ms and the 16th averages the ring.
  if (s.accumulator < kQuarterSecond) {
    s.accumulator += s.lastDelta;
  } else {
    int64_t sum = 0;
    for (int64_t d : s.ring) sum += d;
    int64_t average = sum / 16;
    // An all-zero ring would divide by zero, so the old rate stays.
    if (average > 0) {
      s.framesPerSecond = static_cast<float>(kFrequency) / static_cast<float>(average);
    }
    // This is the time since the latest tick, not the last delta.
    s.frameMilliseconds = static_cast<int32_t>((Counter() - s.previous) / kTicksPerMillisecond);
    s.accumulator %= kQuarterSecond;
  }
  framesPerSecond = s.framesPerSecond;
  frameMilliseconds = s.frameMilliseconds;
}

void FrameClock::Reset() { State() = ClockState(); }
