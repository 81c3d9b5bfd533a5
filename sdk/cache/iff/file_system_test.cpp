#include "sdk/cache/iff/file_system.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_file_path.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// A copy of the UTF-8 form, which lives only as long as the text it came from.
std::string Utf8(const qvWString& text) { return text.utf8Text(); }

qvWString Text(const std::string& utf8) { return qvWString(utf8.c_str(), qvTextModeUtf8); }

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> Sorted(const std::vector<qvWString>& names) {
  std::vector<std::string> out;
  for (const qvWString& name : names) out.push_back(Utf8(name));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// "file:" paths give the local transport on the rest, with one "/" kept before a POSIX root and
// none before a drive; other paths go to the local disk whole. Paths answer with "\" and take
// "/" as well.
TEST(FileSystem, TransportsForPaths) {
  struct Case {
    const char* path;
    const char* transportPath;
  };
  for (const Case& c : {Case{"file:///x", "/x"}, Case{"file:///C:/dir/a.vc", "C:/dir/a.vc"},
                        Case{"C:\\dir\\a.vc", "C:\\dir\\a.vc"}, Case{"relative/a.vc", "relative/a.vc"}}) {
    SCOPED_TRACE(c.path);
    FileHandle handle(Text(c.path));
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(Utf8(handle.GetTransportName()), "LocalFileTransport");
    EXPECT_EQ(Utf8(handle.GetPath()), c.transportPath);
  }
  FileHandle named(Text("C:\\dir/a.vc"));
  EXPECT_EQ(Utf8(named.GetDirectory()), "C:\\dir/");
  EXPECT_EQ(Utf8(named.GetFileName()), "a.vc");
  EXPECT_EQ(named.GetSeparator(), u'\\');
}

// Files through handles: the checked states (8 closing an unopened handle, 9 opening an open
// one), a read at the end (3 with the last bytes), copies (7 onto themselves) and the system's
// errors by their codes.
TEST(FileSystem, FilesThroughHandles) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("data.bin");
  FileHandle file(Text(path));
  EXPECT_EQ(file.Close().GetCode(), FileStatus::kFileNotOpen);
  ASSERT_TRUE(file.Open(kFileWrite).IsOk());
  EXPECT_EQ(file.Open(kFileWrite).GetCode(), FileStatus::kFileOpen);
  size_t written = 0;
  EXPECT_TRUE(file.Write("0123456789", 10, &written).IsOk());
  EXPECT_EQ(written, 10u);
  EXPECT_TRUE(file.Close().IsOk());

  ASSERT_TRUE(file.Open(kFileRead).IsOk());
  char block[8];
  size_t read = 0;
  EXPECT_TRUE(file.Read(block, 8, &read).IsOk());
  const FileStatus end = file.Read(block, 8, &read);
  EXPECT_EQ(end.GetCode(), FileStatus::kEndOfFile);
  EXPECT_EQ(std::string(block, read), "89");
  EXPECT_TRUE(file.Close().IsOk());

  FileHandle same(Text(path));
  EXPECT_EQ(file.CopyTo(same).GetCode(), FileStatus::kNoOverwritePermission);
  FileHandle copy(Text(folder.Sub("copy.bin")));
  EXPECT_TRUE(file.CopyTo(copy).IsOk());
  std::ifstream in(folder.Sub("copy.bin"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
  // Into a folder that does not exist: the destination cannot be made.
  FileHandle nowhere(Text(folder.Sub("missing/copy.bin")));
  EXPECT_EQ(file.CopyTo(nowhere).GetCode(), FileStatus::kIoProblem);

  FileHandle missing(Text(folder.Sub("absent.bin")));
  EXPECT_EQ(missing.Open(kFileRead).GetCode(), FileStatus::kFileDoesNotExist);
  FileInfo info;
  EXPECT_TRUE(missing.GetInfo(info, false).IsOk());
  EXPECT_FALSE(info.exists);
  ASSERT_TRUE(file.GetInfo(info, true).IsOk());
  EXPECT_TRUE(info.exists && info.isFile && !info.isDirectory);
  EXPECT_EQ(info.size, 10);
  // Owner and group are account names, without a domain part.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(std::string(info.owner.text()), me->pw_name);
  FileInfo unknown;
  const FileStatus failed = missing.GetTransport()->GetOwnerGroup(unknown);
  EXPECT_EQ(failed.GetCode(), -1);
  EXPECT_EQ(std::string(failed.GetMessage()), "Failed to query Owner/Group of " + folder.Sub("absent.bin"));
  EXPECT_EQ(std::string(unknown.owner.text()), "Unknown");
}

// Folders: made from the top down, listed with "." and "..", a file not listed (10, the names
// kept), removed with their contents unless 0x40 asks for the folder alone (13), and a link
// inside removed as a link.
TEST(FileSystem, Folders) {
  ZnxTestFolder folder;
  const std::string deep = folder.Sub("a\\b\\c");
  FileHandle made(Text(deep));
  ASSERT_TRUE(made.MakeDirectories().IsOk());
  EXPECT_TRUE(made.IsDirectory());
  std::vector<qvWString> names;
  ASSERT_TRUE(made.List(names, false).IsOk());
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));

  WriteFile(folder.Sub("a/b/c/take.vc"), "x");
  const std::string kept = folder.Sub("kept.txt");
  WriteFile(kept, "keep");
  ASSERT_EQ(symlink(kept.c_str(), folder.Sub("a/b/link").c_str()), 0);
  ASSERT_EQ(symlink(folder.Sub("").c_str(), folder.Sub("a/b/c/up").c_str()), 0);

  FileHandle file(Text(folder.Sub("a/b/c/take.vc")));
  names.assign(1, Text("kept"));
  EXPECT_EQ(file.List(names, false).GetCode(), FileStatus::kNotADirectory);
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{"kept"}));

  FileHandle top(Text(folder.Sub("a")));
  EXPECT_EQ(top.Remove(0x40).GetCode(), FileStatus::kDirectoryNotEmpty);
  EXPECT_TRUE(top.Remove(0).IsOk());
  EXPECT_FALSE(Exists(folder.Sub("a")));
  EXPECT_TRUE(Exists(kept));
}

TEST(FileSystem, StatusesAndDeviceNames) {
  EXPECT_EQ(FileStatus(4), FileStatus(4));
  EXPECT_NE(FileStatus(4, "one"), FileStatus(4, "two"));
  EXPECT_EQ(FileStatus::FromErrno(ENOENT, 4).GetCode(), 18);
  EXPECT_EQ(FileStatus::FromErrno(EEXIST, 4).GetCode(), 2);
  EXPECT_EQ(FileStatus::FromErrno(ENOTEMPTY, 4).GetCode(), 13);
  EXPECT_EQ(FileStatus::FromErrno(EACCES, 4).GetCode(), 4);
  for (const char* name : {"com3.txt", "C:\\dir\\NUL", "lpt9", "aux.vc"})
    EXPECT_TRUE(FileIsDeviceName(qvFilePath(Text(name).wideText()))) << name;
  for (const char* name : {"COM0", "CONSOLE", "take.vc"})
    EXPECT_FALSE(FileIsDeviceName(qvFilePath(Text(name).wideText()))) << name;
}
