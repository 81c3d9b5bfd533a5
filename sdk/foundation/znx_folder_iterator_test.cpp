#include "sdk/foundation/znx_folder_iterator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Entry names of a search, sorted (the file system's order is not ours to test); folders get
// a trailing '/'.
std::vector<std::string> List(const std::string& path) {
  std::vector<std::string> names;
  ZnxFolderIterator it;
  for (bool ok = it.First(path.c_str()); ok; ok = it.Next()) {
    EXPECT_TRUE(it.IsValid());
    names.push_back(std::string(it.GetName().CStr()) + (it.IsFolder() ? "/" : ""));
  }
  EXPECT_FALSE(it.IsValid());
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

class ZnxFolderIteratorTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("a.txt", "");
    dir.WriteFile("B.TXT", "");
    dir.WriteFile("c.png", "");
    dir.WriteFile("noext", "");
    dir.WriteFile("sub/inner.txt", "");
    ASSERT_EQ(symlink(dir.Sub("sub").c_str(), dir.Sub("linked").c_str()), 0);
  }
  ZnxTestFolder dir;
};

TEST_F(ZnxFolderIteratorTest, PatternsAndPlainFolders) {
  struct Case {
    const char* path;
    Names names;
  } cases[] = {
      {"", {".", "..", "B.TXT", "a.txt", "c.png", "linked/", "noext", "sub/"}},
      {"/*.*", {".", "..", "B.TXT", "a.txt", "c.png", "linked/", "noext", "sub/"}},
      {"/*.txt", {"B.TXT", "a.txt"}},  // letters match without regard to case
      {"\\?.P?G*", {"c.png"}},  // backslash separator, "?" wildcard
      {"/no*.*", {"noext"}},  // ".*" also takes a name without a dot
      {"/sub/../*t", {"B.TXT", "a.txt", "noext"}},
      {"/sub", {".", "..", "inner.txt"}},
      {"/missing", {}},
      {"/missing/*.txt", {}},
  };
  for (const auto& c : cases) {
    std::string path = std::string(dir.Path()) + c.path;
    Names expected = c.names;
    // "." and ".." are folders too.
    for (auto& n : expected)
      if (n == "." || n == "..") n += "/";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(List(path), expected) << c.path;
  }
}

TEST_F(ZnxFolderIteratorTest, NamesAndExtensions) {
  ZnxFolderIterator it;
  ASSERT_TRUE(it.First(dir.Sub("*.png").c_str()));
  EXPECT_STREQ(it.GetName().CStr(), "c.png");
  EXPECT_STREQ(it.GetExtension(), "png");
  EXPECT_FALSE(it.IsFolder());
  EXPECT_FALSE(it.Next());
  EXPECT_STREQ(it.GetExtension(), "");
  EXPECT_STREQ(it.GetName().CStr(), "");

  ASSERT_TRUE(it.First(dir.Sub("no*").c_str()));
  EXPECT_STREQ(it.GetExtension(), "");
  // A second First closes the open search first.
  ASSERT_TRUE(it.First(dir.Sub("B.*").c_str()));
  EXPECT_STREQ(it.GetExtension(), "TXT");
  it.Close();
  EXPECT_FALSE(it.IsValid());
  EXPECT_FALSE(it.Next());
}

TEST_F(ZnxFolderIteratorTest, FolderNamesAreNeverPatterns) {
  // A folder whose own name holds a '*', beside folders its name would match as a pattern.
  dir.WriteFile("we*rd/only.txt", "");
  dir.WriteFile("weXrd/other.txt", "");
  EXPECT_EQ(List(dir.Sub("we*rd/*")), (Names{"../", "./", "only.txt"}));
  EXPECT_EQ(List(dir.Sub("we*rd/sub/../*.txt")), (Names{"only.txt"}));
  EXPECT_TRUE(ZnxPathUtils::IsEmpty(dir.Sub("we*rd/sub").c_str()));
  EXPECT_FALSE(ZnxPathUtils::IsEmpty(dir.Sub("we*rd").c_str()));
}

TEST(ZnxFolderIterator, RefusedPaths) {
  ZnxFolderIterator it;
  for (const char* p : {"", "C:\\*.*", "\\\\server\\share\\*", "//host/x", "/..", "/../*"}) {
    EXPECT_FALSE(it.First(p)) << p;
    EXPECT_FALSE(it.IsValid());
  }
  EXPECT_FALSE(it.First(nullptr));
}

}  // namespace
