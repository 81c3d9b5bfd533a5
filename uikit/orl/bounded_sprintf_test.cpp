/*
 * Checks that BoundedSprintf writes at most size - 1 characters plus a terminator, returns the
 * count actually written, and never touches the byte past the buffer or, at size 0, anything at
 * all.
 */
#include "uikit/orl/bounded_sprintf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Calyxa {
namespace {

TEST(BoundedSprintfTest, TruncatesToSizeMinusOneWithATerminator) {
  struct Case {
    size_t size;
    const char* text;
    size_t answer;
    const char* written;
  };
  const Case cases[] = {
      {8, "abcdefghijklmnopqrst", 7, "abcdefg"},  // 20 characters into 8 bytes
      {21, "abcdefghijklmnopqrst", 20, "abcdefghijklmnopqrst"},
      {20, "abcdefghijklmnopqrst", 19, "abcdefghijklmnopqrs"},
      {1, "x", 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    // Filling with '#' makes any write past size visible at buffer[c.size].
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(BoundedSprintf(buffer, c.size, "%s", c.text), c.answer) << c.size;
    EXPECT_STREQ(buffer, c.written);
    EXPECT_EQ(buffer[c.size], '#') << "nothing written past the buffer";
  }
  char untouched = '#';
  // At size 0 not even a terminator is written.
  EXPECT_EQ(BoundedSprintf(&untouched, 0, "%d", 12345), 0u);
  EXPECT_EQ(untouched, '#');
}

}  // namespace
}  // namespace Calyxa
