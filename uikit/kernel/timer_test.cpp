/*
 * Checks TickCounter's wrap handling on fixed readings, then that the live clock's ticks are whole
 * milliseconds, do not go back and match the millisecond clock to within one. It also checks that
 * the raw counter runs at 10^9 per second and does not decrease.
 */
#include "uikit/kernel/timer.h"

#include <gtest/gtest.h>

namespace Calyxa {
namespace {

TEST(Timer, TicksKeepCountingAcrossTheMillisecondWrap) {
  TickCounter ticks;
  const uint64_t before = ticks.Advance(0xFFFFFFF0u);
  // 5 is below the previous 0xFFFFFFF0, so one wrap is counted: (2^32 + 5) ms, which is 2^32 *
  // 1000 + 5000 microseconds.
  const uint64_t after = ticks.Advance(5);
  EXPECT_EQ(before, uint64_t(0xFFFFFFF0u) * 1000);
  EXPECT_EQ(after, (uint64_t(1) << 32) * 1000 + 5000);
  EXPECT_GT(after, before);
  EXPECT_EQ(ticks.Advance(5), after) << "an equal reading is no wrap";
}

TEST(Timer, ClockReadings) {
  // The readings sit between Start and Stop, which the test pairs.
  Timer::Start();
  const uint64_t first = Timer::GetTicks();
  const uint64_t second = Timer::GetTicks();
  EXPECT_EQ(first % 1000, 0u);
  EXPECT_GE(second, first);
  EXPECT_EQ(Timer::GetCounterFrequency(), 1000000000u);
  const uint64_t c1 = Timer::GetCounter();
  EXPECT_GE(Timer::GetCounter(), c1);
  // The tick count and the millisecond clock are one clock.
  EXPECT_EQ(uint32_t(Timer::GetTicks() / 1000) - Timer::GetMilliseconds() <= 1u ||
                Timer::GetMilliseconds() - uint32_t(Timer::GetTicks() / 1000) <= 1u,
            true);
  Timer::Stop();
}

}  // namespace
}  // namespace Calyxa
