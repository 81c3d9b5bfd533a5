/*
 * Checks qvFilePath against fixed texts: the normal form, joins, the five parts, which forms count
 * as absolute, the narrow helpers that write into a bounded buffer, and the current-folder and
 * folder-making calls on the real file system. The cases are C literals, so each doubled backslash
 * stands for one separator.
 */
#include "sdk/cache/qv/qv_file_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Widens byte by byte, so only ASCII gives the matching UTF-16; every case here is ASCII.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Normal(const std::string& text) {
  return QvUtf8(qvFilePath::normalise(qvWString(Wide(text).c_str()), u'\\'));
}

}  // namespace

TEST(QvFilePath, NormalForm) {
  struct Case {
    const char* text;
    const char* normal;
  } const cases[] = {
      {"a/b\\\\c//d\\", "a\\b\\c\\d"},
      {"\\\\\\server\\share", "\\\\server\\share"},  // the leading pair survives
      {"C:\\", "C:\\"},
      {"C:\\dir\\", "C:\\dir"},
      {"\\\\server\\", "\\\\server\\"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"a\\b\\..\\c", "a\\c"},
      {"b\\..\\c", "c"},
      {".\\..\\c", "..\\c"},
      {"..\\..\\c", "..\\..\\c"},
      {"a\\b\\..", "a\\b\\.."},
      {"a\\b\\c\\..\\..\\d", "a\\d"},
      {"/home/user/", "\\home\\user"},
      {"\\", "\\"},
      {"", ""},
  };
  // Worked examples: a\b\c\..\..\d loses two folders for its two .. steps and becomes a\d; a ..
  // with nothing before it stays, as in ..\..\c; a trailing .. is kept, as in a\b\..; a root keeps
  // its separator (C:\, \\server\, \).
  for (const Case& c : cases) EXPECT_EQ(Normal(c.text), c.normal) << c.text;
  // With "/" as the separator the backslashes turn instead.
  EXPECT_EQ(QvUtf8(qvFilePath::normalise(qvWString(u"a\\b//c/"), u'/')), "a/b/c");
  EXPECT_EQ(QvUtf8(qvFilePath("a/b", u'/').text()), "a/b");
}

TEST(QvFilePath, Combine) {
  qvFilePath p;
  // No separator is put after a bare drive, so C: and x join to C:x.
  EXPECT_EQ(QvUtf8(p.combine(qvWString(u"C:"), qvWString(u"x")).text()), "C:x");
  EXPECT_EQ(QvUtf8(p.combine(qvWString(u"C:\\dir"), qvWString(u"x")).text()), "C:\\dir\\x");
  EXPECT_EQ(QvUtf8(p.combine(qvWString(), qvWString()).text()), "");
  EXPECT_EQ(QvUtf8(p.combine(qvWString(u"a\\\\b\\"), qvWString()).text()), "a\\b");
  EXPECT_EQ(QvUtf8(p.combine(qvWString(), qvWString(u"x")).text()), "x");
  // The joined text is normalised, so the .. in the name cancels sub.
  EXPECT_EQ(QvUtf8(qvFilePath(u"dir\\sub", u"..\\file.txt").text()), "dir\\file.txt");
  EXPECT_EQ(QvUtf8(qvFilePath::join(qvWString(u"a"), qvWString(u"b"), qvWString(u"c"))), "a\\b\\c");
  EXPECT_EQ(QvUtf8(qvFilePath::join(qvWString(u"a"), qvWString(u"b"), qvWString(u"c"), qvWString(u"d"))),
            "a\\b\\c\\d");
  // A POSIX root survives the join and turns to backslashes.
  EXPECT_EQ(QvUtf8(qvFilePath(qvFilePath(u"/x"), qvFilePath(u"y")).text()), "\\x\\y");
}

