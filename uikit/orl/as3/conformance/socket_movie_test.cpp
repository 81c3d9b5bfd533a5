// flash.net.Socket as a movie meets it: a compiled haxe program talks to a Python peer on
// 127.0.0.1 through the runtime's socket worker (the peer's port allowed by the test, as a host
// would allow it).

#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/script_url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kSocketProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/NetSocket.swf";
#else
const std::string kSocketProgram;
#endif

std::vector<std::string> TraceTexts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const size_t at = line.find(": ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return out;
}

class SocketMovieTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kSocketProgram.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/netsocket_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::copy_file(kSocketProgram, top + "/NetSocket.swf");
  }
  void TearDown() override {
    SocketImplFactory::ClearAllowedPeers();
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  std::string top;
};

TEST_F(SocketMovieTest, TypedBytesBothWaysThenThePeersCloseARefusalAndADeniedPeer) {
  RunningChild peer({Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/conformance/testdata/socket_peer.py"});
  const std::string port = peer.ReadLine();
  ASSERT_FALSE(port.empty()) << "the peer did not start";
  std::ofstream(top + "/port.txt") << port << "\n";
  SocketImplFactory::AllowPeer(0x7F000001u, uint16_t(std::stoi(port)));

  TestMoviePlayer player;
  ASSERT_EQ(player.Open(top + "/NetSocket.swf"), "");
  // The worker runs in real time: frames a little apart, bounded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline &&
         (player.Lines().empty() || player.Lines().back().find("denied") == std::string::npos)) {
    player.PlayUntil([] { return false; }, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<std::string> expected = {
      "port read",
      // Connecting is not connected: `connected` turns true with the connection.
      "connecting false",
      "connect true",
      "string ab",
      // Bytes that came before the peer's close stay readable; a read of four of the three left
      // reports, fails with EOFError and consumes nothing.
      "close false 3",
      "ioError AS3 Net Socket: Failed to read Int",
      "eof 3",
      "bytes 1 2 3",
      "refused ioError false",
      // A peer the host has not allowed (only the peer's own port is) is refused at once.
      "denied securityError false",
  };
  EXPECT_EQ(TraceTexts(player.Lines()), expected) << (player.Errors().empty() ? "" : player.Errors().front());
  // Big-endian 1, little-endian 1, and the string with its length least significant byte first.
  const std::vector<std::string> arrived = peer.Finish();
  for (const std::string& e : player.Errors()) ADD_FAILURE() << "movie: " << e;
  ASSERT_FALSE(arrived.empty());
  EXPECT_EQ(arrived[0], "00 00 00 01 01 00 00 00 02 00 61 62");
}

}  // namespace
}  // namespace Calyxa::Testing
