#pragma once
// Bitmap tags with alpha store colours premultiplied by alpha; images want them straight. Rows
// pass through a window of three (previous, current, next), so that nearly transparent pixels,
// whose colour premultiplication has all but erased, take the colour of their neighbourhood.
// A row comes out once the row after it has gone in, so the caller pushes every row and then
// finishes the last one.

#include <cstdint>

namespace Calyxa::Orl {

class PremultipliedRows {
 public:
  PremultipliedRows() = default;
  PremultipliedRows(const PremultipliedRows&) = delete;
  PremultipliedRows& operator=(const PremultipliedRows&) = delete;
  ~PremultipliedRows();

  // Rows of `width` RGBA pixels; false when memory is short.
  bool Init(uint32_t width);
  // Where the next row's width × 4 bytes go.
  uint8_t* NextRow();
  // Takes the row written at NextRow; the straightened row before it (in `out` when given, else
  // in a row of its own), or null for the first.
  const uint8_t* Push(uint8_t* out = nullptr);
  // The straightened last row (a transparent row follows it), or null when none was pushed.
  const uint8_t* Finish(uint8_t* out = nullptr);

  // One pixel at p with its eight neighbours `stride` bytes per row apart, each row with a
  // transparent pixel at both ends: the straight colour into out (4 bytes).
  static void FixPixel(const uint8_t* above, const uint8_t* here, const uint8_t* below, uint8_t* out);

 private:
  const uint8_t* FixRow(uint32_t row, uint8_t* out);
  uint8_t* Slot(uint32_t row) const { return rows_ + uint64_t(row % 3) * stride_; }

  uint8_t* rows_ = nullptr;  // three rows of width + 2 pixels
  uint8_t* out_ = nullptr;
  uint64_t stride_ = 0;
  uint32_t width_ = 0;
  uint32_t pushed_ = 0;
};

}  // namespace Calyxa::Orl
