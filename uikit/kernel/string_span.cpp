/*
 * Searches, splits and trims byte ranges without copying; trimming decodes whole UTF-8 characters
 * from both ends.
 */
#include "uikit/kernel/string_span.h"

#include "uikit/kernel/utf8.h"

namespace Calyxa {

ptrdiff_t StringSpan::FindLastChar(char c, ptrdiff_t position) const {
  if (size == 0) return -1;
  // Example: over "a/b/c", '/' from the default start gives 3, and from position 2 gives 1.
  ptrdiff_t i = (position < 0 || size_t(position) >= size) ? ptrdiff_t(size) - 1 : position;
  for (; i >= 0; --i) {
    if (text[i] == c) return i;
  }
  return -1;
}

StringSpan StringSpan::GetNextToken(char separator) const {
  size_t n = 0;
  while (n < size && text[n] != separator && text[n] != 0) ++n;
  return StringSpan(text, n);
}

StringSpan StringSpan::TrimWhitespace() const {
  const char* begin = text;
  const char* end = text + size;
  while (begin < end) {
    const char* next = begin;
    if (!IsUnicodeSpace(UTF8::DecodeNextChar(&next, end))) break;
    begin = next;
  }
  while (end > begin) {
    const char* start = end - 1;
    while (start > begin && (static_cast<unsigned char>(*start) & 0xC0) == 0x80) --start;
    const char* p = start;
    if (!IsUnicodeSpace(UTF8::DecodeNextChar(&p, end))) break;
    end = start;
  }
  if (begin == end) return StringSpan(text, 0);
  return StringSpan(begin, size_t(end - begin));
}

}  // namespace Calyxa
