/*
 * Exercises the path helpers in two groups. Table-driven cases cover the text-only operations,
 * each row tracing one path form (this system's, drive-letter or network). File-system tests run
 * on ZnxTestFolder paths. Tests that change the working folder, the temporary-folder override or
 * TMPDIR set them back before they end, since all three are process-wide.
 */
#include "sdk/foundation/znx_path_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdk/foundation/znx_test_folder.h"

namespace {

// Compares as std::string so that a mismatch prints both texts.
std::string S(const ZnxString& s) { return s.CStr(); }

// In "\\server\share\..\x" the names server and share are ordinary components, so ".." pops share
// and leaves "//server/x".
TEST(ZnxPathUtils, CleanLinuxAndWindowsForms) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/./b/../c", "/a/c"},
      {"C:/a/./b/../c", "C:/a/c"},
      {"a//b/", "a/b"},
      {"a\\\\b\\", "a/b"},
      {"\\\\server\\share\\..\\x", "//server/x"},
      {"//server/share/../x", "//server/x"},
      {"C:", "C:/"},
      {"c:\\Maps\\Wood.png", "c:/Maps/Wood.png"},
      {"C:\\..", ""},
      {"/..", ""},  // climbs above the root
      {"/a/../..", ""},
      {"/", "/"},
      {"/./", "/"},
      {"../../a/b/..", "../../a"},
      {"a/..", ""},
      {"./x", "x"},
      {"/a/b", "/a/b"},
      {"\\a\\b", "/a/b"},
      {"", ""},
      {"ab:c/d", "ab:c/d"},  // a colon inside a name is no drive here
  };
  for (const auto& c : cases) EXPECT_EQ(S(ZnxPathUtils::Clean(c.in)), c.out) << c.in;
  EXPECT_EQ(S(ZnxPathUtils::Clean(nullptr)), "");
}

// A drive needs an ASCII letter and then ':' at index 1, which is why "ab:c" and "1:/x" stay
// relative.
TEST(ZnxPathUtils, RelativeAndForeignClassification) {
  struct Case {
    const char* path;
    bool relative;
    bool foreign;
  } cases[] = {
      {"a/b", true, false},        {"", true, false},
      {"/a", false, false},        {"\\a", false, false},
      {"C:x", false, true},        {"c:\\x", false, true},
      {"\\\\srv\\shr", false, true}, {"//host/x", false, true},
      {"ab:c", true, false},       {"1:/x", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZnxPathUtils::IsRelative(c.path), c.relative) << c.path;
    EXPECT_EQ(ZnxPathUtils::IsForeign(c.path), c.foreign) << c.path;
  }
  EXPECT_FALSE(ZnxPathUtils::IsRelative(nullptr));
  EXPECT_FALSE(ZnxPathUtils::IsForeign(nullptr));
}

// The first row shows the '/' rule: the last '/' sits at index 4, so everything after it,
// backslash included, is the file name.
TEST(ZnxPathUtils, FolderFileAndExtensionParts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"C:\\a/b\\c.txt", "C:\\a", "b\\c.txt", "b\\c", "txt"},  // the last '/' wins
      {"C:\\maps\\wood.png", "C:\\maps", "wood.png", "wood", "png"},
      {"/a/b/c.txt", "/a/b", "c.txt", "c", "txt"},
      {"/f.txt", "", "f.txt", "f", "txt"},
      {"c.txt", "", "c.txt", "c", "txt"},
      {"C:\\tools.old\\readme", "C:\\tools.old", "readme", "readme", ""},
      {"/tools.old/readme", "/tools.old", "readme", "readme", ""},
      {"a.tar.gz", "", "a.tar.gz", "a.tar", "gz"},
      {".profile", "", ".profile", "", "profile"},
      {"dir/", "dir", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(S(ZnxPathUtils::GetFolderName(c.path)), c.folder);
    EXPECT_EQ(S(ZnxPathUtils::GetFileName(c.path, true)), c.file);
    EXPECT_EQ(S(ZnxPathUtils::GetFileName(c.path, false)), c.stem);
    EXPECT_EQ(S(ZnxPathUtils::GetExtensionName(c.path)), c.extension);
  }
  EXPECT_EQ(S(ZnxPathUtils::GetFileName(nullptr, true)), "");
}

