#include "platform/memory_advice.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The hint must never change what a block holds, wherever it starts and ends within pages.
TEST(MemoryAdviceTest, KeepsContentsOfAlignedAndUnalignedSpans) {
  constexpr size_t kSize = size_t{4} << 20;
  std::vector<uint8_t> block(kSize + 100);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
  platform::PrepareForFullWrite(block.data() + 13, kSize);
  platform::PrepareForFullWrite(block.data(), 100);  // less than a page: nothing to advise
  platform::PrepareForFullWrite(nullptr, kSize);
  platform::PrepareForFullWrite(block.data(), 0);
  size_t wrong = 0;
  for (size_t i = 0; i < block.size(); ++i) wrong += block[i] != static_cast<uint8_t>(i * 7 + 3);
  EXPECT_EQ(wrong, 0u);
}

TEST(MemoryAdviceTest, AdviceCoversWholeLargePagesOnlyAndKeepsTheMemoryUsable) {
  const size_t large = platform::LargePageSize();
  ASSERT_GE(large, size_t{4096});
  EXPECT_FALSE(platform::AdviseLargePages(nullptr, 4 * large));
  const size_t size = 3 * large;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  char* bytes = static_cast<char*>(block);
  // Less than one large page: nothing to advise.
  EXPECT_FALSE(platform::AdviseLargePages(bytes, large - 1));
  // Three large pages from an unaligned start still hold two whole ones. A kernel without
  // transparent huge pages refuses; the memory must work the same either way.
  platform::AdviseLargePages(bytes + 1, size - 1);
  memset(bytes, 0x5a, size);
  EXPECT_EQ(bytes[0], 0x5a);
  EXPECT_EQ(bytes[size - 1], 0x5a);
  munmap(block, size);
}

// A block over-allocated by one large page starts its usable span on a boundary inside it,
// wherever the allocator placed it.
TEST(MemoryAdviceTest, StartOnLargePageStaysInsideTheSlack) {
  const size_t large = platform::LargePageSize();
  const size_t size = 2 * large;
  EXPECT_EQ(platform::StartOnLargePage(nullptr, size), nullptr);
  // Room for every offset tried below plus the one large page of slack.
  void* block = std::malloc(size + 2 * large);
  ASSERT_NE(block, nullptr);
  for (size_t offset : {size_t{0}, size_t{1}, size_t{4096}, large - 1}) {
    char* from = static_cast<char*>(block) + offset;
    char* start = platform::StartOnLargePage(from, size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % large, 0u) << offset;
    EXPECT_GE(start, from) << offset;
    EXPECT_LT(start, from + large) << offset;
  }
  std::free(block);
}

}  // namespace
