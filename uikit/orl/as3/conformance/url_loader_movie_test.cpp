// URLLoader as a movie meets it: a compiled haxe program loads the port of a Python peer on
// 127.0.0.1 from a file beside it, then text, bytes and variables over http, posts URLVariables,
// asks for a missing path and for a file outside its folder. The peer logs what arrived.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/script_url.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kNetProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/NetLoads.swf";
#else
const std::string kNetProgram;
#endif

// The trace lines without haxe's "File.hx:line: " prefix.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const size_t at = line.find(": ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return out;
}

class UrlLoaderMovieTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kNetProgram.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/netloads_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::create_directories(top + "/movie");
    fs::copy_file(kNetProgram, top + "/movie/NetLoads.swf");
    std::ofstream(top + "/secret.txt") << "secret";
  }
  void TearDown() override {
    Orl::ScriptUrl::ClearAllowedHosts();
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  std::string top;
};

TEST_F(UrlLoaderMovieTest, TextBytesVariablesAndAPostFromALoopbackPeer) {
  RunningChild peer({Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/conformance/testdata/net_peer.py"});
  const std::string port = peer.ReadLine();
  ASSERT_FALSE(port.empty()) << "the peer did not start";
  std::ofstream(top + "/movie/port.txt") << port << "\n";
  Orl::ScriptUrl::AllowHost("127.0.0.1");

  TestMoviePlayer player;
  ASSERT_EQ(player.Open(top + "/movie/NetLoads.swf"), "");
  const bool ended = player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back().find("bye complete") != std::string::npos; }, 400);
  const std::vector<std::string> expected = {
      "text open",
      "text progress 6 6",
      "text complete h\xC3\xA9llo",
      "binary open",
      "binary progress 3 3",
      "binary complete 3:0,1,255",
      "variables open",
      "variables progress 11 11",
      "variables complete a=1 b=x&y",
      "post open",
      "post progress 6 6",
      "post complete posted",
      "missing ioError Can't open <peer>/missing",
      "outside ioError Can't open ../secret.txt",
      "bye open",
      "bye progress 3 3",
      "bye complete bye",
  };
  EXPECT_TRUE(ended) << (player.Errors().empty() ? "" : player.Errors().front());
  EXPECT_EQ(Texts(player.Lines()), expected);

  // What reached the peer: the method, the path and the body, the variables form-encoded.
  const std::vector<std::string> arrived = peer.Finish();
  const std::vector<std::string> requests = {"GET /text ", "GET /bin ", "GET /vars ", "POST /post q=a%20b%2Ec", "GET /missing ",
                                             "GET /bye "};
  EXPECT_EQ(arrived, requests);
}

}  // namespace
}  // namespace Calyxa::Testing
