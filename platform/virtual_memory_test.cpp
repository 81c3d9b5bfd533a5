/*
 * Checks the virtual-memory layer against the real system: page and granularity sizes, rounding to
 * whole pages, zero-filled writable memory, queries at a mapping's start, middle and last byte,
 * release only by a mapping's start, and refused sizes. Each test compares the layer's counters
 * with their values before it, so mappings left by other tests do not change its results.
 */
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// x & (x - 1) clears the lowest set bit, so it is zero only for a single bit: 4096 & 4095 is 0, 6
// & 5 is 4; zero is ruled out first.
bool IsPowerOfTwo(size_t x) { return x != 0 && (x & (x - 1)) == 0; }

TEST(VirtualMemory, SizesArePowersOfTwo) {
  EXPECT_TRUE(IsPowerOfTwo(platform::PageSize()));
  EXPECT_TRUE(IsPowerOfTwo(platform::AllocationGranularity()));
  EXPECT_GE(platform::AllocationGranularity(), platform::PageSize());
}

TEST(VirtualMemory, MapQueryRelease) {
  const size_t page = platform::PageSize();
  const size_t bytesBefore = platform::MappedBytes();
  const size_t regionsBefore = platform::MappedRegionCount();
  // An odd size is rounded up to whole pages.
  const size_t size = 3 * page + 1;
  // 3 pages plus 1 byte round up to 4 pages, which is what the byte counter must grow by.
  char* block = static_cast<char*>(platform::ReserveAndCommit(size));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
  EXPECT_EQ(platform::MappedBytes() - bytesBefore, 4 * page);
  EXPECT_EQ(platform::MappedRegionCount(), regionsBefore + 1);
  for (size_t i = 0; i < 4 * page; ++i) ASSERT_EQ(block[i], 0) << i;
  // Writing every byte of the four pages shows that all of them are writable, not only readable.
  std::memset(block, 0x5A, 4 * page);

  struct Case {
    size_t offset;
    size_t expectBase;
    size_t expectSize;
  };
  const Case cases[] = {
      {0, 0, 4 * page},                // start of the mapping
      {page + 17, page, 3 * page},     // inside: page start, rest of the mapping
      {4 * page - 1, 3 * page, page},  // last byte
  };
  for (const Case& c : cases) {
    platform::MemoryRegionInfo info = platform::QueryRegion(block + c.offset);
    EXPECT_EQ(info.base, block + c.expectBase) << c.offset;
    EXPECT_EQ(info.allocationBase, block) << c.offset;
    EXPECT_EQ(info.regionSize, c.expectSize) << c.offset;
    EXPECT_TRUE(info.committed) << c.offset;
  }
  // Only the start of a mapping can be released.
  EXPECT_FALSE(platform::ReleaseRegion(block + page));
  // The first release succeeds; a second one on the same address fails because the mapping is no
  // longer known to the layer.
  EXPECT_TRUE(platform::ReleaseRegion(block));
  EXPECT_FALSE(platform::ReleaseRegion(block));
  EXPECT_EQ(platform::MappedBytes(), bytesBefore);
  EXPECT_EQ(platform::MappedRegionCount(), regionsBefore);

  platform::MemoryRegionInfo gone = platform::QueryRegion(block + page);
  EXPECT_EQ(gone.allocationBase, nullptr);
  EXPECT_FALSE(gone.committed);
  EXPECT_EQ(gone.regionSize, 0u);
}

TEST(VirtualMemory, ManyMappingsStayDistinct) {
  // Enough mappings to grow the bookkeeping table several times; the kernel may place them
  // side by side, but each must still be released on its own.
  constexpr int kCount = 1500;
  const size_t page = platform::PageSize();
  // Static, so the 1500 pointers are kept off the test's stack; each block takes the low byte of
  // its index, so neighbours hold different values and a shared page would show.
  static void* blocks[kCount];
  for (int i = 0; i < kCount; ++i) {
    blocks[i] = platform::ReserveAndCommit(page);
    ASSERT_NE(blocks[i], nullptr);
    static_cast<char*>(blocks[i])[0] = static_cast<char>(i);
  }
  for (int i = 0; i < kCount; ++i) {
    platform::MemoryRegionInfo info = platform::QueryRegion(blocks[i]);
    ASSERT_EQ(info.allocationBase, blocks[i]);
    ASSERT_EQ(info.regionSize, page);
    ASSERT_EQ(static_cast<char*>(blocks[i])[0], static_cast<char>(i));
  }
  // Releasing every even block first, then checking each odd one, shows that releasing a mapping
  // never takes its neighbour with it.
  for (int i = 0; i < kCount; i += 2) ASSERT_TRUE(platform::ReleaseRegion(blocks[i]));
  for (int i = 1; i < kCount; i += 2) {
    ASSERT_EQ(platform::QueryRegion(blocks[i]).allocationBase, blocks[i]);
    ASSERT_TRUE(platform::ReleaseRegion(blocks[i]));
  }
}

// Zero is refused rather than mapped; SIZE_MAX overflows when rounded up to whole pages, and half
// of it must be refused as well.
TEST(VirtualMemory, RefusesImpossibleSizes) {
  EXPECT_EQ(platform::ReserveAndCommit(0), nullptr);
  EXPECT_EQ(platform::ReserveAndCommit(SIZE_MAX), nullptr);
  EXPECT_EQ(platform::ReserveAndCommit(SIZE_MAX / 2), nullptr);
}

}  // namespace
