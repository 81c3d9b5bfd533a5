#pragma once
// Whole-file reads for the loads that scripts ask for: raw bytes, and text decoded by its
// byte-order mark. Both refuse a file larger than the kernel's HTTP fetch would take, so that a
// script cannot fill memory through a file either.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class File;
}

namespace Calyxa::Orl {

struct FileReaders {
  // The largest file read whole (the HTTP fetch's cap).
  static size_t MaxFileBytes();

  // The file from its current position to the end; false for an empty or too large file, or a
  // short read.
  static bool ReadWholeFile(File* file, ArrayBuf<uint8_t>* out, size_t* length);
  // FF FE: UTF-16 little-endian after the mark; FE FF: big-endian; EF BB BF: UTF-8 after the
  // mark; otherwise UTF-8 from the start. UTF-16 becomes UTF-8 (a lone surrogate or an odd last
  // byte U+FFFD). With `urlDecode` the text is percent-decoded as URL variables are. `length`
  // gets the result's size in bytes. False only for an empty, unreadable or too large file.
  static bool ReadTextFile(File* file, String* out, size_t* length, bool urlDecode);
  // The decoding step alone, over bytes in memory.
  static void DecodeText(const uint8_t* bytes, size_t size, String* out, bool urlDecode);
};

}  // namespace Calyxa::Orl
