#pragma once
// printf into a caller's buffer that truncates instead of overflowing or aborting.

#include <cstdarg>
#include <cstddef>

namespace Calyxa {

// The printed length, or size - 1 when the text did not fit (the buffer then ends in a zero at
// its last byte). Nothing is written when size is 0.
size_t BoundedSprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t BoundedVsprintf(char* buffer, size_t size, const char* format, va_list args);
// The movie services' name for BoundedSprintf.
size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace Calyxa
