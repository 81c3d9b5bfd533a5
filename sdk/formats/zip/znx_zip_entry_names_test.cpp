/*
 * Feeds entry names to ZnxZipEntryPath and checks whether each is accepted, and for accepted names
 * the joined path and the folder flag; refused names include ".." parts, drive letters, leading
 * separators, an empty name and one holding a NUL byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/formats/zip/znx_zip_entry_names.h"

namespace {

TEST(ZipEntryNames, PathsBelowTheFolderOnly) {
  const struct {
    std::string name;
    bool accepted;
    const char* path;
    bool folder;
  } cases[] = {
      {"scene.obj", true, "scene.obj", false},
      {"models/part.dxf", true, "models/part.dxf", false},
      {"models\\part.dxf", true, "models/part.dxf", false},
      {"models/", true, "models", true},
      {"a//./b", true, "a/b", false},
      {"a/b/..c", true, "a/b/..c", false},
      {"..x", true, "..x", false},
      {"../x", false, "", false},
      {"a/../../x", false, "", false},
      {"a/../x", false, "", false},
      {"..\\x", false, "", false},
      {"C:\\x", false, "", false},
      {"c:x", false, "", false},
      {"\\\\srv\\s\\x", false, "", false},
      {"/etc/passwd", false, "", false},
      {"\\x", false, "", false},
      {"", false, "", false},
      {"./", false, "", false},
      {std::string("a\0b", 3), false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path starts as text that no case expects, so a passing accepted case shows it was
    // rewritten.
    std::string path = "unchanged";
    bool folder = true;
    EXPECT_EQ(ZnxZipEntryPath(c.name.data(), c.name.size(), path, folder), c.accepted);
    // Outputs are compared only for accepted names, since the cases set no expectation for a
    // refused name's outputs.
    if (c.accepted) {
      EXPECT_EQ(path, c.path);
      EXPECT_EQ(folder, c.folder);
    }
  }
}

}  // namespace
