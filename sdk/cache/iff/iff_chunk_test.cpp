/*
 * Exercises the IFF chunk reader and writer through their free functions, on 32-bit (IffStream)
 * and 64-bit (IffStream8) streams, on files, named pipes and a memory buffer. Written output is
 * checked byte by byte and also handed to a separate Python walker (IffTestWalk), whose text lists
 * each group, chunk, padding and the end offset. Fixture files for the reading tests are made by
 * iff_fixtures.py in a fresh folder in SetUp. Tests needing python3 with the struct module skip
 * when it is missing. Each expected number is the return code or IffError value an operation gives
 * for that input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/cache/iff/iff_stream.h"
#include "sdk/cache/iff/iff_test_support.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

constexpr IffTag kFor4 = IffMakeTag('F', 'O', 'R', '4');
constexpr IffTag kFor8 = IffMakeTag('F', 'O', 'R', '8');
constexpr IffTag kForm = IffMakeTag('F', 'O', 'R', 'M');
constexpr IffTag kCat4 = IffMakeTag('C', 'A', 'T', '4');
constexpr IffTag kLis4 = IffMakeTag('L', 'I', 'S', '4');
constexpr IffTag kPro4 = IffMakeTag('P', 'R', 'O', '4');
constexpr IffTag kTest = IffMakeTag('T', 'E', 'S', 'T');
constexpr IffTag kAbcd = IffMakeTag('A', 'B', 'C', 'D');
constexpr IffTag kEfgh = IffMakeTag('E', 'F', 'G', 'H');

// Used both to skip whole tests and, in the padding test, to run the walker only when it is
// present, so the raw byte checks still run without python.
bool HavePython() { return ZnxHasPythonModules("struct"); }


// Each test of this fixture gets its own folder, filled by the script before the body runs; a
// failing script stops the test through ASSERT_TRUE.
class IffFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePython()) GTEST_SKIP() << "python3 is needed";
    std::string ignored;
    ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/iff_fixtures.py", mFolder.Path()}, ignored));
  }
  std::string Path(const char* name) const { return mFolder.Sub(name); }
  ZnxTestFolder mFolder;
};

// Writes a five-byte chunk in a group of the given id and returns the file's bytes.
template <class S>
std::string FiveByteChunkIn(const ZnxTestFolder& folder, IffTag group) {
  // Every call writes the same name, so each case overwrites the previous file; the bytes are read
  // back before the next case starts.
  const std::string path = folder.Sub("five.iff");
  S* s = IffOpen<S>(path.c_str(), "w");
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(IffBeginGroup(s, group, kTest), 0);
  EXPECT_EQ(IffWriteChunk(s, kAbcd, 5, "hello"), 0);
  EXPECT_EQ(IffEndGroup(s), 0);
  EXPECT_EQ(IffClose(s), 0);
  return folder.ReadFile(path);
}

}  // namespace

TEST(IffChunk, PaddingFollowsTheGroupsAlignment) {
  ZnxTestFolder folder;
  struct Case {
    IffTag group;
    bool wide;
    size_t header;
    size_t padding;
  } const cases[] = {{kFor4, false, 8, 3}, {kForm, false, 8, 1}, {kFor8, true, 16, 3}};
  for (const Case& c : cases) {
    const std::string bytes = c.wide ? FiveByteChunkIn<IffStream8>(folder, c.group) : FiveByteChunkIn<IffStream>(folder, c.group);
    const size_t data = c.header + 4 + c.header;  // group header, type, chunk header
    EXPECT_EQ(bytes.substr(data, 5), "hello");
    EXPECT_EQ(bytes.substr(data + 5, c.padding), std::string(c.padding, '\0'));
    if (HavePython()) {
      // The walker is told the header width: 8 for the 64-bit stream, 4 otherwise.
      const std::string walked = IffTestWalk(folder.Sub("five.iff"), c.wide ? 8 : 4);
      EXPECT_NE(walked.find("ABCD size=5 pad=" + std::to_string(c.padding) + "\n"), std::string::npos) << walked;
    }
  }
}

// Our writer's files read by the independent walker, in every family, on files (sizes
// patched) and on pipes (streamed, with end markers and end chunks).
TEST(IffChunk, WrittenFilesWalkIndependently) {
  if (!HavePython()) GTEST_SKIP() << "python3 is needed";
  ZnxTestFolder folder;
  // Generic so the same sequence could drive either stream type. It nests PRO4 and then FOR4 in a
  // LIS4 inside a CAT4; the three EndGroup calls at the end close FOR4, LIS4 and CAT4 in that
  // order, the PRO4 being closed after its chunk.
  auto write = [](auto* s) {
    EXPECT_EQ(IffBeginGroup(s, kCat4, kTest), 0);
    EXPECT_EQ(IffBeginGroup(s, kLis4, kTest), 0);
    EXPECT_EQ(IffBeginGroup(s, kPro4, kTest), 0);
    EXPECT_EQ(IffWriteChunk(s, kAbcd, 3, "abc"), 0);
    EXPECT_EQ(IffEndGroup(s), 0);
    EXPECT_EQ(IffBeginGroup(s, kFor4, kTest), 0);
    EXPECT_EQ(IffBeginChunk(s, kEfgh, -1), 0);  // unknown size
    EXPECT_EQ(IffWriteChunkBytes(s, "12345", 5), 5);
    EXPECT_EQ(IffEndChunk(s), 0);
    // The walker reports size 7 for this chunk, which matches the three text bytes plus the
    // four-byte prefix value.
    EXPECT_EQ(IffWriteChunkPrefixed(s, kAbcd, 7, "xyz", 0x41424344u), 0);
    EXPECT_EQ(IffEndGroup(s), 0);
    EXPECT_EQ(IffEndGroup(s), 0);
    EXPECT_EQ(IffEndGroup(s), 0);
  };
  const std::string file = folder.Sub("file.iff");
  IffStream* s = IffOpen(file.c_str(), "w");
  ASSERT_NE(s, nullptr);
  write(s);
  EXPECT_EQ(IffClose(s), 0);
  // On a seekable file every size is patched in at EndGroup, so each group shows its real size and
  // ends in a pad line. Worked check: CAT4 size 84 plus its 8-byte header gives the file end 92.
  EXPECT_EQ(IffTestWalk(file, 4),
            "CAT4 size=84 type=TEST\n"
            ".LIS4 size=72 type=TEST\n"
            "..PRO4 size=16 type=TEST\n"
            "...ABCD size=3 pad=1\n"
            "..pad=0\n"
            "..FOR4 size=36 type=TEST\n"
            "...EFGH size=8 pad=0\n"
            "...ABCD size=7 pad=1\n"
            "..pad=0\n"
            ".pad=0\n"
            "pad=0\n"
            "end=92\n");

  // FifoReader collects what is written into a named pipe; a stream opened on it carries
  // kIffNotSeekable, so sizes cannot be patched back afterwards.
  FifoReader fifo(folder, "pipe.iff");
  IffStream* p = IffOpenFile(fifo.Path().c_str(), "w");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->root.flags & kIffNotSeekable);
  write(p);
  EXPECT_EQ(IffClose(p), 0);
  const std::string streamed = folder.WriteFile("streamed.iff", fifo.Bytes());
  // Streamed output: groups report no size and are closed by a GEND end chunk instead of a pad
  // line, and the unknown-size chunk ends at a marker, which makes the file 132 bytes instead of
  // 92.
  EXPECT_EQ(IffTestWalk(streamed, 4),
            "CAT4 size=streamed type=TEST\n"
            ".LIS4 size=streamed type=TEST\n"
            "..PRO4 size=streamed type=TEST\n"
            "...ABCD size=3 pad=1\n"
            "...GEND\n"
            "..FOR4 size=streamed type=TEST\n"
            "...EFGH size=streamed data=8 marker\n"
            "...ABCD size=7 pad=1\n"
            "...GEND\n"
            "..GEND\n"
            ".GEND\n"
            "end=132\n");
  // The group of unknown size on a pipe: 0x80000002, then "GEND" and four zero bytes.
  const std::string& bytes = fifo.Bytes();
  // Bytes 4 to 7 are the top group's size field, right after its four-byte id.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x80\0\0\x02", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("GEND\0\0\0\0", 8));
}

// On a pipe, a 64-bit chunk of unknown size is followed by a 16-byte marker and its group by a
// 16-byte end chunk. The offsets follow from the sizes: data at 16 + 4 + 16 = 36, marker at 36 + 8
// = 44, end chunk at 44 + 16 = 60, file end 76.
TEST(IffChunk, StreamedChunksIn64BitFiles) {
  if (!HavePython()) GTEST_SKIP() << "python3 is needed";
  ZnxTestFolder folder;
  FifoReader fifo(folder, "pipe8.iff");
  IffStream8* p = IffOpenFile<IffStream8>(fifo.Path().c_str(), "w");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(IffBeginGroup(p, kFor8, kTest), 0);
  EXPECT_EQ(IffBeginChunk(p, kAbcd, -1), 0);
  EXPECT_EQ(IffWriteChunkBytes(p, "12345", 5), 5);
  EXPECT_EQ(IffEndChunk(p), 0);
  EXPECT_EQ(IffEndGroup(p), 0);
  EXPECT_EQ(IffClose(p), 0);
  const std::string bytes = fifo.Bytes();
  // Header 16, type 4, chunk header 16, data 5 padded to 8, marker 16, end chunk 16.
  ASSERT_EQ(bytes.size(), 16u + 4 + 16 + 8 + 16 + 16);
  EXPECT_EQ(bytes.substr(36, 8), std::string("12345\0\0\0", 8));
  EXPECT_EQ(bytes.substr(44, 16), std::string("EOVC\0\0\0\0\x80\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(bytes.substr(60), std::string("GEND\0\0\0\0\0\0\0\0\0\0\0\0", 16));
  const std::string streamed = folder.WriteFile("s8.iff", bytes);
  EXPECT_EQ(IffTestWalk(streamed, 8), "FOR8 size=streamed type=TEST\n.ABCD size=streamed data=8 marker\n.GEND\nend=76\n");

  // On a file the 64-bit size is patched, without padding after the group.
  const std::string file = folder.Sub("f8.iff");
  IffStream8* f = IffOpen<IffStream8>(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IffBeginGroup(f, kFor8, kTest), 0);
  EXPECT_EQ(IffWriteChunk(f, kAbcd, 5, "12345"), 0);
  EXPECT_EQ(IffEndGroup(f), 0);
  EXPECT_EQ(IffClose(f), 0);
  // FOR8 size 28 is 4 type + 16 chunk header + 5 data + 3 padding, and the end 44 is that plus the
  // 16-byte group header.
  EXPECT_EQ(IffTestWalk(file, 8), "FOR8 size=28 type=TEST\n.ABCD size=5 pad=3\npad=0\nend=44\n");
}

// Each fixture starts with a valid group, and the header of its first member gives the listed
// code; incl.iff and forx.iff are accepted with 0. Reading a chunk header at the top of the two
// *_top files gives 12.
TEST_F(IffFixtures, HeaderRules) {
  struct Case {
    const char* file;
    int result;  // of the first member's header
  } const cases[] = {
      {"too_big.iff", 16}, {"prop_in_form.iff", 14}, {"for9.iff", 34}, {"path.iff", 10},
      {"incl.iff", 0},     {"forx.iff", 0},          {"five_left.iff", 5},
  };
  for (const Case& c : cases) {
    IffStream* s = IffOpen(Path(c.file).c_str(), "r");
    ASSERT_NE(s, nullptr) << c.file;
    IffTag id = 0;
    IffTag type = 0;
    ASSERT_EQ(IffReadGroupHeader(s, &id, &type), 0) << c.file;
    uint32_t size = 0;
    EXPECT_EQ(IffReadChunkHeader(s, &id, &size), c.result) << c.file;
    IffClose(s);
  }
  for (const char* top : {"ordinary_top.iff", "forx_top.iff"}) {
    IffStream* s = IffOpen(Path(top).c_str(), "r");
    ASSERT_NE(s, nullptr);
    IffTag id = 0;
    uint32_t size = 0;
    EXPECT_EQ(IffReadChunkHeader(s, &id, &size), 12) << top;
    IffClose(s);
  }
  // A PROP inside a LIST is fine.
  IffStream* list = IffOpen(Path("prop_in_list.iff").c_str(), "r");
  IffTag id = 0;
  IffTag type = 0;
  ASSERT_EQ(IffReadGroupHeader(list, &id, &type), 0);
  // The second header read enters the PROP nested in the LIST, and it is accepted with 0.
  EXPECT_EQ(IffReadGroupHeader(list, &id, &type), 0);
  EXPECT_EQ(id, IffMakeTag('P', 'R', 'O', 'P'));
  IffClose(list);
}

// unknown_group.iff stores size 0 for its group, which the reader keeps as 0x80000001. Reaching
// the end chunk returns 1 and sets the group's size from where that chunk stands, 28; after that,
// IffEndReadGroup succeeds and nothing follows.
TEST_F(IffFixtures, GroupsEndedByTheirEndChunk) {
  IffStream* s = IffOpen(Path("unknown_group.iff").c_str(), "r");
  ASSERT_NE(s, nullptr);
  IffTag id = 0;
  IffTag type = 0;
  ASSERT_EQ(IffReadGroupHeader(s, &id, &type), 0);
  EXPECT_EQ(s->root.size, 0x80000001u);  // size 0 read as unknown
  uint32_t size = 0;
  char* data = static_cast<char*>(IffReadChunk(s, &id, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, size), "hello");
  EXPECT_EQ(IffReadChunkHeader(s, &id, &size), 1);  // the end chunk
  EXPECT_EQ(s->root.size, 28u);                     // taken from where it stands
  EXPECT_EQ(IffEndReadGroup(s), 0);
  EXPECT_EQ(IffReadGroupHeader(s, &id, &type), 1);  // nothing follows
  IffClose(s);

  IffStream* early = IffOpen(Path("early_gend.iff").c_str(), "r");
  ASSERT_EQ(IffReadGroupHeader(early, &id, &type), 0);
  EXPECT_EQ(IffSkipChunkData(early), 0);
  EXPECT_EQ(IffEndReadChunk(early), 0);
  ASSERT_EQ(IffReadChunkHeader(early, &id, &size), 0);
  EXPECT_EQ(IffEndReadChunk(early), 0);
  // The first two members are read and ended normally; the third member's header in this file
  // gives 19.
  EXPECT_EQ(IffReadChunkHeader(early, &id, &size), 19);
  IffClose(early);

  // Streamed chunks end at their marker; the members after them read on.
  IffStream* streamed = IffOpen(Path("streamed.iff").c_str(), "r");
  ASSERT_EQ(IffReadGroupHeader(streamed, &id, &type), 0);
  // A streamed chunk reports size 0x80000002. After five bytes, IffEndReadChunk moves past its
  // marker, so the next IffReadChunk lands on the EFGH chunk.
  ASSERT_EQ(IffReadChunkHeader(streamed, &id, &size), 0);
  EXPECT_EQ(size, 0x80000002u);
  char five[5];
  EXPECT_EQ(IffReadChunkBytes(streamed, five, 5), 5);
  EXPECT_EQ(IffEndReadChunk(streamed), 0);
  data = static_cast<char*>(IffReadChunk(streamed, &id, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(id, kEfgh);
  EXPECT_EQ(std::string(data, size), "xyz!");
  EXPECT_EQ(IffReadChunkHeader(streamed, &id, &size), 1);
  EXPECT_EQ(IffEndReadGroup(streamed), 0);
  IffClose(streamed);
}

// IffSkipGroup passes a whole top group, whether nested or streamed, and leaves the reader at the
// end of the file, where IffReadGroupHeader returns 1.
TEST_F(IffFixtures, SkippingNestedGroups) {
  for (const char* name : {"nested.iff", "streamed.iff"}) {
    IffStream* s = IffOpen(Path(name).c_str(), "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(IffSkipGroup(s), 0) << name;
    IffTag id = 0;
    IffTag type = 0;
    EXPECT_EQ(IffReadGroupHeader(s, &id, &type), 1) << name;  // at the end of the file
    IffClose(s);
  }
  IffStream8* wide = IffOpen<IffStream8>(Path("nested8.iff").c_str(), "r");
  ASSERT_NE(wide, nullptr);
  IffTag id = 0;
  IffTag type = 0;
  ASSERT_EQ(IffReadGroupHeader(wide, &id, &type), 0);
  ASSERT_EQ(IffReadGroupHeader(wide, &id, &type), 0);
  EXPECT_EQ(type, IffMakeTag('O', 'N', 'E', ' '));
  uint64_t size = 0;
  char* data = static_cast<char*>(IffReadChunk(wide, &id, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, size), "12345");
  // Ending the inner group after its one chunk leaves the reader at the next sibling group, TWO.
  EXPECT_EQ(IffEndReadGroup(wide), 0);
  EXPECT_EQ(IffReadGroupHeader(wide, &id, &type), 0);
  EXPECT_EQ(type, IffMakeTag('T', 'W', 'O', ' '));
  IffClose(wide);
  // The reserved bytes of the wide headers do not matter.
  IffStream8* reserved = IffOpen<IffStream8>(Path("reserved_bytes8.iff").c_str(), "r");
  ASSERT_EQ(IffReadGroupHeader(reserved, &id, &type), 0);
  // The block from IffReadChunkAlloc belongs to the caller and is released with ZnxFree.
  void* block = IffReadChunkAlloc(reserved, &id, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(block), size), "hello");
  ZnxFree(block);
  IffClose(reserved);
}

// Write-side limits: a top-level chunk of 0x7FFFFFF0 gives 13, a chunk outside any group gives 12,
// and a group type 0x80000000 gives 3. A write of three bytes into a chunk declared as two returns
// 0 and sets IffError to 13. The refused write counts nothing, so two bytes then complete the
// chunk.
TEST(IffChunk, SizesThatDoNotFit) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("fit.iff");
  IffStream* s = IffOpen(path.c_str(), "w");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IffBeginChunk(s, kFor4, 0x7FFFFFF0), 13);  // no room at the top
  EXPECT_EQ(IffBeginChunk(s, kAbcd, 4), 12);           // not at the top
  EXPECT_EQ(IffBeginGroup(s, kFor4, 0x80000000u), 3);
  EXPECT_EQ(IffBeginGroup(s, kFor4, kTest), 0);
  EXPECT_EQ(IffBeginChunk(s, kAbcd, 2), 0);
  EXPECT_EQ(IffWriteChunkBytes(s, "abc", 3), 0);  // more than declared
  EXPECT_EQ(IffError, 13);
  EXPECT_EQ(IffWriteChunkBytes(s, "ab", 2), 2);
  EXPECT_EQ(IffEndChunk(s), 0);
  EXPECT_EQ(IffBeginChunk(s, kAbcd, 4), 0);
  // Ending a 4-byte chunk with no data written gives 16; the next write with size -1 gives 16 as
  // well.
  EXPECT_EQ(IffEndChunk(s), 16);  // ended short of its size
  EXPECT_EQ(IffWriteChunk(s, kAbcd, -1, "x"), 16);
  EXPECT_EQ(IffBeginGroup(s, IffMakeTag('P', 'R', 'O', 'P'), kTest), 14);  // outside a LIST
  IffClose(s);  // finishes the open group

  // A chunk that claims more than the file holds is refused before anything is read.
  const std::string bigPath = folder.WriteFile("big.iff", std::string("FOR4\x7F\xFF\xFF\xF0TESTABCD\x7F\xFF\x00\x00" "data", 24));
  IffStream* r = IffOpen(bigPath.c_str(), "r");
  ASSERT_NE(r, nullptr);
  IffTag id = 0;
  IffTag type = 0;
  EXPECT_EQ(IffReadGroupHeader(r, &id, &type), 16);  // the group already claims too much
  IffClose(r);
}

// Runs on a file and on a 256-byte buffer prefilled with 'z', so any byte left unwritten would
// show. The expected 40 bytes are 8 + 4 for the group, 8 + 8 for ABCD (5 data, 3 zero pad) and 8 +
// 4 for EFGH. The group size 0x20 = 32 is 40 minus the 8-byte header. A commit with no open
// reservation gives 16. The memory result is compared up to IffTell.
TEST(IffChunk, ReservedChunksAndCommits) {
  ZnxTestFolder folder;
  for (bool memory : {false, true}) {
    std::vector<char> bytes(256, 'z');
    const std::string path = folder.Sub("reserve.iff");
    IffStream* s = memory ? IffOpenMemory(bytes.data(), 0, "w", bytes.size()) : IffOpen(path.c_str(), "w");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(IffBeginGroup(s, kFor4, kTest), 0);
    char* area = static_cast<char*>(IffReserveChunk(s, kAbcd, 8));
    ASSERT_NE(area, nullptr);
    std::memcpy(area, "abcdefgh", 8);
    EXPECT_EQ(IffCommitChunk(s, 5), 0);  // a smaller size is patched in, padded with zeros
    area = static_cast<char*>(IffReserveChunk(s, kEfgh, 4));
    std::memcpy(area, "wxyz", 4);
    EXPECT_EQ(IffCommitChunk(s, 0), 0);  // the whole reservation
    EXPECT_EQ(IffCommitChunk(s, 9), 16);
    ASSERT_EQ(IffEndGroup(s), 0);
    const int64_t end = IffTell(s);
    EXPECT_EQ(IffClose(s), 0);
    const std::string written = memory ? std::string(bytes.data(), static_cast<size_t>(end)) : folder.ReadFile(path);
    EXPECT_EQ(written, std::string("FOR4\0\0\0\x20TESTABCD\0\0\0\x05" "abcde\0\0\0" "EFGH\0\0\0\x04" "wxyz", 40))
        << memory;
  }
}

TEST(IffChunk, NestingIsBounded) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("deep.iff");
  IffStream* s = IffOpen(path.c_str(), "w");
  ASSERT_NE(s, nullptr);
  int opened = 0;
  while (IffBeginGroup(s, kFor4, kTest) == 0 && opened < 1000) ++opened;
  EXPECT_EQ(opened, 256);
  EXPECT_EQ(IffError, 16);
  // Since IffClose closes every open level, the file reads back as one group that IffSkipGroup
  // passes whole.
  IffClose(s);  // finishes every level
  IffStream* r = IffOpen(path.c_str(), "r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(IffSkipGroup(r), 0);
  IffClose(r);
}
