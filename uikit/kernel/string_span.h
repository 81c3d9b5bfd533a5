#pragma once
// A view of UTF-8 bytes for parsers; owns nothing.

#include <cstddef>

namespace Calyxa {

struct StringSpan {
  const char* text = nullptr;
  size_t size = 0;

  StringSpan() = default;
  StringSpan(const char* t, size_t n) : text(t), size(n) {}

  // Searching backwards from `position` (-1, or at or past the end: from the last byte).
  ptrdiff_t FindLastChar(char c, ptrdiff_t position = -1) const;
  // The prefix up to the first separator or zero byte.
  StringSpan GetNextToken(char separator) const;
  // Without leading and trailing Unicode spaces.
  StringSpan TrimWhitespace() const;
};

}  // namespace Calyxa
