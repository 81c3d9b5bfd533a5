#include "sdk/foundation/znx_replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

void Append(const char* path, const std::string& text) {
  FILE* file = std::fopen(path, "ab");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

TEST(ZnxReplacingFile, TheTargetChangesOnlyOnCommit) {
  ZnxTestFolder dir;
  const std::string target = dir.WriteFile("out.txt", "earlier");
  std::string temporary;
  {
    ZnxReplacingFile file;
    ASSERT_TRUE(file.Begin(target.c_str()));
    temporary = file.GetTemporaryPath();
    EXPECT_EQ(temporary.rfind(target + ".tmp", 0), 0u) << "beside the target";
    struct stat info {};
    ASSERT_EQ(stat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "private while written";
    Append(temporary.c_str(), "new");
    EXPECT_EQ(dir.ReadFile(target), "earlier");
    // Never committed: the temporary file goes with the object.
  }
  EXPECT_FALSE(ZnxFileUtils::Exist(temporary.c_str()));
  EXPECT_EQ(dir.ReadFile(target), "earlier");

  ZnxReplacingFile file;
  ASSERT_TRUE(file.Begin(target.c_str()));
  Append(file.GetTemporaryPath(), "new");
  ASSERT_TRUE(file.Commit());
  EXPECT_FALSE(file.IsActive());
  EXPECT_EQ(dir.ReadFile(target), "new");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
  // No folder to write in; nothing to commit.
  EXPECT_FALSE(file.Begin(dir.Sub("missing/out.txt").c_str()));
  EXPECT_FALSE(file.Commit());
  EXPECT_FALSE(file.Begin(""));
}

TEST(ZnxReplacingFile, ADeviceIsWrittenDirectlyAndALinkIsFollowed) {
  // A device is the file to write; it is neither renamed over nor removed.
  {
    ZnxReplacingFile file;
    ASSERT_TRUE(file.Begin("/dev/null"));
    EXPECT_TRUE(file.IsDirect());
    EXPECT_STREQ(file.GetTemporaryPath(), "/dev/null");
    Append(file.GetTemporaryPath(), "gone");
    ASSERT_TRUE(file.Commit());
    ASSERT_TRUE(file.Begin("/dev/null"));
    file.Discard();
  }
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "still the device";

  // A link: the file it names is replaced, the link stays a link.
  ZnxTestFolder dir;
  const std::string real = dir.WriteFile("real.txt", "earlier");
  const std::string link = dir.Sub("link.txt");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ZnxReplacingFile file;
  ASSERT_TRUE(file.Begin(link.c_str()));
  EXPECT_FALSE(file.IsDirect());
  EXPECT_EQ(std::string(file.GetTemporaryPath()).rfind(real + ".tmp", 0), 0u) << "beside the file linked to";
  Append(file.GetTemporaryPath(), "new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(dir.ReadFile(real), "new");
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // A folder is no file to write: it is taken as it is, and opening it for writing fails.
  ASSERT_TRUE(file.Begin(dir.Path()));
  EXPECT_TRUE(file.IsDirect());
  EXPECT_EQ(std::fopen(file.GetTemporaryPath(), "w"), nullptr);
  file.Discard();
  EXPECT_TRUE(ZnxFileUtils::Exist(real.c_str()));
}

}  // namespace
