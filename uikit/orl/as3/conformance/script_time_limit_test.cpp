// A script that never returns, met as a host meets it: robust/Endless.hx spins forever in an
// enterFrame listener and in a timer, each inside a try that would catch anything. The host's
// time limit (a short one the test gives through the movie's action control) abandons each spin with ScriptTimeoutError 1502, which
// no handler of the spinning script catches, and the movie's frames go on. The program's recursions
// through native code end in Error 1023 instead of overflowing the native stack.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kEndlessDir = VISTREL_CONFORMANCE_DIR;
#else
const std::string kEndlessDir;
#endif

class ScriptTimeLimitTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kEndlessDir.empty()) GTEST_SKIP() << "haxe is not installed";
  }
};

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// How many lines hold `text`.
long Holding(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST_F(ScriptTimeLimitTest, EndlessScriptsAreAbandonedAndTheFramesGoOn) {
  {
    TestMoviePlayer plain;
    ASSERT_EQ(plain.Open(kEndlessDir + "/robust/Endless.swf", false), "");
    EXPECT_EQ(plain.GetMovie()->GetScriptRoot()->GetScriptTimeLimit(), std::chrono::seconds(15)) << "the default";
  }
  // The host's action control gives the movie its limit.
  TestMoviePlayer player;
  auto* control = new Orl::ActionControl;
  control->ScriptTimeLimitMs = 100;
  player.SetActionControl(control);
  control->Release();
  ASSERT_EQ(player.Open(kEndlessDir + "/robust/Endless.swf"), "");
  EXPECT_EQ(player.GetMovie()->GetScriptRoot()->GetScriptTimeLimit(), std::chrono::milliseconds(100));
  const auto& lines = player.Lines();
  ASSERT_TRUE(player.PlayUntil([&] { return Holding(lines, ": frame 6") == 1; }, 12)) << JoinedLines(lines) << JoinedLines(player.Errors());

  const std::string all = JoinedLines(lines);
  EXPECT_EQ(Holding(lines, "toString recursion: error 1023"), 1) << all;
  EXPECT_EQ(Holding(lines, "getter recursion: error 1023"), 1) << all;
  EXPECT_EQ(Holding(lines, "spinning in a listener"), 1) << all;
  EXPECT_EQ(Holding(lines, "spinning in a timer"), 1) << all;
  // The spins' own handlers never ran, nor anything after them.
  EXPECT_EQ(Holding(lines, "caught"), 0) << all;
  EXPECT_EQ(Holding(lines, "left "), 0) << all;
  // Each abandoned spin is logged as the movie's uncaught error.
  EXPECT_EQ(Holding(player.Errors(), "ScriptTimeoutError: Error #1502"), 2) << JoinedLines(player.Errors());
}

}  // namespace
}  // namespace Calyxa::Testing
