/*
 * Turns premultiplied RGBA rows back into straight colour, one row behind the input. Init
 * allocates three row slots of width + 2 pixels and one output row. Rows are written at NextRow.
 * Each Push straightens the row before the one just pushed, using the rows on both sides of it,
 * and Finish straightens the last row against a cleared slot. Opaque pixels are copied, pixels
 * with alpha of 16 or more are divided by their alpha, and fainter ones take the alpha-weighted
 * colour of their 3×3 neighbourhood.
 */
#include "uikit/orl/image/premultiplied_rows.h"

#include "uikit/kernel/memory_heap.h"

#include <cstring>

namespace Calyxa::Orl {

PremultipliedRows::~PremultipliedRows() {
  if (rows_) GlobalHeap->Free(rows_);
}

bool PremultipliedRows::Init(uint32_t width) {
  if (rows_) GlobalHeap->Free(rows_);
  width_ = width;
  pushed_ = 0;
  // Each slot keeps a zero pixel at both ends, so the reads at x − 1 and x + 1 stay inside it; a
  // width of 3 gives a stride of 20 bytes.
  stride_ = (uint64_t(width) + 2) * 4;
  const uint64_t bytes = stride_ * 3 + uint64_t(width) * 4;
  AllocInfo info;
  rows_ = static_cast<uint8_t*>(GlobalHeap->Alloc(size_t(bytes), &info));
  if (!rows_) return false;
  // The end pixels, and the row before the first (slot 2), stay transparent.
  std::memset(rows_, 0, size_t(bytes));
  out_ = rows_ + stride_ * 3;
  return true;
}

// Skips the slot's leading transparent pixel. Row n goes into slot n mod 3, over row n − 3, which
// has already been output.
uint8_t* PremultipliedRows::NextRow() { return Slot(pushed_) + 4; }

const uint8_t* PremultipliedRows::Push(uint8_t* out) {
  ++pushed_;
  // Once row n is in, row n − 1 has both neighbours and is straightened. The shared output row is
  // overwritten by the next Push or Finish.
  return pushed_ >= 2 ? FixRow(pushed_ - 2, out ? out : out_) : nullptr;
}

const uint8_t* PremultipliedRows::Finish(uint8_t* out) {
  if (pushed_ == 0) return nullptr;
  // The slot after the last row is cleared so that it acts as a transparent row below it.
  std::memset(Slot(pushed_), 0, size_t(stride_));
  return FixRow(pushed_ - 1, out ? out : out_);
}

namespace {

// 65280 / alpha, the factor that takes a premultiplied channel back to straight (in 8.8).
struct StraightTable {
  uint32_t Scale[256];
  constexpr StraightTable() : Scale() {
    Scale[0] = 65280;
    for (uint32_t a = 1; a < 256; ++a) Scale[a] = 65280 / a;
  }
};
constexpr StraightTable kStraight;

}  // namespace

const uint8_t* PremultipliedRows::FixRow(uint32_t row, uint8_t* out) {
  // Row 0's "previous" slot is slot 2, transparent until row 2 is written into it.
  const uint8_t* above = Slot(row + 2);
  const uint8_t* here = Slot(row);
  const uint8_t* below = Slot(row + 1);
  for (uint32_t x = 0; x < width_; ++x) {
    const uint64_t at = uint64_t(x + 1) * 4;
    const uint8_t* p = here + at;
    uint8_t* o = out + uint64_t(x) * 4;
    const uint32_t a = p[3];
    if (a == 255) {
      // Opaque pixels are straight already: 255 * 256 >> 8 gives each channel back.
      std::memcpy(o, p, 4);
    } else if (a >= 16) {
      const uint32_t scale = kStraight.Scale[a];
      // Clamping to alpha keeps the result within a byte: a = 128 gives a scale of 510, and 64 ×
      // 510 >> 8 = 127.
      o[0] = uint8_t(((p[0] < a ? p[0] : a) * scale) >> 8);
      o[1] = uint8_t(((p[1] < a ? p[1] : a) * scale) >> 8);
      o[2] = uint8_t(((p[2] < a ? p[2] : a) * scale) >> 8);
      o[3] = uint8_t(a);
    } else {
      FixPixel(above + at, p, below + at, o);
    }
  }
  return out;
}

void PremultipliedRows::FixPixel(const uint8_t* above, const uint8_t* here, const uint8_t* below, uint8_t* out) {
  const uint32_t a = here[3];
  out[3] = uint8_t(a);
  if (a >= 16) {
    const uint32_t scale = kStraight.Scale[a];
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = here[c] < a ? here[c] : a;
      out[c] = uint8_t((v * scale) >> 8);
    }
    return;
  }
  const uint8_t* rows[3] = {above, here, below};
  uint32_t sum[4] = {0, 0, 0, 0};
  for (const uint8_t* r : rows) {
    for (int dx = -4; dx <= 4; dx += 4) {
      for (int c = 0; c < 4; ++c) sum[c] += r[dx + c];
    }
  }
  // When all nine pixels are transparent, the centre keeps its own channels.
  if (sum[3] == 0) {
    std::memcpy(out, here, 3);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    // The premultiplied sum over the alpha sum, times 256. The product is at most 9 × 255 × 256,
    // so it cannot overflow, but the quotient can reach 256, hence the clamp.
    const uint32_t v = sum[c] * 256 / sum[3];
    out[c] = uint8_t(v > 255 ? 255 : v);
  }
}

}  // namespace Calyxa::Orl
