/*
 * Checks that FormatToBuffer keeps at most size - 1 characters, returns that count, and writes
 * nothing at or past byte size, even when size is 0.
 */
#include "uikit/kernel/bounded_sprintf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Calyxa {
namespace {

TEST(FormatToBufferTest, TruncatesAtTheLastByte) {
  struct Case {
    size_t size;
    const char* text;
    size_t result;
    const char* kept;
  };
  const Case cases[] = {
      {8, "01234567890123456789", 7, "0123456"},  // 20 characters into 8 bytes
      {8, "0123456", 7, "0123456"},               // fits exactly
      {8, "01234567", 7, "0123456"},              // one too many
      {1, "abc", 0, ""},
      {16, "", 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    // Filling with 'x' makes any byte written past the given size show up in the check below.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FormatToBuffer(buffer, c.size, "%s", c.text), c.result) << c.text << " into " << c.size;
    EXPECT_STREQ(buffer, c.kept);
    EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer";
  }
  // With size 0, not even the first byte may change.
  char untouched = 'x';
  EXPECT_EQ(FormatToBuffer(&untouched, 0, "%d", 5), 0u);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
}  // namespace Calyxa
