#pragma once
// Formatting for the streams' Printf: text that fits the fixed 16384-byte buffer is formatted
// there without allocating; longer text gets a block of its own rather than being cut.

#include <cstdarg>
#include <cstddef>

#include "sdk/foundation/znx_alloc.h"

class ZnxPrintfBuffer {
 public:
  static constexpr size_t kSize = 16384;

  // False when the format is null or cannot be formatted.
  bool Format(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  const char* Text() const { return mText; }
  size_t Length() const { return mLength; }

 private:
  char mLocal[kSize];
  ZnxAutoFreePtr mBlock;
  const char* mText = mLocal;
  size_t mLength = 0;
};
