/*
 * Keeps bits in a byte buffer from ZnxRealloc that SetBit and ClearBit grow on demand and GetBit
 * never grows. Forward searches go through ScanFrom, which skips whole zero bytes, while backward
 * searches step byte by byte or bit by bit. A failed growth frees the buffer and sets the size to
 * zero, so every stored bit is lost.
 */
#include "sdk/geometry/znx_bit_array.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

ZnxBitArray::ZnxBitArray(int32_t bitCount) {
  if (bitCount > 0) Grow(int64_t(bitCount) / 8 + 1);
}

ZnxBitArray::~ZnxBitArray() { ZnxFree(mBuffer); }

void ZnxBitArray::Grow(int64_t bytes) {
  // Adds bytes % 4, with a floor of 4: 2 becomes 4, 6 becomes 8, 5 becomes 6.
  bytes += bytes % 4;
  if (bytes < 4) bytes = 4;
  if (bytes <= mSize) return;
  // Sizes past INT32_MAX take the failure path, because mSize is an int32_t.
  void* grown = bytes > INT32_MAX ? nullptr : ZnxRealloc(mBuffer, size_t(bytes));
  if (!grown) {
    ZnxFree(mBuffer);
    mBuffer = nullptr;
    mSize = 0;
    return;
  }
  mBuffer = static_cast<uint8_t*>(grown);
  // Only the new tail is zeroed, since realloc keeps the old bytes.
  std::memset(mBuffer + mSize, 0, size_t(bytes - mSize));
  mSize = int32_t(bytes);
}

void ZnxBitArray::SetBit(int32_t bit) {
  if (bit < 0) return;
  if (bit / 8 >= mSize) Grow(int64_t(bit) / 8 + 1);
  // Checked again because a failed Grow leaves mSize at 0.
  if (bit / 8 < mSize) mBuffer[bit / 8] |= uint8_t(1u << (bit % 8));
}

void ZnxBitArray::ClearBit(int32_t bit) {
  if (bit < 0) return;
  if (bit / 8 >= mSize) Grow(int64_t(bit) / 8 + 1);
  if (bit / 8 < mSize) mBuffer[bit / 8] &= uint8_t(~(1u << (bit % 8)));
}

bool ZnxBitArray::GetBit(int32_t bit) const {
  if (bit < 0 || bit / 8 >= mSize) return false;
  return (mBuffer[bit / 8] >> (bit % 8)) & 1u;
}

void ZnxBitArray::SetAll(bool flag) {
  if (mBuffer) std::memset(mBuffer, flag ? 0xFF : 0x00, size_t(mSize));
}

int32_t ZnxBitArray::GetFirstSetBit() const { return ScanFrom(0); }

int32_t ZnxBitArray::GetLastSetBit() const {
  if (mSize == 0) return -1;
  for (int32_t byte = mSize - 1; byte >= 0; --byte) {
    if (!mBuffer[byte]) continue;
    for (int32_t b = 7; b >= 0; --b) {
      if ((mBuffer[byte] >> b) & 1u) return byte * 8 + b;
    }
  }
  return -1;
}

int32_t ZnxBitArray::GetNextSetBit(int32_t after) const {
  if (after < 0) return -1;
  // Widened so that after = INT32_MAX does not overflow.
  return ScanFrom(int64_t(after) + 1);
}

int32_t ZnxBitArray::ScanFrom(int64_t bit) const {
  const int64_t last = int64_t(mSize) * 8 - 1;
  while (bit <= last) {
    const uint8_t byte = mBuffer[bit / 8];
    // A zero byte is jumped over only from its first bit. Starting at bit 3 of a zero byte steps
    // bit by bit to 8, then skips to 16 if byte 1 is zero too.
    if (byte == 0 && bit % 8 == 0) {
      bit += 8;
      continue;
    }
    if ((byte >> (bit % 8)) & 1u) return int32_t(bit);
    ++bit;
  }
  return -1;
}

int32_t ZnxBitArray::GetPreviousSetBit(int32_t before) const {
  if (mSize == 0 || before <= 0) return -1;
  int32_t bit = before - 1;
  if (bit > LastBit()) bit = LastBit();
  for (; bit >= 0; --bit) {
    if ((mBuffer[bit / 8] >> (bit % 8)) & 1u) return bit;
  }
  return -1;
}
