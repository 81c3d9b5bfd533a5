#pragma once
// Reads SWF's packed records from a tag body kept in memory: the display-list tags keep their
// bodies and decode them when a frame runs. The reader knows the body's length: bits past it read
// as zeros, so a damaged body can never be read beyond its end.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Orl {

class MemoryBitReader {
 public:
  MemoryBitReader(const uint8_t* data, uint32_t length) : data_(data), length_(data ? length : 0) {}

  // 0 to 32 bits, most significant first; 0 reads nothing.
  uint32_t ReadUInt(unsigned bits);
  int32_t ReadSInt(unsigned bits);
  // Moves to the next byte boundary unless already on one.
  void Align() {
    if (bitOffset_ != 0) {
      ++byteOffset_;
      bitOffset_ = 0;
    }
  }
  uint8_t ReadU8() {
    Align();
    return uint8_t(ReadUInt(8));
  }
  uint16_t ReadU16() {
    const uint32_t low = ReadU8();
    return uint16_t(low | (uint32_t(ReadU8()) << 8));
  }
  // The records start on a byte boundary, as in the file.
  void ReadMatrix(Render::Matrix2x4* matrix);
  // Three terms of each kind; the alpha multiplier stays 1 and the alpha addition 0.
  void ReadCxformRgb(Render::Cxform* cxform);
  void ReadCxformRgba(Render::Cxform* cxform);
  // Bytes up to a zero byte; the end of the body ends the text too.
  void ReadString(String* out);

  uint32_t GetByteOffset() const { return byteOffset_; }
  uint32_t GetLength() const { return length_; }
  // True once a read went past the end of the body.
  bool IsPastEnd() const { return byteOffset_ > length_ || (byteOffset_ == length_ && bitOffset_ > 0); }

 private:
  void ReadCxform(Render::Cxform* cxform, unsigned terms);

  const uint8_t* data_;
  uint32_t length_;
  uint32_t byteOffset_ = 0;
  unsigned bitOffset_ = 0;  // bits of the current byte already read, from the most significant
};

}  // namespace Calyxa::Orl
