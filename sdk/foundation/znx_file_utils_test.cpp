/*
 * Tests ZnxFileUtils against files made in a ZnxTestFolder: existence, size, read-only state and
 * deletion, refusal of foreign paths, time stamps past the signed 32-bit range, renaming without
 * replacing, the edge cases of Copy and the line ends of ReadLine. Results are checked by reading
 * the folder back.
 */
#include "sdk/foundation/znx_file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"

namespace {

TEST(ZnxFileUtils, ExistSizeReadOnlyDelete) {
  ZnxTestFolder dir;
  std::string file = dir.WriteFile("f.bin", std::string(1234, 'x'));
  std::string folder = dir.Sub("sub");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);

  EXPECT_TRUE(ZnxFileUtils::Exist(file.c_str()));
  EXPECT_TRUE(ZnxFileUtils::Exist(folder.c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist(dir.Sub("missing").c_str()));
  EXPECT_EQ(ZnxFileUtils::Size(file.c_str()), 1234u);
  EXPECT_EQ(ZnxFileUtils::GetFileSize(dir.Sub("missing").c_str()), 0u);

  EXPECT_FALSE(ZnxFileUtils::IsReadOnly(file.c_str()));
  // 0444 clears the owner's write bit, which is what IsReadOnly tests.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(ZnxFileUtils::IsReadOnly(file.c_str()));
  EXPECT_FALSE(ZnxFileUtils::IsReadOnly(dir.Sub("missing").c_str()));

  // Backslashes separate here too.
  std::string windowsForm = std::string(dir.Path()) + "\\f.bin";
  // A backslash before the name reaches the same file.
  EXPECT_TRUE(ZnxFileUtils::Exist(windowsForm.c_str()));

  EXPECT_FALSE(ZnxFileUtils::Delete(folder.c_str()));  // files only
  EXPECT_TRUE(ZnxFileUtils::Delete(file.c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist(file.c_str()));
  // The second delete fails because the file is gone.
  EXPECT_FALSE(ZnxFileUtils::Delete(file.c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist(nullptr));
}

TEST(ZnxFileUtils, ForeignPathsAreNeverProbed) {
  ZnxTestFolder dir;
  // Files that a literal reading of the foreign paths would find below the working folder.
  dir.WriteFile("C:/maps/wood.png", "x");
  char* before = getcwd(nullptr, 0);
  // From inside the test folder, a literal relative reading of "C:/maps/wood.png" would find the
  // file just written, so a false here shows the path was never tried.
  ASSERT_EQ(chdir(dir.Path()), 0);
  for (const char* p : {"C:\\maps\\wood.png", "C:/maps/wood.png", "\\\\server\\share\\wood.png",
                        "//server/share/wood.png"}) {
    EXPECT_FALSE(ZnxFileUtils::Exist(p)) << p;
    EXPECT_EQ(ZnxFileUtils::Size(p), 0u) << p;
    EXPECT_EQ(ZnxFileUtils::OpenStdio(p, "rb"), nullptr) << p;
    EXPECT_FALSE(ZnxFileUtils::Delete(p)) << p;
  }
  // A ".." inside a drive-letter path does not turn it into a local one.
  EXPECT_TRUE(ZnxFileUtils::Exist("C:/maps/../maps/wood.png") == false);
  // getcwd with a null buffer allocates the string, hence the free.
  ASSERT_EQ(chdir(before), 0);
  free(before);
}

TEST(ZnxFileUtils, TimesPastTheSigned32BitRange) {
  ZnxTestFolder dir;
  std::string file = dir.WriteFile("t.txt", "x");
  struct Case {
    int64_t set;
    uint32_t got;
  } cases[] = {{86400, 86400u}, {1700000000, 1700000000u}, {3000000000LL, 3000000000u}};
  for (const auto& c : cases) {
    EXPECT_TRUE(ZnxFileUtils::SetModificationTime(file.c_str(), c.set));
    EXPECT_EQ(ZnxFileUtils::GetModificationTime(file.c_str()), c.got);
  }
  // What one file gives, another takes.
  std::string other = dir.WriteFile("o.txt", "y");
  // Feeding GetModificationTime's value to SetModificationTime gives the same time on the second
  // file.
  EXPECT_TRUE(ZnxFileUtils::SetModificationTime(
      other.c_str(), ZnxFileUtils::GetModificationTime(file.c_str())));
  EXPECT_EQ(ZnxFileUtils::GetModificationTime(other.c_str()), 3000000000u);

  ZnxFileTimes times;
  times.actime = 1000;
  times.modtime = 2000;
  // SetTimes sets access and modification time separately.
  EXPECT_TRUE(ZnxFileUtils::SetTimes(file.c_str(), &times));
  ZnxStat st;
  ASSERT_TRUE(ZnxFileUtils::GetStat(&st, file.c_str()));
  EXPECT_EQ(st.st_mtime, 2000);
  EXPECT_EQ(st.st_atime, 1000);

  // Each ASCII byte widens to one UTF-16 unit.
  std::u16string wide(file.begin(), file.end());  // the test folder's path is ASCII
  times.modtime = 4000;
  EXPECT_EQ(ZnxFileUtils::SetTimesWide(wide.c_str(), &times), 0);
  EXPECT_EQ(ZnxFileUtils::GetModificationTime(file.c_str()), 4000u);

  EXPECT_FALSE(ZnxFileUtils::SetModificationTime(dir.Sub("missing").c_str(), 1));
  EXPECT_EQ(ZnxFileUtils::GetModificationTime(dir.Sub("missing").c_str()), 0u);
  // A null wide path gives -1.
  EXPECT_EQ(ZnxFileUtils::SetTimesWide(nullptr, &times), -1);
  EXPECT_FALSE(ZnxFileUtils::GetStat(&st, dir.Sub("missing").c_str()));
}

TEST(ZnxFileUtils, RenameNeverReplaces) {
  ZnxTestFolder dir;
  std::string a = dir.WriteFile("a", "A");
  std::string b = dir.WriteFile("b", "B");
  // The target b exists, so the rename fails and b keeps "B".
  EXPECT_FALSE(ZnxFileUtils::Rename(a.c_str(), b.c_str()));
  EXPECT_EQ(dir.ReadFile(b), "B");
  EXPECT_TRUE(ZnxFileUtils::Rename(a.c_str(), dir.Sub("c").c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist(a.c_str()));
  EXPECT_EQ(dir.ReadFile(dir.Sub("c")), "A");
  // a was already moved to c, so a second rename of it fails.
  EXPECT_FALSE(ZnxFileUtils::Rename(a.c_str(), dir.Sub("d").c_str()));
}

TEST(ZnxFileUtils, Copy) {
  ZnxTestFolder dir;
  // More than one copy block, with a pattern that shows misplaced bytes.
  std::string big;
  // 2621447 bytes is two full 1048576-byte copy blocks plus 524295, so the last read is partial.
  // The pattern repeats every 251 bytes, which does not divide the block size, so a block written
  // at the wrong offset would differ.
  for (size_t i = 0; i < 2621447; ++i) big += static_cast<char>(i * 131 % 251);
  std::string src = dir.WriteFile("big.bin", big);
  EXPECT_TRUE(ZnxFileUtils::Copy(dir.Sub("copy.bin").c_str(), src.c_str()));
  EXPECT_EQ(dir.ReadFile(dir.Sub("copy.bin")), big);

  std::string empty = dir.WriteFile("empty", "");
  // An empty source still creates an empty destination.
  EXPECT_TRUE(ZnxFileUtils::Copy(dir.Sub("empty2").c_str(), empty.c_str()));
  EXPECT_TRUE(ZnxFileUtils::Exist(dir.Sub("empty2").c_str()));
  EXPECT_EQ(ZnxFileUtils::Size(dir.Sub("empty2").c_str()), 0u);

  // A missing source fails before any destination is created.
  EXPECT_FALSE(ZnxFileUtils::Copy(dir.Sub("never").c_str(), dir.Sub("missing").c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist(dir.Sub("never").c_str()));

  // Onto itself, under another spelling: the content survives.
  std::string self = std::string(dir.Path()) + "/./big.bin";
  EXPECT_TRUE(ZnxFileUtils::Copy(self.c_str(), src.c_str()));
  EXPECT_EQ(dir.ReadFile(src), big);

  // Sources that are no regular file: nothing is created, nothing waits or runs forever.
  ASSERT_EQ(mkdir(dir.Sub("folder").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(dir.Sub("fifo").c_str(), 0666), 0);
  // A folder, a FIFO and /dev/zero fail the regular-file check before the destination is opened,
  // so none of them creates it.
  for (std::string bad : {dir.Sub("folder"), dir.Sub("fifo"), std::string("/dev/zero")}) {
    EXPECT_FALSE(ZnxFileUtils::Copy(dir.Sub("bad").c_str(), bad.c_str())) << bad;
    EXPECT_FALSE(ZnxFileUtils::Exist(dir.Sub("bad").c_str())) << bad;
  }

  // A regular file whose reading fails at once (address 0 of this process's memory): a read
  // error, not an empty source. The destination was opened, so the failure came from reading.
  EXPECT_FALSE(ZnxFileUtils::Copy(dir.Sub("mem").c_str(), "/proc/self/mem"));
  EXPECT_TRUE(ZnxFileUtils::Exist(dir.Sub("mem").c_str()));

  // The destination folder is missing, so the destination cannot be opened.
  EXPECT_FALSE(ZnxFileUtils::Copy(dir.Sub("no/such/folder/x").c_str(), src.c_str()));
}

TEST(ZnxFileUtils, ReadLineEndsAtLfCrAndCrLf) {
  ZnxTestFolder dir;
  struct Case {
    const char* bytes;
    int32_t size;
    std::vector<const char*> lines;  // then null
  } cases[] = {
      {"a\rb\r\nc\n", 10, {"a\r", "b\r\n", "c\n"}},
      {"\r\n", 2, {"\r", "\n"}},  // no room for the LF: it starts the next line
      {"abcdefg\nxy", 4, {"abc", "def", "g\n", "xy"}},  // pieces of size - 1; no final LF
      {"\r", 10, {"\r"}},
      {"", 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    // The "t" in "rt" is dropped by OpenStdio.
    FILE* f = ZnxFileUtils::OpenStdio(dir.WriteFile("lines", c.bytes).c_str(), "rt");
    ASSERT_NE(f, nullptr);
    char buf[10];
    for (const char* line : c.lines) EXPECT_STREQ(ZnxFileUtils::ReadLine(buf, c.size, f), line);
    // After the expected lines, end of input with nothing read gives null.
    EXPECT_EQ(ZnxFileUtils::ReadLine(buf, c.size, f), nullptr);
    std::fclose(f);
  }
  char buf[4];
  FILE* f = ZnxFileUtils::OpenStdio(dir.WriteFile("x", "x").c_str(), "rb");
  EXPECT_EQ(ZnxFileUtils::ReadLine(buf, 0, f), nullptr);
  EXPECT_EQ(ZnxFileUtils::ReadLine(buf, -1, f), nullptr);
  EXPECT_EQ(ZnxFileUtils::ReadLine(buf, 4, nullptr), nullptr);
  // The rejected calls read nothing, so the single byte is still there.
  EXPECT_STREQ(ZnxFileUtils::ReadLine(buf, 4, f), "x");
  std::fclose(f);
}

}  // namespace
