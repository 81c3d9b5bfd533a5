/*
 * Wraps vsnprintf so the result is the number of characters actually kept in the buffer, not the
 * length the whole text would need.
 */
#include "uikit/kernel/bounded_sprintf.h"

#include <cstdio>

namespace Calyxa {

size_t BoundedVsprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (!buffer || size == 0) return 0;
  const int n = std::vsnprintf(buffer, size, format, args);
  // An encoding error leaves an empty string.
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  // With size 8 and 20 characters, n is 20, so the last byte is zeroed and the result is 7.
  if (size_t(n) >= size) {
    buffer[size - 1] = 0;
    return size - 1;
  }
  return size_t(n);
}

size_t BoundedSprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = BoundedVsprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = BoundedVsprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace Calyxa
