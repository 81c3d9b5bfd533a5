/*
 * Exercises qvIffFile4 and qvIffFile8 through their public interface: group ids and objects with
 * no stream, buffered group writing and prefixed chunks with the walker. Files are written into a
 * temporary folder, then checked as raw bytes (FileBytes, Big32), through the independent
 * IffTestWalk or by reading them back with a second file object. Recorder, an IffChunkHandler,
 * turns each walker callback into one text line, so a whole event sequence is compared at once.
 * Buffered writing is switched on for the whole process in BufferedGroups.
 */
#include "sdk/cache/iff/qv_iff_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_chunk_handler.h"
#include "sdk/cache/iff/iff_error.h"
#include "sdk/cache/iff/iff_test_support.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

constexpr IffTag kFor4Tag = IffMakeTag('F', 'O', 'R', '4');
constexpr IffTag kDataTag = IffMakeTag('D', 'A', 'T', 'A');
constexpr IffTag kThreeTag = IffMakeTag('T', 'H', 'R', 'E');
constexpr IffTag kEightTag = IffMakeTag('E', 'I', 'G', 'H');

// A file that cannot be opened gives an empty string, since the iterator over a failed stream is
// already at its end.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads a big-endian 32-bit value at offset at, and needs at + 4 <= size; the bytes 00 00 00 20
// give 32. Each char goes through uint8_t first so a signed char cannot sign-extend into the upper
// bits.
uint32_t Big32(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// Most significant byte first, which matches the tests: IffMakeTag('F','O','R','4') comes back as
// "FOR4", the same text found at the start of the file.
std::string TagText(IffTag tag) {
  const char text[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
  return std::string(text, 4);
}


// Keeps the walker's events as text lines.
class Recorder : public IffChunkHandler {
 public:
  std::vector<std::string> events;
  int32_t BeginCatList2(qvIffFile*, IffTag id, IffTag type) override { return Add("list", id, type); }
  int32_t BeginFormProp2(qvIffFile*, IffTag id, IffTag type) override { return Add("form", id, type); }
  // The walker's group-end events also arrive here, which is why the expected lines include "GEND
  // 0".
  int32_t Chunk2(qvIffFile*, IffTag id, uint32_t size) override {
    events.push_back(TagText(id) + " " + std::to_string(size));
    return 0;
  }

 private:
  int32_t Add(const char* kind, IffTag id, IffTag type) {
    events.push_back(std::string(kind) + " " + TagText(id) + " " + TagText(type));
    return 0;
  }
};

}  // namespace

// The builds' group ids, and an object without a stream: closes give -1 and every operation
// fails instead of reaching a stream that is not there.
TEST(QvIffFile, GroupIdsAndObjectsWithoutAStream) {
  qvIffFile4 four;
  qvIffFile8 eight;
  // Any kind other than 1 or 2 gives the FORM id, so values on both sides of them and a negative
  // value are sampled.
  for (int32_t kind : {0, 3, -1}) {
    EXPECT_EQ(four.groupId(kind), kFor4Tag);
    EXPECT_EQ(eight.groupId(kind), IffMakeTag('F', 'O', 'R', '8'));
  }
  EXPECT_EQ(four.groupId(1), IffMakeTag('C', 'A', 'T', '4'));
  EXPECT_EQ(four.groupId(2), IffMakeTag('L', 'I', 'S', '4'));
  EXPECT_EQ(eight.groupId(1), IffMakeTag('C', 'A', 'T', '8'));
  EXPECT_EQ(eight.groupId(2), IffMakeTag('L', 'I', 'S', '8'));

  // No stream is held, so the second close also gives -1 rather than failing differently.
  EXPECT_EQ(four.close(), -1);
  EXPECT_EQ(four.close(), -1);
  EXPECT_FALSE(four.isOpen());
  EXPECT_FALSE(four.hasError());
  EXPECT_EQ(four.size(), 0u);
  IffTag id = 0;
  uint32_t size = 0;
  char byte = 0;
  EXPECT_NE(four.nextChunk(&id, &size), 0);
  EXPECT_EQ(four.readChunk(&id, &size), nullptr);
  EXPECT_NE(four.enterGroup(&id, &id), 0);
  EXPECT_NE(four.beginGroup(kFor4Tag, kDataTag), 0);
  EXPECT_NE(four.writeChunk(kDataTag, 1, &byte), 0);
  EXPECT_EQ(four.readBytes(&byte, 1), 0);
  EXPECT_EQ(four.readLine(&byte, 1), nullptr);
  // Without a stream the walk must not report 1, which would mean it reached the end normally.
  EXPECT_NE(eight.walk(), 1);
}

// Buffered group writing: exact sizes in one pass (4 + (8 + 3 + 1) + (8 + 8) = 32 in the
// 32-bit build), the 65,536-byte limit kept buffered, and one byte more taking the unbuffered
// path whose sizes are patched at the end. Each file is what the independent walker expects.
TEST(QvIffFile, BufferedGroups) {
  // IffTestWalk depends on python3 with its struct module, so the test is skipped where that is
  // missing.
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ZnxTestFolder folder;
  const std::string small = folder.Sub("small.iff");
  {
    qvIffFile4 file;
    ASSERT_TRUE(file.openFile(small.c_str(), "w"));
    qvIffFile::setBuffered(true);
    EXPECT_EQ(file.beginGroup(file.groupId(0), kDataTag), 0);
    EXPECT_EQ(file.beginChunk(kThreeTag, 3), 0);
    EXPECT_EQ(file.write("abc", 3), 3);
    EXPECT_EQ(file.endChunk(), 0);
    EXPECT_EQ(file.beginChunk(kEightTag, 8), 0);
    EXPECT_EQ(file.write("01234567", 8), 8);
    EXPECT_EQ(file.endChunk(), 0);
    EXPECT_EQ(file.endGroup(), 0);
    EXPECT_EQ(file.close(), 0);
  }
  const std::string bytes = FileBytes(small);
  // 40 = the 8-byte FOR4 header + 32 content bytes: the 4-byte type, THRE (8 header + 3 data + 1
  // pad) and EIGH (8 header + 8 data).
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 4), "FOR4");
  EXPECT_EQ(Big32(bytes, 4), 32u);
  EXPECT_EQ(IffTestWalk(small, 4), "FOR4 size=32 type=DATA\n.THRE size=3 pad=1\n.EIGH size=8 pad=0\npad=0\nend=40\n");

  for (int32_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const std::string big = folder.Sub("big" + std::to_string(extra) + ".iff");
    const std::vector<char> block(32769, 'x');
    {
      qvIffFile8 file;
      ASSERT_TRUE(file.openFile(big.c_str(), "w"));
      qvIffFile::setBuffered(true);
      EXPECT_EQ(file.beginGroup(file.groupId(0), kDataTag), 0);
      // The declared size is 0, yet 32768 bytes are written; the walk below shows the stored sizes
      // are the ones actually written.
      EXPECT_EQ(file.beginChunk(kThreeTag, 0), 0);
      EXPECT_EQ(file.write(block.data(), 32768), 32768);
      EXPECT_EQ(file.endChunk(), 0);
      EXPECT_EQ(file.beginChunk(kEightTag, 0), 0);
      EXPECT_EQ(file.write(block.data(), 32768 + extra), 32768 + extra);
      EXPECT_EQ(file.endChunk(), 0);
      EXPECT_EQ(file.endGroup(), 0);
      EXPECT_EQ(file.close(), 0);
    }
    // For extra 0, last = 32768 and pad = 0, so both chunks total exactly the 65,536 buffered
    // bytes. For extra 1, last = 32769 and pad = 7, so EIGH is expected at 32776, the group at 4 +
    // 16 + 32768 + 16 + 32776 = 65580, and the end at 65596 after the 16-byte header.
    const int32_t last = 32768 + extra;
    const int32_t pad = (8 - last % 8) % 8;
    EXPECT_EQ(IffTestWalk(big, 8), "FOR8 size=" + std::to_string(4 + 16 + 32768 + 16 + last + pad) +
                                " type=DATA\n.THRE size=32768 pad=0\n.EIGH size=" + std::to_string(last + pad) +
                                " pad=0\npad=" + std::to_string((4 + 16 + 32768 + 16 + last + pad) % 2) +
                                "\nend=" + std::to_string(16 + 4 + 16 + 32768 + 16 + last + pad + 0) + "\n");
  }
  // The buffers stay for the next buffered group until released.
  qvIffFile::releaseBuffers();
}

