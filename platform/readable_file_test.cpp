/*
 * Tests CanReadRegularFile against each kind of path it must refuse, together with the reason text
 * it must give. The fixture makes a fresh temporary folder of mode 0755 for each test and removes
 * it afterwards, and Write puts a small file of a chosen mode in it. The permission case runs in a
 * forked child, so dropping to an ordinary user leaves the test process unchanged.
 */
#include "platform/readable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_system.h"

namespace {

using vistrel::platform::CanReadRegularFile;

// A folder that any user may enter, so that a file's own mode decides who reads it.
class ReadableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = vistrel::platform::TempFolder() + "/readable_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mFolder = pattern;
    ASSERT_EQ(chmod(mFolder.c_str(), 0755), 0);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }

  std::string Write(const std::string& name, mode_t mode) {
    const std::string path = mFolder + "/" + name;
    std::ofstream(path) << "v 0 0 0\n";
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  std::string mFolder;
};

TEST_F(ReadableFileTest, TheReasonIsTheFileSystems) {
  const std::string file = Write("scene.obj", 0644);
  const std::string pipe = mFolder + "/pipe.znx";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  std::filesystem::create_directory(mFolder + "/folder.zip");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {file, ""},
      {mFolder + "/missing.znx", "No such file or directory"},
      {mFolder + "/nowhere/missing.pc2", "No such file or directory"},
      {file + "/inside.obj", "Not a directory"},
      {mFolder + "/folder.zip", "Is a directory"},
      {pipe, "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty value shows that the call clears the reason, since a readable file
    // must leave it empty.
    std::string reason = "stale";
    // A case expects success exactly when its expected reason is empty, as for the plain file.
    EXPECT_EQ(CanReadRegularFile(c.path.c_str(), reason), *c.reason == '\0') << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  std::string reason;
  EXPECT_FALSE(CanReadRegularFile(nullptr, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

// A file of mode 000 stays readable to root, so the check runs as an ordinary user, in a child
// that becomes "nobody" when the test runs as root. Its exit code tells which step failed.
int CheckAsAnOrdinaryUser(const std::string& unreadable, const std::string& readable) {
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed before the user, because once setuid has dropped root the process may
    // no longer change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::string reason;
    if (CanReadRegularFile(unreadable.c_str(), reason) || reason != "Permission denied") _exit(3);
    if (!CanReadRegularFile(readable.c_str(), reason)) _exit(4);
    _exit(0);
  }
  int status = 0;
  // -1 covers a failed fork, a failed wait, or a child that ended by a signal instead of exiting;
  // each of these fails the test's comparison with 0.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(ReadableFileTest, AFileTheUserMayNotReadIsRefused) {
  const std::string unreadable = Write("locked.znx", 0000);
  const std::string readable = Write("open.znx", 0644);
  EXPECT_EQ(CheckAsAnOrdinaryUser(unreadable, readable), 0)
      << "2: cannot become nobody, 3: the mode-000 file passed, 4: the readable file failed";
}

}  // namespace
