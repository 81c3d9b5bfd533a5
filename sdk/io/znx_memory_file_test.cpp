/*
 * Tests the memory file over blocks from ZnxMalloc: opening, clamped seeking, exact growth on
 * write, line and blank-stopped reads, closing without freeing, and Printf text longer than the
 * fixed formatting buffer. The fixture frees whichever pointer the file last held, because a
 * growing write may have moved the block.
 */
#include "sdk/io/znx_memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"

namespace {

// A memory file over a fresh ZnxMalloc copy of the text; frees the block at the end.
struct MemoryFixture {
  explicit MemoryFixture(const std::string& text) {
    // At least one byte is allocated so that an empty text still gives the non-null block
    // OpenOnMemory requires.
    block = ZnxMalloc(text.size() ? text.size() : 1);
    std::memcpy(block, text.data(), text.size());
    EXPECT_TRUE(file.OpenOnMemory(block, static_cast<int64_t>(text.size())));
  }
  ~MemoryFixture() {
    void* current = nullptr;
    file.GetMemoryBlock(&current);
    file.Close();
    // The pointer was fetched before Close, which drops it, so a block moved by a growing write is
    // the one freed.
    ZnxFree(current ? current : block);
  }
  std::string Content() {
    void* current = nullptr;
    file.GetMemoryBlock(&current);
    return std::string(static_cast<char*>(current), static_cast<size_t>(file.GetSize()));
  }
  void* block;
  ZnxMemoryFile file;
};

TEST(ZnxMemoryFile, OpensOnlyOnABlock) {
  ZnxMemoryFile file;
  EXPECT_FALSE(file.OpenOnMemory(nullptr, 10));
  EXPECT_FALSE(file.Open("/tmp", 1, true));
  EXPECT_FALSE(file.OpenStream(nullptr, nullptr));
  EXPECT_FALSE(file.IsOpen());
  MemoryFixture m("abc");
  EXPECT_TRUE(m.file.IsOpen());
  EXPECT_EQ(m.file.GetMode(), ZnxFile::kWriteRead);
}

TEST(ZnxMemoryFile, SeekStaysWithinTheSizeAndWritingGrowsExactly) {
  MemoryFixture m("0123456789");
  struct Case {
    int64_t offset;
    int32_t origin;
    int64_t expect;
  } cases[] = {{4, 0, 4}, {3, 1, 7}, {-2, 2, 8}, {100, 2, 10}, {-1, 0, 10}, {2, 0, 2}, {5, 9, 2}};
  for (const auto& c : cases) {
    m.file.Seek(c.offset, c.origin);
    EXPECT_EQ(m.file.Tell(), c.expect) << c.offset << "/" << c.origin;
  }
  m.file.Seek(100, 2);
  EXPECT_EQ(m.file.Write("ABCDEFGHIJ", 10), 10u);
  EXPECT_EQ(m.file.GetSize(), 20);
  EXPECT_EQ(m.Content(), "0123456789ABCDEFGHIJ");
  // Writing across the end grows to exactly position + count.
  m.file.Seek(18, 0);
  // From 18 in a 20-byte block, 2 bytes fit and the block grows by 1, to 21.
  EXPECT_EQ(m.file.Write("xyz", 3), 3u);
  EXPECT_EQ(m.Content(), "0123456789ABCDEFGHxyz");
  EXPECT_TRUE(m.file.Eof());
}

TEST(ZnxMemoryFile, ReadAndReadString) {
  MemoryFixture m("one two\nthree");
  char buf[32];
  EXPECT_STREQ(m.file.ReadString(buf, sizeof buf, true), "one");
  EXPECT_EQ(m.file.Tell(), 3) << "the blank is neither kept nor consumed";
  EXPECT_STREQ(m.file.ReadString(buf, sizeof buf, false), " two\n");
  // Four bytes leave room for three characters, so "ee" remains and the next Read returns 2.
  EXPECT_STREQ(m.file.ReadString(buf, 4, false), "thr");
  EXPECT_EQ(m.file.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(m.file.ReadString(buf, sizeof buf, false), nullptr);
  EXPECT_EQ(m.file.Read(buf, sizeof buf), 0u);
}

TEST(ZnxMemoryFile, CloseForgetsTheBlockWithoutFreeingIt) {
  void* block = ZnxMalloc(4);
  std::memcpy(block, "wxyz", 4);
  {
    ZnxMemoryFile file;
    ASSERT_TRUE(file.OpenOnMemory(block, 4));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.Write("q", 1), 0u);
    EXPECT_EQ(file.Tell(), 0);
  }
  // The bytes are unchanged after Close and the destructor, and the block is still the test's to
  // free.
  EXPECT_EQ(std::memcmp(block, "wxyz", 4), 0);
  ZnxFree(block);
}

TEST(ZnxMemoryFile, PrintfWritesThroughWrite) {
  MemoryFixture m("");
  EXPECT_TRUE(m.file.Printf("%d-%s", 42, "x"));
  std::string big(20000, 'b');
  // At 20000 bytes the text exceeds the 16384-byte local buffer, so it is formatted into an
  // allocated block.
  EXPECT_TRUE(m.file.Printf("%s", big.c_str())) << "long text is not cut";
  EXPECT_EQ(m.Content(), "42-x" + big);
}

}  // namespace