// Only the file name's dot is replaced; a dot in a folder name, as in "C:\b.txt\", is kept.
TEST(ZnxPathUtils, ChangeExtension) {
  struct Case {
    const char* path;
    const char* extension;
    const char* out;
  } cases[] = {
      {"C:\\b.txt\\b.txt", ".tmp", "C:\\b.txt\\b.tmp"},
      {"C:\\d\\readme", ".tmp", "C:\\d\\readme.tmp"},
      {"/b.txt/b.txt", ".tmp", "/b.txt/b.tmp"},
      {"/d/readme", ".tmp", "/d/readme.tmp"},
      {"scene.znx", ".znm", "scene.znm"},
      {"a.b.c", "", "a.b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(ZnxPathUtils::ChangeExtension(c.path, c.extension)), c.out) << c.path;
}

// Roots are upper-cased as written; "\\srv" has only two separators and so no root.
TEST(ZnxPathUtils, RootAndFolderWithoutRoot) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"c:\\x", "C:"},
      {"\\\\srv\\shr\\x", "\\\\SRV\\SHR"},
      {"\\\\srv\\shr", "\\\\SRV\\SHR"},
      {"\\\\srv", ""},
      {"//srv/shr/x/y", "//SRV/SHR"},
      {"/a/b", ""},
      {"a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(ZnxPathUtils::GetRoot(c.path)), c.root) << c.path;
  EXPECT_EQ(S(ZnxPathUtils::GetFolderWithoutRoot("C:/a/b/f.txt")), "/a/b/");
  EXPECT_EQ(S(ZnxPathUtils::GetFolderWithoutRoot("/a/b/f.txt")), "/a/b/");
  EXPECT_EQ(S(ZnxPathUtils::GetFolderWithoutRoot("/f.txt")), "/");
  // The root "//SRV/SHR" is nine characters long, so "//srv/shr/a/" keeps "/a/".
  EXPECT_EQ(S(ZnxPathUtils::GetFolderWithoutRoot("//srv/shr/a/f")), "/a/");
}

TEST(ZnxPathUtils, SplitStaysWithinTheCallersArray) {
  char text[] = "/a\\b/";
  char* parts[8] = {};
  // The three separators in "/a\b/" give 2; parts[2] is the empty text after the trailing one.
  EXPECT_EQ(ZnxPathUtils::Split(text, parts, 8), 2);
  EXPECT_STREQ(parts[0], "a");
  EXPECT_STREQ(parts[1], "b");
  EXPECT_STREQ(parts[2], "");
  char word[] = "abc";
  EXPECT_EQ(ZnxPathUtils::Split(word, parts, 8), -1);
  char many[] = "/x/y/z/w";
  char* two[2] = {};
  // Only two slots are filled although four separators are counted.
  EXPECT_EQ(ZnxPathUtils::Split(many, two, 2), 3);
  EXPECT_STREQ(two[1], "y");
}

// Without cleaning, the folder's backslash stays, and "a\" already ends with a separator, so no
// '/' is added.
TEST(ZnxPathUtils, Bind) {
  struct Case {
    const char* folder;
    const char* name;
    bool clean;
    const char* out;
  } cases[] = {
      {"C:\\data", "x.znx", false, "C:\\data/x.znx"},
      {"C:\\data", "x.znx", true, "C:/data/x.znx"},
      {"/data", "x.znx", false, "/data/x.znx"},
      {"/data/", "x", false, "/data/x"},
      {"a\\", "x", false, "a\\x"},
      {"/any", "D:\\y", false, "D:\\y"},
      {"/any", "/y", false, "/y"},
      {"", "x", false, "/x"},
      {nullptr, "x", false, "/x"},
      {"/data/sub", "../x.znx", true, "/data/x.znx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(ZnxPathUtils::Bind(c.folder, c.name, c.clean)), c.out) << c.name;
  EXPECT_EQ(S(ZnxPathUtils::Bind("/a", nullptr, false)), "");
}

// "C:\A\f" to "C:\a\g" matches folder A with a, ignoring case, so only "g" is left; "/A/f" to
// "/a/g" matches nothing and climbs once.
TEST(ZnxPathUtils, RelativePaths) {
  struct Case {
    const char* from;
    const char* to;
    const char* out;
  } cases[] = {
      {"/a/b/f1.txt", "/a/c/f2.txt", "../c/f2.txt"},
      {"C:\\a\\b\\f1.txt", "C:\\a\\c\\f2.txt", "../c/f2.txt"},
      {"C:\\a\\b\\f1.txt", "D:\\x\\f.txt", "D:/x/f.txt"},
      {"/a/b/f1.txt", "D:\\x\\f.txt", "D:/x/f.txt"},
      {"C:\\A\\f", "C:\\a\\g", "g"},  // a Windows drive ignores letter case
      {"/A/f", "/a/g", "../a/g"},     // this system does not
      {"/a/b/", "/a/b/c/f", "c/f"},
      {"/a/b/f1", "/a/b/f2", "f2"},
      {"/f1", "/a/f2", "a/f2"},
      {"/a/f", "/f2", "../f2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(ZnxPathUtils::GetRelativePath(c.from, c.to)), c.out) << c.from << " " << c.to;
  EXPECT_EQ(S(ZnxPathUtils::GetRelativeFilePath("/a/b/x", "/a/c/y.txt")), "../c/y.txt");
  // Same folder: the relative folder is empty, so the file name is cleaned alone instead of being
  // bound to "/".
  EXPECT_EQ(S(ZnxPathUtils::GetRelativeFilePath("/a/b/x", "/a/b/y.txt")), "y.txt");
  EXPECT_EQ(S(ZnxPathUtils::GetRelativeFilePath("/a/b/", "/a/b/c/y.txt")), "c/y.txt");
}

// Changes the process working folder and restores it at the end; the expected base is read back
// from the system after the change.
TEST(ZnxPathUtils, ResolveUsesTheWorkingFolder) {
  ZnxTestFolder dir;
  ZnxString before = ZnxPathUtils::GetWorkingFolder();
  ASSERT_TRUE(ZnxPathUtils::SetWorkingFolder(dir.Path()));
  std::string cwd = S(ZnxPathUtils::GetWorkingFolder());
  EXPECT_EQ(S(ZnxPathUtils::Resolve("sub/x.znx")), cwd + "/sub/x.znx");
  // Bound to the working folder and then cleaned, the backslash ".." cancels sub.
  EXPECT_EQ(S(ZnxPathUtils::Resolve("sub\\..\\y.znx")), cwd + "/y.znx");
  EXPECT_EQ(S(ZnxPathUtils::Resolve("/abs/../x")), "/x");
  EXPECT_EQ(S(ZnxPathUtils::Resolve("D:\\work\\..\\a")), "D:/a");  // foreign: only cleaned
  EXPECT_EQ(S(ZnxPathUtils::Resolve(nullptr)), "");
  // From a relative folder, the relative path is measured from the working folder.
  EXPECT_EQ(S(ZnxPathUtils::GetRelativePath("a/f", "b/g")), "../b/g");
  EXPECT_TRUE(ZnxPathUtils::SetWorkingFolder(before.CStr()));
}

TEST(ZnxPathUtils, EnvironmentAndProcessFolders) {
  setenv("ZNX_PATH_TEST_VAR", "value", 1);
  EXPECT_EQ(S(ZnxGetEnvironmentVariable("ZNX_PATH_TEST_VAR")), "value");
  EXPECT_EQ(S(ZnxGetEnvironmentVariable("znx_path_test_var")), "");
  EXPECT_EQ(S(ZnxGetEnvironmentVariable(nullptr)), "");

  std::string app = S(ZnxPathUtils::GetApplicationFolder());
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.front(), '/');
  EXPECT_EQ(app.back(), '/');
  EXPECT_TRUE(ZnxPathUtils::Exist(app.c_str()));
  EXPECT_EQ(S(ZnxPathUtils::GetExecutableFolder()), app);

  // A relative TMPDIR is not used, and trailing separators collapse to one, as these rows expect.
  setenv("TMPDIR", "relative/tmp", 1);
  EXPECT_EQ(S(ZnxPathUtils::GetTempFolder()), "/tmp/");
  setenv("TMPDIR", "/var/tmp//", 1);
  EXPECT_EQ(S(ZnxPathUtils::GetTempFolder()), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(S(ZnxPathUtils::GetTempFolder()), "/tmp/");
}

TEST(ZnxPathUtils, TempFolderOverride) {
  EXPECT_TRUE(ZnxPathUtils::SetTempFolder("/some/where"));
  EXPECT_EQ(S(ZnxPathUtils::GetTempFolder()), "/some/where/");
  std::string deep = "/" + std::string(4094, 'd');  // 4095 bytes: still a path
  EXPECT_TRUE(ZnxPathUtils::SetTempFolder(deep.c_str()));
  // 4096 bytes are refused, and the next check shows the earlier override still in place.
  EXPECT_FALSE(ZnxPathUtils::SetTempFolder((deep + "d").c_str()));
  EXPECT_EQ(S(ZnxPathUtils::GetTempFolder()), deep + "/");
  // Null, like the empty text below, clears the override.
  EXPECT_TRUE(ZnxPathUtils::SetTempFolder(nullptr));
  EXPECT_NE(S(ZnxPathUtils::GetTempFolder()), deep + "/");
  EXPECT_TRUE(ZnxPathUtils::SetTempFolder("/x"));
  EXPECT_TRUE(ZnxPathUtils::SetTempFolder(""));
  EXPECT_NE(S(ZnxPathUtils::GetTempFolder()), "/x/");
}

TEST(ZnxPathUtils, TempFileNamesAreCreatedAtOnce) {
  ZnxTestFolder dir;
  std::string a = S(ZnxPathUtils::GetTempFileName(dir.Path(), "tolp"));
  std::string b = S(ZnxPathUtils::GetTempFileName(dir.Path(), "tolp"));
  ASSERT_FALSE(a.empty());
  // The first file exists by now, so the second call must pick another name.
  EXPECT_NE(a, b);
  // rfind at position 0 checks that the result starts with the folder and the prefix.
  EXPECT_EQ(a.rfind(std::string(dir.Path()) + "/tolp", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);

  // The default folder is the temporary folder.
  ASSERT_TRUE(ZnxPathUtils::SetTempFolder(dir.Path()));
  std::string c = S(ZnxPathUtils::MakeTempFileName(nullptr, "x"));
  ZnxPathUtils::SetTempFolder(nullptr);
  EXPECT_EQ(c.rfind(std::string(dir.Path()) + "/x", 0), 0u);

  // Refused before any file is made: a prefix holding a separator, a foreign folder, and a folder
  // that does not exist.
  EXPECT_EQ(S(ZnxPathUtils::GetTempFileName(dir.Path(), "../escape")), "");
  EXPECT_EQ(S(ZnxPathUtils::GetTempFileName("C:\\temp", "x")), "");
  EXPECT_EQ(S(ZnxPathUtils::GetTempFileName((std::string(dir.Path()) + "/missing").c_str(), "x")),
            "");
}

TEST(ZnxPathUtils, CreateExistAndIsEmpty) {
  ZnxTestFolder dir;
  ZnxString before = ZnxPathUtils::GetWorkingFolder();
  // Mixes both separators; Create makes a, b and c in turn.
  std::string deep = dir.Sub("a/b\\c");
  EXPECT_FALSE(ZnxPathUtils::Exist(deep.c_str()));
  EXPECT_TRUE(ZnxPathUtils::Create(deep.c_str()));
  EXPECT_TRUE(ZnxPathUtils::Exist(dir.Sub("a/b/c").c_str()));
  EXPECT_TRUE(ZnxPathUtils::Create(deep.c_str()));  // already there
  // Create works on full paths and leaves the working folder where it was.
  EXPECT_EQ(S(ZnxPathUtils::GetWorkingFolder()), S(before));

  std::string file = dir.WriteFile("a/file.txt", "x");
  EXPECT_TRUE(ZnxPathUtils::Create(file.c_str()));  // an existing file counts as there
  EXPECT_FALSE(ZnxPathUtils::Exist(file.c_str()));  // but is no folder
  // A parent that is a file makes the creation below it fail.
  EXPECT_FALSE(ZnxPathUtils::Create((file + "/below").c_str()));

  EXPECT_FALSE(ZnxPathUtils::Create(nullptr));
  EXPECT_FALSE(ZnxPathUtils::Create(""));

  EXPECT_TRUE(ZnxPathUtils::IsEmpty(dir.Sub("a/b/c").c_str()));
  EXPECT_FALSE(ZnxPathUtils::IsEmpty(dir.Sub("a").c_str()));
  // A missing folder cannot be searched and so counts as empty.
  EXPECT_TRUE(ZnxPathUtils::IsEmpty(dir.Sub("missing").c_str()));
}

TEST(ZnxPathUtils, ForeignPathsNeverTouchTheFileSystem) {
  ZnxTestFolder dir;
  ZnxString before = ZnxPathUtils::GetWorkingFolder();
  ASSERT_TRUE(ZnxPathUtils::SetWorkingFolder(dir.Path()));
  // Read literally, these would name folders "C:" or "server" below the working folder.
  ASSERT_EQ(mkdir("C:", 0777), 0);
  // Every call here must fail or give empty, though a literal reading could use the "C:" folder
  // just made.
  for (const char* p : {"C:\\new", "C:/new", "\\\\server\\share\\new", "//server/share/new"}) {
    EXPECT_FALSE(ZnxPathUtils::Create(p)) << p;
    EXPECT_FALSE(ZnxPathUtils::Exist(p)) << p;
    EXPECT_FALSE(ZnxPathUtils::SetWorkingFolder(p)) << p;
    EXPECT_EQ(S(ZnxPathUtils::ToSystemPath(p)), "") << p;
  }
  EXPECT_FALSE(ZnxPathUtils::Exist("C:"));
  // The working folder now holds "C:", so it is not empty.
  EXPECT_TRUE(ZnxPathUtils::IsEmpty(dir.Path()) == false);
  EXPECT_TRUE(ZnxPathUtils::IsEmpty("C:"));
  EXPECT_TRUE(ZnxPathUtils::SetWorkingFolder(before.CStr()));
  // Below an absolute prefix, "C:" is an ordinary name, and that folder is empty.
  EXPECT_TRUE(ZnxPathUtils::IsEmpty(dir.Sub("C:").c_str()));
  EXPECT_EQ(S(ZnxPathUtils::ToSystemPath("a\\b/c")), "a/b/c");
}

TEST(ZnxPathUtils, DeleteRemovesLinksWithoutFollowingThem) {
  ZnxTestFolder dir;
  std::string keep = dir.WriteFile("outside/keep.txt", "keep");
  std::string tree = dir.Sub("tree");
  dir.WriteFile("tree/f.txt", "f");
  dir.WriteFile("tree/sub/deeper/g.txt", "g");
  // Links inside the tree, to a folder and to a file outside it, must be removed without touching
  // their targets.
  ASSERT_EQ(symlink(dir.Sub("outside").c_str(), dir.Sub("tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink(keep.c_str(), dir.Sub("tree/filelink").c_str()), 0);

  // A link given as the folder itself is refused and its target kept.
  ASSERT_EQ(symlink(dir.Sub("outside").c_str(), dir.Sub("toplink").c_str()), 0);
  EXPECT_FALSE(ZnxPathUtils::Delete(dir.Sub("toplink").c_str()));

  // Removing the tree must leave "outside" and keep.txt, which the links point to.
  EXPECT_TRUE(ZnxPathUtils::Delete(tree.c_str()));
  struct stat st;
  // lstat, so a leftover link in the tree's place would also be found.
  EXPECT_NE(lstat(tree.c_str(), &st), 0);
  EXPECT_EQ(stat(keep.c_str(), &st), 0);

  EXPECT_FALSE(ZnxPathUtils::Delete(nullptr));
  EXPECT_FALSE(ZnxPathUtils::Delete("/"));
  // "/." cleans to the root and "//" is a network form; all three are refused.
  EXPECT_FALSE(ZnxPathUtils::Delete("/."));
  EXPECT_FALSE(ZnxPathUtils::Delete("//"));
  // 1001 bytes, one more than the accepted length.
  EXPECT_FALSE(ZnxPathUtils::Delete(("/" + std::string(1000, 'x')).c_str()));
  // A missing folder cannot be opened, so nothing is removed and false comes back.
  EXPECT_FALSE(ZnxPathUtils::Delete(dir.Sub("missing").c_str()));
  // RemoveTree deletes as Delete does; this call also clears the outside folder.
  EXPECT_TRUE(ZnxPathUtils::RemoveTree(dir.Sub("outside").c_str()));
}

}  // namespace
