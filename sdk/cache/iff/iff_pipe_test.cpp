#include "sdk/cache/iff/iff_pipe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/cache/iff/iff_stream.h"
#include "sdk/cache/iff/iff_test_support.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "platform/machine_skip_test_support.h"

namespace {

template <class S>
std::string ReadAll(S* s) {
  std::string bytes;
  char block[4096];
  typename S::Width::Offset n;
  while ((n = IffReadBytes(s, block, static_cast<typename S::Width::Offset>(sizeof block))) > 0)
    bytes.append(block, static_cast<size_t>(n));
  return bytes;
}

// Text that LZW codes at every width and whose later part compresses badly, so that the
// compressor clears its table.
std::string CompressibleThenNot(size_t n) {
  std::string text;
  std::mt19937 random(5);
  while (text.size() < n / 2) text += "the cache of frame " + std::to_string(text.size() % 977) + "; ";
  while (text.size() < n) text.push_back(static_cast<char>(random()));
  return text;
}

}  // namespace

TEST(IffPipe, ReadsWhatACommandWrites) {
  ZnxTestFolder folder;
  const std::string path = folder.WriteFile("in.txt", "round trip\nthrough cat\n");
  const char* argv[] = {"cat", path.c_str(), nullptr};
  IffStream* s = IffOpenPipeNew(argv, "r");
  ASSERT_NE(s, nullptr) << IffError;
  EXPECT_TRUE(s->root.flags & kIffNotSeekable);
  EXPECT_STREQ(s->common.node.name, ("cat " + path).c_str());
  const pid_t child = s->helper;
  EXPECT_GT(child, 0);
  EXPECT_EQ(ReadAll(s), "round trip\nthrough cat\n");
  EXPECT_EQ(IffClose(s), 0);
  // The close waited for the child: it is gone, not a zombie to wait for.
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);

  const char* missing[] = {"no-such-program-anywhere", nullptr};
  EXPECT_EQ(IffOpenPipeNew(missing, "r"), nullptr);
  EXPECT_EQ(IffError, 40);
  const char* shell[] = {"sh", "-c", "exit 3", nullptr};
  EXPECT_EQ(IffRunCommand(shell), 0);  // started and waited for; the exit code is not looked at
  EXPECT_EQ(IffRunCommand(missing), -1);
}

TEST(IffPipe, WritesToACommandsInput) {
  ZnxTestFolder folder;
  const std::string out = folder.Sub("out.txt");
  const std::string of = "of=" + out;
  const char* argv[] = {"dd", of.c_str(), "status=none", nullptr};
  IffStream8* s = IffOpenPipeNew<IffStream8>(argv, "w");
  ASSERT_NE(s, nullptr) << IffError;
  EXPECT_EQ(IffWriteBytes(s, "piped bytes", 11), 11);
  EXPECT_EQ(IffClose(s), 0);
  EXPECT_EQ(folder.ReadFile(out), "piped bytes");  // complete once the close returns
  // A record re-used for the pipe.
  const std::string path = folder.WriteFile("in.txt", "abc");
  IffStream* record = IffOpen(path.c_str(), "r");
  ASSERT_NE(record, nullptr);
  const char* cat[] = {"cat", path.c_str(), nullptr};
  IffStream* on = IffOpenPipeOn(cat, "r", record);
  ASSERT_EQ(on, record);
  EXPECT_EQ(ReadAll(on), "abc");
  IffClose(on);
}

// Input in the compress format is decoded in process, from a file and from a pipe.
TEST(IffPipe, CompressedInputIsDecoded) {
  if (access("/usr/bin/compress", X_OK) != 0) GTEST_SKIP() << "compress (ncompress) is needed";
  ZnxTestFolder folder;
  for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(300000)}) {
    const std::string original = CompressibleThenNot(n);
    const std::string plain = folder.WriteFile("data", original);
    std::string compressed;
    ASSERT_TRUE(ZnxRunTool({"/usr/bin/compress", "-c", "-f", plain}, compressed) || !compressed.empty());
    ASSERT_GE(compressed.size(), 3u);
    ASSERT_EQ(compressed.substr(0, 2), "\x1F\x9D");
    const std::string z = folder.WriteFile("data.Z", compressed);
    IffStream* s = IffOpen(z.c_str(), "r");
    ASSERT_NE(s, nullptr) << n;
    EXPECT_TRUE(s->root.flags & kIffNotSeekable);
    EXPECT_EQ(ReadAll(s), original) << n;
    IffClose(s);
    FifoWriter fifo(folder, ("pipe" + std::to_string(n)).c_str(), compressed);
    IffStream8* p = IffOpen<IffStream8>(fifo.Path().c_str(), "r");
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(ReadAll(p), original) << n;
    IffClose(p);
  }
  // Damage stops the data with an error.
  const std::string damaged = folder.WriteFile("bad.Z", std::string("\x1F\x9D\x90\xFF\xFF\xFF\xFF", 7));
  IffStream* bad = IffOpen(damaged.c_str(), "r");
  ASSERT_NE(bad, nullptr);
  ReadAll(bad);
  EXPECT_EQ(IffError, 40);
  IffClose(bad);
  // The plain-file open never decodes.
  IffStream* raw = IffOpenFile(damaged.c_str(), "r");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(ReadAll(raw).size(), 7u);
  IffClose(raw);
}

// Specs from outside text start no process: run in a child under strace, the only program
// started is the test itself.
TEST(IffPipe, HostileSpecsStartNothing) {
  if (std::getenv("IFF_HOSTILE_CHILD")) {
    const std::string folder = std::getenv("IFF_HOSTILE_CHILD");
    const std::string pwned = folder + "/pwned";
    for (const std::string& spec : {"|touch " + pwned, "pipe:touch " + pwned, std::string("mem:4096,16"),
                                    std::string("fd:0"), "evil:touch " + pwned, folder + "/compressed.vc"}) {
      for (const char* mode : {"r", "w"}) {
        IffStream* s = IffOpen(spec.c_str(), mode);
        if (s) IffClose(s);
        IffStream8* w = IffOpen<IffStream8>(spec.c_str(), mode);
        if (w) IffClose(w);
      }
      IffStream* f = IffOpenFile(spec.c_str(), "r");
      if (f) IffClose(f);
    }
    return;
  }
  ZnxTestFolder folder;
  folder.WriteFile("compressed.vc", std::string("\x1F\x9D\x90" "abc", 6));
  std::string trace;
  const int started = ZnxCountProgramsStarted("IffPipe.HostileSpecsStartNothing", "IFF_HOSTILE_CHILD", folder.Path(),
                                              folder.Sub("strace.log"), trace);
  if (started < 0 && access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is needed";
  if (started < 0) GTEST_SKIP() << kMachineSkip << "strace cannot trace here";
  EXPECT_EQ(started, 1) << trace;  // the test program itself
  EXPECT_FALSE(IffTestExists(folder.Sub("pwned")));
  EXPECT_FALSE(IffTestExists("touch " + folder.Sub("pwned")));
}
