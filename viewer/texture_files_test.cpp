/*
 * Checks ResolveTextureFile's candidate order against files written into a test folder, with the
 * working and temporary folders overridden. Also checks ReadWholeFile's result codes for a full
 * file, an empty file, a missing file, a folder and a null output pointer, and checks that the
 * texture cache keeps the first texture and compares names by case.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_test_folder.h"
#include "viewer/texture_cache.h"
#include "viewer/texture_files.h"

namespace {

// Sets the working and temporary folders for one test and puts them back afterwards.
class FolderOverride {
 public:
  FolderOverride(const std::string& working, const std::string& temp)
      : mWorking(ZnxPathUtils::GetWorkingFolder().Buffer()) {
    ZnxPathUtils::SetWorkingFolder(working.c_str());
    ZnxPathUtils::SetTempFolder(temp.c_str());
  }
  ~FolderOverride() {
    ZnxPathUtils::SetWorkingFolder(mWorking.c_str());
    ZnxPathUtils::SetTempFolder(nullptr);
  }

 private:
  std::string mWorking;
};

TEST(TextureFilesTest, CandidatesAreTriedInOrder) {
  ZnxTestFolder folder;
  // The direct file exists, so it wins over every later candidate.
  std::string direct = folder.WriteFile("scene/maps/wood.png", "a");
  folder.WriteFile("work/wood.png", "b");
  // Only the working and temporary folders hold these files, so each case shows which candidate
  // matched.
  folder.WriteFile("work/maps/stone.png", "c");
  folder.WriteFile("temp/brick.png", "d");
  folder.WriteFile("temp/maps/tile.png", "e");
  folder.WriteFile("work/rel/only.png", "f");
  FolderOverride override(folder.Sub("work"), folder.Sub("temp"));
  // A real folder, used to show that directories never resolve.
  const std::string aFolder = folder.Sub("work/maps");

  struct Case {
    const char* file;
    const char* relative;
    std::string expected;  // empty: not found
  } cases[] = {
      {direct.c_str(), "maps/wood.png", direct},
      {"/nowhere/wood.png", "", folder.Sub("work/wood.png")},
      // A relative name is taken from the working folder as it stands.
      {"/nowhere/x.png", "rel/only.png", "rel/only.png"},
      {"C:\\maps\\wood.png", "", folder.Sub("work/wood.png")},
      {"\\\\server\\share\\brick.png", "", folder.Sub("temp/brick.png")},
      {"/nowhere/y.png", "maps/tile.png", folder.Sub("temp/maps/tile.png")},
      {"/nowhere/z.png", "maps/z.png", ""},
      // A folder is not a texture file.
      {aFolder.c_str(), "", ""},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a failed resolution leaves the result untouched.
    ZnxString result("unchanged");
    bool found = ResolveTextureFile(result, c.file, c.relative);
    EXPECT_EQ(found, !c.expected.empty()) << c.file;
    EXPECT_STREQ(result.Buffer(), found ? c.expected.c_str() : "unchanged") << c.file;
  }
}

TEST(TextureFilesTest, ReadWholeFile) {
  ZnxTestFolder folder;
  // The embedded NUL byte checks that reading copies binary content by length.
  std::string full = folder.WriteFile("data.bin", std::string("ab\0cd", 5));
  std::string empty = folder.WriteFile("empty.bin", "");
  void* buffer = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(ReadWholeFile(&buffer, &size, full.c_str()), kReadOk);
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::string(static_cast<char*>(buffer), 5), std::string("ab\0cd", 5));
  ZnxFree(buffer);
  // An empty file is a failure rather than an empty buffer.
  EXPECT_EQ(ReadWholeFile(&buffer, &size, empty.c_str()), kReadFailed);
  EXPECT_EQ(ReadWholeFile(&buffer, &size, folder.Sub("missing").c_str()), kReadFailed);
  // The folder itself is refused as not a regular file.
  EXPECT_EQ(ReadWholeFile(&buffer, &size, folder.Path()), kReadFailed);
  EXPECT_EQ(ReadWholeFile(nullptr, &size, full.c_str()), kReadFailed);
}

TEST(TextureCacheTest, TheFirstTextureOfANameStays) {
  TextureCache::Clear();
  int first = 0, second = 0;
  TextureCache::Add(ZnxString("/maps/a.png"), &first);
  TextureCache::Add(ZnxString("/maps/a.png"), &second);
  EXPECT_EQ(TextureCache::Find(ZnxString("/maps/a.png")), &first);
  // Lookup is case-sensitive: a differently cased name misses.
  EXPECT_EQ(TextureCache::Find(ZnxString("/maps/A.png")), nullptr);
  TextureCache::Clear();
  EXPECT_EQ(TextureCache::Find(ZnxString("/maps/a.png")), nullptr);
}

}  // namespace