// Prefixed chunks carry their value as stored; the walker delivers groups, chunks and one
// "GEND" for the end of every group, an empty one included, and for the end of the file.
TEST(QvIffFile, PrefixedChunksAndTheWalker) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("walk.iff");
  // The four bytes go into the chunk in memory order, and the read below must give back the same
  // number.
  const uint32_t value = 0x01020304;
  {
    qvIffFile4 file;
    ASSERT_TRUE(file.openFile(path.c_str(), "w"));
    EXPECT_EQ(file.beginGroup(file.groupId(0), kDataTag), 0);
    EXPECT_EQ(file.writeChunkPrefixed(kThreeTag, 6, "abcdef", value), 0);
    EXPECT_EQ(file.beginGroup(file.groupId(2), kEightTag), 0);
    EXPECT_EQ(file.endGroup(), 0);
    EXPECT_EQ(file.endGroup(), 0);
    EXPECT_EQ(file.close(), 0);
  }
  const std::string bytes = FileBytes(path);
  ASSERT_GE(bytes.size(), 20u);
  // 8 bytes of FOR4 header and 4 of type come first, so THRE's tag sits at 12 and its size at 16.
  // The stored size of 10 is the 4-byte value plus the 6 data bytes.
  EXPECT_EQ(bytes.substr(12, 4), "THRE");
  EXPECT_EQ(Big32(bytes, 16), 10u);

  qvIffFile4 file;
  ASSERT_TRUE(file.openFile(path.c_str(), "r"));
  IffTag id = 0;
  IffTag type = 0;
  ASSERT_EQ(file.enterGroup(&id, &type), 0);
  uint32_t size = 0;
  uint32_t read = 0;
  const char* data = static_cast<const char*>(file.readChunkPrefixed(&id, &size, &read));
  ASSERT_NE(data, nullptr);
  // The size reported covers only the block after the 4-byte value.
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(read, value);
  EXPECT_EQ(std::string(data, 6), "abcdef");
  EXPECT_EQ(file.leaveGroup(), 0);
  EXPECT_EQ(file.close(), 0);

  ASSERT_TRUE(file.openFile(path.c_str(), "r"));
  Recorder recorder;
  recorder.setKind(2);
  file.handler = &recorder;
  EXPECT_EQ(file.walk(), 1);
  // THRE is reported with its stored size of 10, prefix included. The three GEND lines are, in
  // order, the empty LIS4 group, the FOR4 group and the end of the file.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"form FOR4 DATA", "THRE 10", "list LIS4 EIGH", "GEND 0",
                                                       "GEND 0", "GEND 0"}));
}
