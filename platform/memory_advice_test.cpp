#include "platform/memory_advice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

}  // namespace
