#pragma once
// Little-endian fields of image file headers read through a kit file. A field the file does not
// hold reads as 0 and makes the reader's `ok` false.

#include "uikit/kernel/file.h"

#include <cstdint>

namespace Calyxa::Render {

class FieldReader {
 public:
  explicit FieldReader(File* file) : file_(file) {}
  uint8_t U8() { return uint8_t(Read(1)); }
  uint16_t U16() { return uint16_t(Read(2)); }
  uint32_t U32() { return uint32_t(Read(4)); }
  // Reads exactly n bytes into out (cleared first).
  bool Bytes(uint8_t* out, uint32_t n);
  bool Skip(uint32_t n);
  bool ok = true;

 private:
  uint64_t Read(uint32_t n);
  File* file_;
};

// 1 + floor(log2(max(width, height))): the most levels an image of the size can have.
uint32_t MaxMipLevels(uint32_t width, uint32_t height);
// Whether a size from a file is within the pixel budget (and not empty).
bool WithinImageBudget(uint32_t width, uint32_t height);

inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace Calyxa::Render
