/*
 * Tests the two name helpers of ZnxNativeWriterB. One test checks that embedded names stay inside
 * the media folder. The other checks that case-insensitive clashes get numbered folder prefixes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sdk/io/native/writer/znx_native_writer_b.h"

namespace {

TEST(NativeEmbeddedNames, NamesStayInsideTheMediaFolder) {
  struct Case {
    const char* url;
    const char* fullPath;
    const char* expected;
  };
  // "../../maps/sub/stone.png" is relative: each ".." clears what came before, leaving
  // maps/sub/stone.png. "maps/.." leaves nothing. "/elsewhere/far.png" becomes relative to the
  // media folder with its climb dropped.
  const Case cases[] = {
      {"textures/wood.png", "/scenes/textures/wood.png", "textures/wood.png"},
      {"../../maps/sub/stone.png", "/maps/sub/stone.png", "maps/sub/stone.png"},
      {"a..b.png", "/scenes/a..b.png", "a..b.png"},
      {"maps/..", "/scenes/maps", ""},
      {"..\\shared\\tile.png", "/shared/tile.png", "shared/tile.png"},
      {"./x/./y.png", "/scenes/x/y.png", "x/y.png"},
      // An absolute path is taken relative to the media folder, then cleared of its climb.
      {"/scenes/scene.znm/inner/leaf.png", "/scenes/scene.znm/inner/leaf.png", "inner/leaf.png"},
      {"/elsewhere/far.png", "/elsewhere/far.png", "elsewhere/far.png"},
  };
  for (const Case& c : cases) {
    // The media folder is given with a trailing slash, as WriteEmbeddedFiles passes it.
    EXPECT_STREQ(ZnxNativeWriterB::MakeEmbeddedFileName(c.url, "/scenes/scene.znm/", c.fullPath).CStr(), c.expected)
        << c.url;
  }
}

TEST(NativeEmbeddedNames, NamesDifferingInCaseGetNumberedFolders) {
  ZnxEmbeddedNameSet used;
  std::string given;
  for (const char* name : {"Wood.png", "wood.png", "WOOD.PNG", "Stone.png"}) {
    const ZnxString unique = ZnxNativeWriterB::MakeUniqueEmbeddedName(name, used);
    used.insert(unique);
    given += std::string(unique.CStr()) + " ";
  }
  // The set ignores case. "wood.png" clashes with "Wood.png" and gets 0000/. "WOOD.PNG" clashes
  // with both "Wood.png" and "0000/wood.png", so it gets 0001/.
  EXPECT_EQ(given, "Wood.png 0000/wood.png 0001/WOOD.PNG Stone.png ");
  // Past four digits the prefix simply grows.
  ZnxEmbeddedNameSet crowded{"x"};
  // This takes "0000/x" through "10000/x", 10001 names in all. The first free prefix is 10001,
  // printed in five digits.
  for (int32_t i = 0; i <= 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "%04d/x", i);
    crowded.insert(name);
  }
  EXPECT_STREQ(ZnxNativeWriterB::MakeUniqueEmbeddedName("x", crowded).CStr(), "10001/x");
}

}  // namespace
