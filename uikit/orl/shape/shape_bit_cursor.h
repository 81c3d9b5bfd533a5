#pragma once
// Reads SWF's packed bit fields (most significant bit first) from a block of shape records. Bits
// past the block read as zeros, and the cursor notes that it went there; its position never
// passes the block's end.

#include <cstdint>

namespace Calyxa::Orl {

class ShapeBitCursor {
 public:
  ShapeBitCursor(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  void Seek(uint32_t byte, uint32_t bit) {
    byte_ = byte < size_ ? byte : size_;
    bit_ = byte < size_ ? bit & 7 : 0;
  }
  uint32_t Byte() const { return byte_; }
  uint32_t Bit() const { return bit_; }
  // A read asked for bits past the block.
  bool PastEnd() const { return pastEnd_; }

  // Up to 32 bits as a value, a byte's worth at a time; longer reads only skip (the value is
  // then the last bits read).
  uint32_t Read(unsigned bits) {
    uint64_t value = 0;
    while (bits > 0) {
      if (byte_ >= size_) {
        pastEnd_ = true;
        return bits < 32 ? uint32_t(value << bits) : 0;
      }
      const unsigned left = 8 - bit_;
      const unsigned take = bits < left ? bits : left;
      value = (value << take) | ((data_[byte_] >> (left - take)) & ((1u << take) - 1));
      bits -= take;
      bit_ += take;
      if (bit_ == 8) {
        bit_ = 0;
        ++byte_;
      }
    }
    return uint32_t(value);
  }
  int32_t ReadSigned(unsigned bits) {
    uint32_t value = Read(bits);
    if (bits > 0 && bits < 32 && (value & (1u << (bits - 1)))) value |= ~0u << bits;
    return int32_t(value);
  }
  uint32_t PeekBit() const { return byte_ < size_ ? (data_[byte_] >> (7 - bit_)) & 1 : 0; }
  // To the next byte boundary unless on one.
  void Align() {
    if (bit_ != 0) {
      bit_ = 0;
      ++byte_;
    }
  }
  uint32_t ReadU24() { return Read(24); }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t byte_ = 0;
  uint32_t bit_ = 0;
  bool pastEnd_ = false;
};

}  // namespace Calyxa::Orl
