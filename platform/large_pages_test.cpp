#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LargePagesTest, AdviceCoversWholeLargePagesOnlyAndKeepsTheMemoryUsable) {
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

}  // namespace
