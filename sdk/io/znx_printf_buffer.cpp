/*
 * Formats into the fixed buffer first; longer text is formatted again into an allocated block of
 * its length plus the terminator.
 */
#include "sdk/io/znx_printf_buffer.h"

#include <cstdio>

bool ZnxPrintfBuffer::Format(const char* format, va_list args) {
  if (!format) return false;
  va_list again;
  // A copy is needed because the first vsnprintf consumes the arguments.
  va_copy(again, args);
  int length = std::vsnprintf(mLocal, sizeof mLocal, format, args);
  if (length < 0) {
    va_end(again);
    return false;
  }
  mLength = static_cast<size_t>(length);
  mText = mLocal;
  if (mLength >= sizeof mLocal) {
    mBlock.Reset(ZnxMalloc(mLength + 1));
    std::vsnprintf(mBlock.As<char>(), mLength + 1, format, again);
    mText = mBlock.As<char>();
  }
  va_end(again);
  return true;
}
