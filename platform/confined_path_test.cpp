/*
 * Tests ConfinedPath and ConfinedNativePath against a real folder tree under /tmp. Each case names
 * a path and expects either a refusal or the exact resolved path. SetUp builds the tree and
 * TearDown removes it, so every test starts from the same files and links.
 */
#include "platform/confined_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::platform {
namespace {

namespace fs = std::filesystem;

// A movie folder with a subfolder, a file, a folder beside it and links leading in and out.
class ConfinedPathTest : public ::testing::Test {
 protected:
  // The tree has top/movie/data/x.bin inside and top/beside/secret.txt outside. In the movie
  // folder, "out" and "secret_link" lead out, "dangling" points at a file outside that does not
  // exist, and "in" leads back into data.
  void SetUp() override {
    char pattern[] = "/tmp/confined_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    movie = top + "/movie";
    fs::create_directories(movie + "/data");
    fs::create_directories(top + "/beside");
    std::ofstream(movie + "/data/x.bin") << "x";
    std::ofstream(top + "/beside/secret.txt") << "s";
    fs::create_symlink(top + "/beside", movie + "/out");
    fs::create_symlink(top + "/beside/secret.txt", movie + "/secret_link");
    fs::create_symlink(top + "/beside/none.txt", movie + "/dangling");
    fs::create_symlink(movie + "/data", movie + "/in");
  }
  void TearDown() override { fs::remove_all(top); }

  std::string top, movie;
};

TEST_F(ConfinedPathTest, NamesInsideTheFolderResolveAndEverythingElseIsRefused) {
  struct Case {
    const char* relative;
    const char* expected;  // below the movie folder; null: refused
  };
  const Case cases[] = {
      {"data/x.bin", "/data/x.bin"},
      {"data\\x.bin", "/data/x.bin"},
      {"./data//new.bin", "/data/new.bin"},
      {"in/x.bin", "/data/x.bin"},
      {"new/deeper/file.txt", "/new/deeper/file.txt"},
      {"../beside/secret.txt", nullptr},
      {"data/../../beside/secret.txt", nullptr},
      {"data/..", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"C:\\x.txt", nullptr},
      {"out/secret.txt", nullptr},
      {"out/new.txt", nullptr},
      {"secret_link", nullptr},
      {"dangling", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  // Results are compared with the canonical movie folder, because ConfinedPath hands back
  // realpath's answer, which differs from `movie` when part of /tmp resolves through a link.
  const std::string root = fs::canonical(movie).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    std::string out;
    const bool accepted = ConfinedPath(movie, c.relative, out);
    EXPECT_EQ(accepted, c.expected != nullptr);
    if (accepted && c.expected) {
      EXPECT_EQ(out, root + c.expected);
    }
  }
  std::string out;
  // The length 11 keeps the embedded NUL inside the string; built from a C string it would stop at
  // the NUL and read as the acceptable "data/x".
  EXPECT_FALSE(ConfinedPath(movie, std::string("data/x\0.bin", 11), out));
  // A folder that does not exist fails realpath before anything is joined to it.
  EXPECT_FALSE(ConfinedPath(top + "/missing", "x", out));
}

TEST_F(ConfinedPathTest, AbsolutePathsCountWhenTheyLieInside) {
  const std::string root = fs::canonical(movie).string();
  std::string out;
  // `movie` is passed unresolved and still accepted, because the folder and the path are both
  // resolved before they are compared.
  EXPECT_TRUE(ConfinedNativePath(movie, movie + "/data/x.bin", out));
  EXPECT_EQ(out, root + "/data/x.bin");
  EXPECT_TRUE(ConfinedNativePath(movie, "data/x.bin", out));
  EXPECT_FALSE(ConfinedNativePath(movie, top + "/beside/secret.txt", out));
  EXPECT_FALSE(ConfinedNativePath(movie, movie + "/../beside/secret.txt", out));
  EXPECT_FALSE(ConfinedNativePath(movie, movie + "/out/secret.txt", out));
  EXPECT_FALSE(ConfinedNativePath(movie, "/etc/passwd", out));
}

}  // namespace
}  // namespace vistrel::platform
