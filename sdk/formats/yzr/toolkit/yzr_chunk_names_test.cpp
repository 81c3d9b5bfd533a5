// Chunk names and the dumps of chunk headers and keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_names.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

namespace {

// What the printer wrote into a memory stream.
template <typename Print>
std::string Printed(Print print) {
  // open_memstream grows its own buffer as the printer writes. The buffer is passed to free
  // afterwards, and the text is built from buffer and size so that no terminator is needed.
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  print(stream);
  // Closing the stream flushes it and fixes the final buffer and size, so they are read only after
  // this call.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(YzrChunkNamesTest, EveryIdHasItsNameAndTheRestAreUnknown) {
  const struct {
    uint32_t id;
    const char* name;
  } cases[] = {{0x4D4D, "M3DMAGIC"},          {0x3D3D, "MDATA"},          {0xB000, "KFDATA"},
               {0xFFFF, "DUMMY"},             {0x1234, "UNKNOWN_CHUNK"},  {0xCA60, "C_AUTO_WELD "},
               {0x0000, "NULL_CHUNK"},        {0x0995, "ChunkType"},      {0xF020, "POS_TRACK_TAG_KEY"},
               {0xF150, "SMOOTH_GROUP_ENTRY"}, {0xCAA0, "C_SMOOTH_ANG "}, {0x80F0, "PARENT_NAME"},
               {0x10000 + 0x4D4D, "UNKNOWN_CHUNK"}};
  for (const auto& c : cases) EXPECT_STREQ(YzrChunkName(c.id), c.name) << std::hex << c.id;

  // 589 names, all different; exactly six end with their space.
  EXPECT_EQ(YzrChunkNameCount(), 589);
  std::set<std::string> names;
  int32_t spaced = 0;
  int32_t unknown = 0;
  // The loop walks every 16-bit id, so a duplicated name or a miscount in the table shows up as a
  // failed insert or as a count mismatch.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const std::string name = YzrChunkName(id);
    if (name == "UNKNOWN_CHUNK") {
      ++unknown;
      continue;
    }
    EXPECT_TRUE(names.insert(name).second) << name;
    // The comparison adds 1 for each name whose last character is a space. back() is never reached
    // for the fallback name, which is skipped above.
    spaced += name.back() == ' ';
  }
  EXPECT_EQ(names.size(), 589u);
  EXPECT_EQ(unknown, 65536 - 589);
  EXPECT_EQ(spaced, 6);
}

TEST(YzrChunkNamesTest, IndentationTakesThreeCharactersALevel) {
  EXPECT_STREQ(YzrIndent(0), "");
  EXPECT_STREQ(YzrIndent(1), "|  ");
  std::string fourteen;
  for (int32_t i = 0; i < 14; ++i) fourteen += "|  ";
  ASSERT_EQ(fourteen.size(), 42u);
  EXPECT_EQ(YzrIndent(14), fourteen);
  // Level 15 is clamped to 14, so it returns the same 42 characters.
  EXPECT_EQ(YzrIndent(15), fourteen);
  EXPECT_STREQ(YzrIndent(-1), "");
}

TEST(YzrChunkNamesTest, HeadersAndKeysPrintAsDumps) {
  YzrChunk chunk{0x4D4D, 4096, 0, nullptr, nullptr, nullptr, 255, 255};
  EXPECT_EQ(Printed([&](FILE* s) { YzrDumpChunkHeader(s, &chunk, 1); }),
            "\n|  Chunk M3DMAGIC (4d4dH) \n|  Length is 4096 (00001000H) \n");

  YzrKeyHeader key{10, 0x0005, 0.5f, 0.75f, 0.25f, 0.0f, 0.0f};
  // Flags 0x0005 select tension and bias only, so continuity 0.75 is never printed.
  EXPECT_EQ(Printed([&](FILE* s) { YzrDumpKeyHeader(s, &key, 2); }), "|  |  Frame 10, Tens 0.50, Bias 0.25\n");
  key = YzrKeyHeader{3, 0x001F, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  EXPECT_EQ(Printed([&](FILE* s) { YzrDumpKeyHeader(s, &key, 0); }),
            "Frame 3, Tens 1.00, Cont 2.00, Bias 3.00, Ease to 4.00, Ease from 5.00\n");
}

}  // namespace
