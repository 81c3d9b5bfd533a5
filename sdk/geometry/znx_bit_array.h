#pragma once
// A growable set of bits with searches for set bits in both directions. Bit b lives in byte
// b / 8 at position b % 8, least significant first. The array only grows.

#include <cstdint>

class ZnxBitArray {
 public:
  explicit ZnxBitArray(int32_t bitCount = 0);
  virtual ~ZnxBitArray();
  ZnxBitArray(const ZnxBitArray&) = delete;
  ZnxBitArray& operator=(const ZnxBitArray&) = delete;

  // Grow as needed; negative bits are ignored.
  void SetBit(int32_t bit);
  void ClearBit(int32_t bit);
  // False beyond the buffer (which does not grow).
  bool GetBit(int32_t bit) const;
  void SetAll(bool flag);

  // -1 when the buffer is empty or no bit qualifies.
  int32_t GetFirstSetBit() const;
  int32_t GetLastSetBit() const;
  int32_t GetNextSetBit(int32_t after) const;
  int32_t GetPreviousSetBit(int32_t before) const;

  int32_t GetByteCount() const { return mSize; }

 private:
  void Grow(int64_t bytes);
  int32_t ScanFrom(int64_t bit) const;
  int32_t LastBit() const { return mSize * 8 - 1; }

  uint8_t* mBuffer = nullptr;
  int32_t mSize = 0;
};
