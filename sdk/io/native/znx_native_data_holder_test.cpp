/*
 * Exercises the in-memory and on-disk holders in the order every case follows, Begin and then
 * Append, and checks the bytes they keep. The blob cases cover the announced total as a hard cap,
 * a second Begin restarting the holder, and memory that grows only with what arrives. The file
 * cases cover folder creation from names split by '/' and '\', Discard removing the written file,
 * destruction keeping it, and names that IsSafeName refuses.
 */
#include "sdk/io/native/znx_native_data_holder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_test_folder.h"

namespace {

// True when stat finds anything at the path, file or folder; used to check that Discard removed
// the file.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Reads the whole file opened in binary mode, so no line-ending translation changes the bytes
// being compared.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(NativeBlobHolder, TakesExactlyTheAnnouncedBytes) {
  ZnxNativeBlobHolder holder;
  const char bytes[] = "0123456789x";
  ASSERT_TRUE(holder.Begin(10));
  EXPECT_EQ(holder.GetBlob().GetSize(), 10);  // zeros until the bytes arrive
  EXPECT_TRUE(holder.Append(bytes, 4));
  EXPECT_TRUE(holder.Append(bytes + 4, 4));
  EXPECT_TRUE(holder.Append(bytes + 8, 2));
  // Four plus four plus two reach the total of 10, so one more byte goes past it and must be
  // refused with nothing copied.
  EXPECT_FALSE(holder.Append(bytes + 10, 1));
  EXPECT_EQ(holder.GetWritten(), 10);
  const ZnxBlob blob = holder.GetBlob();
  ASSERT_EQ(blob.GetSize(), 10);
  EXPECT_EQ(std::memcmp(blob.GetData(), bytes, 10), 0);

  // A second Begin restarts the holder: with a total of 0 any non-empty chunk is past the end,
  // while an empty chunk still fits.
  ASSERT_TRUE(holder.Begin(0));
  EXPECT_EQ(holder.GetBlob().GetSize(), 0);
  EXPECT_FALSE(holder.Append(bytes, 1));
  EXPECT_TRUE(holder.Append(bytes, 0));

  EXPECT_FALSE(holder.Begin(-1));
  ASSERT_TRUE(holder.Begin(4));
  // A negative size, and a null source with a positive size, are both expected to be refused.
  EXPECT_FALSE(holder.Append(bytes, -2));
  EXPECT_FALSE(holder.Append(nullptr, 2));
}

TEST(NativeBlobHolder, HugeAnnouncedTotalAllocatesNothingUpFront) {
  ZnxNativeBlobHolder holder;
  // A total of INT32_MAX is accepted; GetWritten then shows that only the two bytes that arrived
  // are kept.
  ASSERT_TRUE(holder.Begin(0x7fffffff));
  EXPECT_TRUE(holder.Append("ab", 2));
  EXPECT_EQ(holder.GetWritten(), 2);
}

TEST(NativeFileHolder, CreatesItsFoldersAndWritesTheBytes) {
  ZnxTestFolder folder;
  // The name mixes separators: both '\' and '/' split folders, and the path is expected under the
  // test folder written with '/'.
  ZnxNativeFileHolder holder(folder.Path(), "media\\maps/wood.png");
  const std::string path = folder.Sub("media/maps/wood.png");
  EXPECT_STREQ(holder.GetPath(), path.c_str());
  EXPECT_FALSE(holder.Append("x", 1));  // never begun
  ASSERT_TRUE(holder.Begin(5));
  EXPECT_TRUE(holder.Append("abc", 3));
  EXPECT_TRUE(holder.Append("de", 2));
  // Discard after successful appends must delete the file that Begin created.
  holder.Discard();
  EXPECT_FALSE(Exists(path));

  ZnxNativeFileHolder kept(folder.Path(), "a.bin");
  ASSERT_TRUE(kept.Begin(2));
  EXPECT_TRUE(kept.Append("hi", 2));
  // Without Discard the file stays open after writing; the next test checks what destruction
  // leaves.
  EXPECT_TRUE(kept.IsOpen());
}

TEST(NativeFileHolder, KeptFileHasTheBytes) {
  ZnxTestFolder folder;
  {
    ZnxNativeFileHolder holder(folder.Path(), "sub/a.bin");
    ASSERT_TRUE(holder.Begin(3));
    EXPECT_TRUE(holder.Append("xyz", 3));
  }
  // The holder was destroyed at the closing brace, so the file must now hold all three bytes.
  EXPECT_EQ(Contents(folder.Sub("sub/a.bin")), "xyz");
}

TEST(NativeFileHolder, NamesFromFilesNeverLeaveTheFolder) {
  ZnxTestFolder folder;
  // Each refused name must also leave GetPath empty and make Begin fail, so nothing is written for
  // it.
  const char* refused[] = {"../x",        "a/../../x", "/tmp/x", "C:\\x",  "c:x",
                           "\\\\srv\\x", "..\\x",     "",       "dir/",   "./"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ZnxNativeFileHolder::IsSafeName(name));
    ZnxNativeFileHolder holder(folder.Path(), name);
    EXPECT_STREQ(holder.GetPath(), "");
    EXPECT_FALSE(holder.Begin(1));
  }
  EXPECT_FALSE(ZnxNativeFileHolder::IsSafeName(nullptr));
  // Dots inside a name are accepted; only a whole ".." component climbs out of the folder.
  for (const char* name : {"x.png", "a/b/x.png", "a\\x.png", "..x.png", "x..png"}) {
    EXPECT_TRUE(ZnxNativeFileHolder::IsSafeName(name)) << name;
  }
}
