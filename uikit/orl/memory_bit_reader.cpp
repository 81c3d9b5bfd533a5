#include "uikit/orl/memory_bit_reader.h"

#include "uikit/kernel/swf_records.h"

namespace Calyxa::Orl {

namespace {
// Bytes that n bits starting on a byte boundary touch, for n = 0 to 32.
constexpr uint8_t kBitReaderByteCount[33] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                             3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
}  // namespace

uint32_t MemoryBitReader::ReadUInt(unsigned bits) {
  if (bits == 0) return 0;
  if (bits > 32) bits = 32;
  const unsigned total = bitOffset_ + bits;
  const unsigned bytes = total <= 32 ? kBitReaderByteCount[total] : 5;
  // The touched bytes, most significant first; bytes past the end are zeros.
  uint64_t window = 0;
  if (uint64_t(byteOffset_) + bytes <= length_) {
    const uint8_t* p = data_ + byteOffset_;
    for (unsigned i = 0; i < bytes; ++i) window = (window << 8) | p[i];
  } else {
    for (unsigned i = 0; i < bytes; ++i) {
      const uint64_t at = uint64_t(byteOffset_) + i;
      window = (window << 8) | (at < length_ ? data_[at] : 0);
    }
  }
  const unsigned shift = bytes * 8 - total;
  const uint32_t value = uint32_t((window >> shift) & ((uint64_t(1) << bits) - 1));
  byteOffset_ += total / 8;
  bitOffset_ = total % 8;
  // The offset never runs away from the body, however much is asked past it.
  if (byteOffset_ > length_) {
    byteOffset_ = length_;
    bitOffset_ = 1;
  }
  return value;
}

int32_t MemoryBitReader::ReadSInt(unsigned bits) {
  if (bits > 32) bits = 32;
  uint32_t value = ReadUInt(bits);
  if (bits > 0 && bits < 32 && (value & (1u << (bits - 1)))) value |= ~0u << bits;
  return int32_t(value);
}

void MemoryBitReader::ReadMatrix(Render::Matrix2x4* matrix) {
  Align();
  ReadSwfMatrix(*this, matrix);
}

void MemoryBitReader::ReadCxform(Render::Cxform* cxform, unsigned terms) {
  Align();
  ReadSwfCxform(*this, cxform, terms);
}

void MemoryBitReader::ReadCxformRgb(Render::Cxform* cxform) { ReadCxform(cxform, 3); }

void MemoryBitReader::ReadCxformRgba(Render::Cxform* cxform) { ReadCxform(cxform, 4); }

void MemoryBitReader::ReadString(String* out) {
  Align();
  const uint32_t start = byteOffset_ < length_ ? byteOffset_ : length_;
  uint32_t end = start;
  while (end < length_ && data_[end] != 0) ++end;
  out->AssignText(reinterpret_cast<const char*>(data_ + start), end - start);
  // Past the terminating zero, or at the end of the body when there is none.
  byteOffset_ = end < length_ ? end + 1 : length_;
  bitOffset_ = 0;
}

}  // namespace Calyxa::Orl