TEST(QvFilePath, Parts) {
  struct Case {
    const char16_t* path;
    const char *drive, *folder, *file, *base, *extension;
  } const cases[] = {
      {u"C:\\dir\\file.tar.gz", "C:", "C:\\dir", "file.tar.gz", "file.tar", "gz"},
      {u"\\\\host\\share\\a\\b.txt", "\\\\host\\share", "\\\\host\\share\\a", "b.txt", "b", "txt"},
      {u"\\\\host\\share\\b.txt", "\\\\host\\share", "\\\\host\\share", "b.txt", "b", "txt"},
      {u"\\\\host\\share", "\\\\host\\share", "\\\\host\\share", "", "", ""},
      {u"C:\\file", "C:", "C:\\", "file", "file", ""},
      {u".profile", "", "", ".profile", "", "profile"},
      {u"dir\\..", "", "dir", "..", ".", ""},
      {u"dir\\.", "", "dir", ".", "", ""},
      {u"name.", "", "", "name.", "name", ""},
      {u"/srv/cache/take.0010.vc", "", "\\srv\\cache", "take.0010.vc", "take.0010", "vc"},
      {u"\\", "", "\\", "", "", ""},
  };
  // Base name and extension split at the last dot of the file name: file.tar.gz gives file.tar and
  // gz, .profile an empty base, .. gives . and no extension.
  for (const Case& c : cases) {
    SCOPED_TRACE(QvUtf8(qvWString(c.path)));
    const qvFilePath p(c.path);
    EXPECT_EQ(QvUtf8(p.drive()), c.drive);
    EXPECT_EQ(QvUtf8(p.folder()), c.folder);
    EXPECT_EQ(QvUtf8(p.fileName()), c.file);
    EXPECT_EQ(QvUtf8(p.baseName()), c.base);
    EXPECT_EQ(QvUtf8(p.extension()), c.extension);
    qvWString all[5];
    p.allParts(all);
    EXPECT_EQ(QvUtf8(all[4]), c.extension);
  }
  // The parts follow a change of the text.
  qvFilePath p(u"a\\b.c");
  EXPECT_EQ(QvUtf8(p.baseName()), "b");
  // assign must drop the parts made for the old text, or baseName would still give b.
  p.assign(u"x\\y.z");
  EXPECT_EQ(QvUtf8(p.baseName()), "y");
  qvFilePath copy(p);
  copy = qvFilePath(u"q.r");
  EXPECT_EQ(QvUtf8(copy.extension()), "r");
}

TEST(QvFilePath, Absolute) {
  struct Case {
    const char16_t* path;
    bool absolute;
  } const cases[] = {{u"C:", false},   {u"\\", false}, {u"C:\\", true}, {u"\\\\x", true},
                     {u"/x", true},    {u"x/y", false}, {u"C:x", false}, {u"D:/data", true}};
  for (const Case& c : cases) EXPECT_EQ(qvFilePath(c.path).isAbsolute(), c.absolute) << QvUtf8(qvWString(c.path));
}

TEST(QvFilePath, NarrowPartsAreBounded) {
  char buffer[9];
  EXPECT_TRUE(qvFilePath::baseNameOf("C:\\dir\\file.tar.gz", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "file.tar");
  EXPECT_TRUE(qvFilePath::extensionOf("a/b.txt", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "txt");
  EXPECT_TRUE(qvFilePath::driveOf("C:\\x", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "C:");
  // Ten bytes with the terminator do not fit in nine.
  EXPECT_FALSE(qvFilePath::fileNameOf("dir\\abcde.txt", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(qvFilePath::folderOf("longfolder\\x", buffer, sizeof buffer));
  EXPECT_TRUE(qvFilePath::joinInto("a", "b", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "a\\b");
  // a\b needs four bytes with its terminator, one more than three.
  EXPECT_FALSE(qvFilePath::joinInto("a", "b", buffer, 3));
  EXPECT_EQ(qvFilePath::separator(), u'\\');
  EXPECT_EQ(qvFilePath::maxLength(), 260u);
}

TEST(QvFilePath, CurrentFolderAndNewFolders) {
  ZnxTestFolder folder;
  // getcwd with a null buffer and size 0 allocates the text, so it is freed after the folder is
  // restored.
  char* before = getcwd(nullptr, 0);
  ASSERT_NE(before, nullptr);
  const std::string made = std::string(folder.Path()) + "/made";
  EXPECT_TRUE(qvFilePath::makeFolderOf(made.c_str()));
  EXPECT_FALSE(qvFilePath::makeFolderOf(made.c_str()));  // there already
  struct stat info;
  EXPECT_EQ(stat(made.c_str(), &info), 0);

  // The library keeps the path with backslashes; the system gets slashes.
  const qvFilePath target(made.c_str(), u'\\');
  // made is an absolute POSIX path, so its normal form starts with one separator.
  EXPECT_TRUE(target.isAbsolute());
  // The later steps read and make folders relative to this folder, so the test stops if the change
  // fails.
  ASSERT_TRUE(target.makeCurrent());
  qvFilePath current;
  ASSERT_TRUE(current.setToCurrentFolder());
  EXPECT_EQ(QvUtf8(current.text()), QvUtf8(target.text()));
  EXPECT_EQ(QvUtf8(current.fileName()), "made");
  // sub is relative, so it lands inside made, now the current folder.
  EXPECT_TRUE(qvFilePath(u"sub").makeFolder());
  EXPECT_EQ(stat((made + "/sub").c_str(), &info), 0);
  EXPECT_FALSE(qvFilePath(u"\\no\\such\\folder").makeCurrent());
  ASSERT_EQ(chdir(before), 0);
  free(before);
}
