// Loader over HTTP as a screen meets it: python's http.server on 127.0.0.1 serves the compiled
// host programs; the host allows 127.0.0.1 for script loads; LoaderHost (host/LoaderHost.hx) is
// asked by its host to load LoaderChild.swf, then a file that is not there. The expected events
// are the Loader's order (open, progress with the SWF header's length, init with the content set,
// complete in a later pass) and, for the missing file, one ioError "Error reading <URL>".

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/classes/display/loader_classes.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/movie/script_url.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHostDir = std::string(VISTREL_CONFORMANCE_DIR) + "/host";
#else
const std::string kHostDir;
#endif

// python3 -m http.server on a free port of 127.0.0.1, serving one folder; ended by its own id.
class LocalHttpServer {
 public:
  explicit LocalHttpServer(const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The server goes with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // "Serving HTTP on 127.0.0.1 port 43210 (http://127.0.0.1:43210/) ..."
    FILE* out = fdopen(fds[0], "r");
    char line[256];
    if (out && std::fgets(line, sizeof(line), out)) {
      const char* at = std::strstr(line, " port ");
      if (at) port_ = std::atoi(at + 6);
    }
    // The server keeps writing its log into the pipe: a reader drains it.
    drain_ = fork();
    if (drain_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      while (out && std::fgets(line, sizeof(line), out)) {
      }
      _exit(0);
    }
    if (out) std::fclose(out);
  }
  ~LocalHttpServer() {
    for (pid_t pid : {pid_, drain_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  int GetPort() const { return port_; }

 private:
  pid_t pid_ = -1;
  pid_t drain_ = -1;
  int port_ = 0;
};

// The version byte of the SWF header (byte 3).
uint32_t HeaderVersion(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[4] = {};
  file.read(reinterpret_cast<char*>(header), 4);
  return header[3];
}

// The file length that the SWF header's bytes 4 to 7 give.
uint32_t HeaderLength(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[8] = {};
  file.read(reinterpret_cast<char*>(header), 8);
  return uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
}

using LoaderTest = KitTest;

TEST_F(LoaderTest, LoadsAMovieOverHttpAndReportsAMissingOne) {
  if (kHostDir.empty()) GTEST_SKIP() << "haxe or python3 is not installed";
  LocalHttpServer server(kHostDir);
  ASSERT_GT(server.GetPort(), 0) << "the HTTP server started";
  Orl::ScriptUrl::AllowHost("127.0.0.1");
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kHostDir + "/LoaderHost.swf"), "");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
  const auto has = [&](const std::string& prefix) {
    return std::any_of(player.Lines().begin(), player.Lines().end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  auto text = [&] {
    std::string all;
    for (const std::string& l : player.Lines()) all += l + "\n";
    for (const std::string& e : player.Errors()) all += "error: " + e + "\n";
    return all;
  };
  ASSERT_TRUE(player.PlayUntil([&] { return !player.Lines().empty(); }, 5)) << text();

  ASSERT_TRUE(player.GetMovie()->Invoke("root.host.load", nullptr, "%s", (base + "LoaderChild.swf").c_str())) << text();
  player.PlayUntil([&] { return has("complete"); }, 60);
  const uint32_t total = HeaderLength(kHostDir + "/LoaderChild.swf");
  const std::vector<std::string> expected = {
      "ready",
      "before |0 0 unknown 3",
      "asked",
      "open",
      "progress " + std::to_string(total) + " " + std::to_string(total),
      "child ran",
      "init true 400x300 " + std::to_string(HeaderVersion(kHostDir + "/LoaderChild.swf")) + " 55",
      "complete true " + std::to_string(total),
  };
  EXPECT_EQ(player.Lines(), expected) << text();

  ASSERT_TRUE(player.GetMovie()->Invoke("root.host.unload", nullptr, nullptr));
  EXPECT_EQ(player.Lines().back(), "unloaded true") << text();

  const size_t before = player.Lines().size();
  ASSERT_TRUE(player.GetMovie()->Invoke("root.host.load", nullptr, "%s", (base + "missing.swf").c_str()));
  player.PlayUntil([&] { return has("ioError"); }, 60);
  player.PlayUntil([] { return false; }, 5);
  const std::vector<std::string> after(player.Lines().begin() + std::ptrdiff_t(before), player.Lines().end());
  const std::vector<std::string> expectedMissing = {"before |0 0 unknown 3", "asked", "ioError Error reading " + base + "missing.swf"};
  EXPECT_EQ(after, expectedMissing) << text();
  Orl::ScriptUrl::ClearAllowedHosts();
  // The Loader a static kept goes while the movie's render context is there: a display object
  // a script still holds when the movie goes would release its render node after the context.
  ASSERT_TRUE(player.GetMovie()->Invoke("root.host.drop", nullptr, nullptr));
  player.GetMovie()->GetScriptRoot()->CollectOnNextFrame(2);
  player.PlayUntil([] { return false; }, 3);
}

TEST_F(LoaderTest, EventsAndLogsShowNoCredentialsOrQuery) {
  struct Row {
    const char* url;
    const char* shown;
  } rows[] = {
      {"http://user:secret@example.org:8080/a/b.swf?token=1#x", "http://example.org:8080/a/b.swf"},
      {"https://example.org/c.swf", "https://example.org/c.swf"},
      {"movies/d.swf?x=@y", "movies/d.swf"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(std::string(Orl::AS3::PublicUrlOf(row.url).ToCStr()), row.shown) << row.url;
}

}  // namespace
}  // namespace Calyxa::Testing
