// setTimeout and setInterval as a host's frames meet them: the movie's timers are checked once per
// advance, and a compiled movie's calls number and fire as the language says.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kTimerProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/TimerRows.swf";
#else
const std::string kTimerProgram;
#endif

using TimerRowsTest = KitTest;

TEST_F(TimerRowsTest, IdsCountFromOneAndAZeroIntervalFiresOncePerCheck) {
  if (kTimerProgram.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kTimerProgram), "");
  // The first frame runs the program, then checks the timers once: the 0 ms timeout and interval
  // fire. Each frame checks them once more: the interval fires once, however long the frame was.
  ASSERT_EQ(player.Lines(), (std::vector<std::string>{"TimerRows.hx:21: ids 1 2 3", "TimerRows.hx:8: timeout",
                                                      "TimerRows.hx:15: interval 1"}));
  const float frames[] = {1.0f / 24.0f, 5.0f, 1.0f / 24.0f, 1.0f / 24.0f};
  const std::vector<std::vector<std::string>> expected = {
      {"TimerRows.hx:15: interval 2"},
      {"TimerRows.hx:15: interval 3"},
      {"TimerRows.hx:15: interval 4", "TimerRows.hx:18: end"},
      {},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t before = player.Lines().size();
    player.GetMovie()->Advance(frames[i], 0, false);
    const std::vector<std::string> added(player.Lines().begin() + long(before), player.Lines().end());
    EXPECT_EQ(added, expected[i]) << "advance " << i + 1;
  }
  EXPECT_TRUE(player.Errors().empty()) << player.Errors().front();
}

}  // namespace
}  // namespace Calyxa::Testing
