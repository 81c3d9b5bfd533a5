// A movie's two roads to its host: fscommand reaches the handler the host set on the movie, and
// navigateToURL the navigator it installed among the loader's states, for web addresses only;
// without them a movie's calls change nothing but the log.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/url_navigator.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/fscommand_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHostProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/HostRoads.swf";
#else
const std::string kHostProgram;
#endif

class RecordingNavigator : public UrlNavigator {
 public:
  void NavigateToUrl(const String& url) override { urls.push_back(url.ToCStr()); }
  std::vector<std::string> urls;
};

class RecordingCommands : public Orl::FSCommandHandler {
 public:
  void Callback(Orl::MovieImpl*, const char* command, const char* args) override { calls.emplace_back(command, args); }
  std::vector<std::pair<std::string, std::string>> calls;
};

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class HostRoadsTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kHostProgram.empty()) GTEST_SKIP() << "haxe is not installed";
  }
  // Plays the program until it printed "end".
  static void PlayToEnd(TestMoviePlayer& player) {
    ASSERT_TRUE(player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back() == "HostRoads.hx:13: end"; }, 10))
        << "the program did not end; log:\n" << (player.Errors().empty() ? "" : player.Errors().front());
  }
};

TEST_F(HostRoadsTest, CommandsAndWebAddressesReachTheHostsHooks) {
  TestMoviePlayer player;
  auto* navigator = new RecordingNavigator;
  player.SetLoaderState(State_UrlNavigator, navigator);
  ASSERT_EQ(player.Open(kHostProgram, false), "");
  auto* commands = new RecordingCommands;
  player.GetMovie()->SetFSCommandHandler(commands);
  PlayToEnd(player);
  // One text gives the empty argument text.
  const std::vector<std::pair<std::string, std::string>> calls = {{"quit", ""}, {"title", "Vistrel"}};
  EXPECT_EQ(commands->calls, calls);
  // The file address never reaches the host; the log says why.
  EXPECT_EQ(navigator->urls, std::vector<std::string>{"https://example.org/a?b=1"});
  EXPECT_TRUE(Contains(player.Errors(), "navigateToURL refused file:///etc/passwd")) << player.Errors().size();
  player.GetMovie()->SetFSCommandHandler(nullptr);
  commands->Release();
  player.SetLoaderState(State_UrlNavigator, nullptr);
  navigator->Release();
}

TEST_F(HostRoadsTest, WithoutHooksTheCallsOnlyLog) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kHostProgram), "");
  PlayToEnd(player);
  EXPECT_TRUE(Contains(player.Errors(), "navigateToURL failed! UrlNavigator state is not installed."));
}

}  // namespace
}  // namespace Calyxa::Testing
