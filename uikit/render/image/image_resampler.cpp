/*
 * Scales 8-bit pixel images bilinearly. Resample checks the sizes and picks the channel counts and
 * blend function. ResampleRows fills a table of source column positions, steps the source row per
 * destination row with the same PositionStepper, and blends four neighbours per pixel. Positions
 * are 8.8 fixed point of destination pixel centres in the source, clamped to the first and last
 * row and column.
 */
#include "uikit/render/image/image_resampler.h"

#include "uikit/kernel/memory_heap.h"

namespace Calyxa::Render {

namespace {

constexpr int32_t kMaxSide = (1 << 23) - 1;

// The four weights always total 65536, so adding 32768 before the shift rounds. For example, a = b
// = 128 with tl 0 and the rest 255 gives 191.25, stored as 191.
inline uint8_t Blend(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t a, uint32_t b) {
  const uint32_t sum = tl * (256 - a) * (256 - b) + tr * a * (256 - b) + bl * (256 - a) * b + br * a * b + 32768;
  return uint8_t(sum >> 16);
}

void BlendRGB(uint8_t* o, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, uint32_t fx, uint32_t fy) {
  for (int c = 0; c < 3; ++c) o[c] = Blend(tl[c], tr[c], bl[c], br[c], fx, fy);
}

void BlendRGBA(uint8_t* o, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, uint32_t fx, uint32_t fy) {
  for (int c = 0; c < 4; ++c) o[c] = Blend(tl[c], tr[c], bl[c], br[c], fx, fy);
}

void BlendRGBOpaque(uint8_t* o, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, uint32_t fx, uint32_t fy) {
  BlendRGB(o, tl, tr, bl, br, fx, fy);
  o[3] = 255;
}

void BlendA(uint8_t* o, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, uint32_t fx, uint32_t fy) {
  o[0] = Blend(tl[0], tr[0], bl[0], br[0], fx, fy);
}

// Walks positions in 8.8: the centre of destination pixel 0 mapped into the source, then a step
// of S / D with the remainder carried in an error term, so no division happens per pixel.
class PositionStepper {
 public:
  // Starts half a destination pixel in, mapped to source units. An exact step leaves remainder 0,
  // which becomes d with the step one lower so the carry fires on every Next: s = 3, d = 2 gives
  // 64, then 448.
  PositionStepper(int32_t s, int32_t d) : d_(d) {
    position_ = (s * 128) / d - 128;
    step_ = (s * 256) / d;
    r_ = (s * 256) % d;
    if (r_ <= 0) {
      r_ += d;
      step_ -= 1;
    }
    error_ = r_ - d;
  }
  int32_t Current() const { return position_; }
  // The step is never negative, so positions never decrease.
  void Next() {
    error_ += r_;
    position_ += step_;
    if (error_ > 0) {
      error_ -= d_;
      position_ += 1;
    }
  }

 private:
  int32_t d_;
  int32_t position_;
  int32_t step_;
  int32_t r_;
  int32_t error_;
};

}  // namespace

void ImageResampler::StepPositions(int32_t sourceSize, int32_t destSize, int32_t* out) {
  PositionStepper p(sourceSize, destSize);
  for (int32_t i = 0; i < destSize; ++i, p.Next()) out[i] = p.Current();
}

void ImageResampler::Resample(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destPitch, const uint8_t* src,
                              int32_t srcWidth, int32_t srcHeight, int32_t srcPitch, int32_t kind) {
  // Nothing is written for empty sizes, an unknown kind or a failed row pass.
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  // Beyond these sides S x 256 passes 32 bits.
  if (destWidth > kMaxSide || destHeight > kMaxSide || srcWidth > kMaxSide || srcHeight > kMaxSide) return;
  switch (kind) {
    case Kind_RGB: ResampleRows(dest, destWidth, destHeight, destPitch, 3, src, srcWidth, srcHeight, srcPitch, 3, &BlendRGB); break;
    case Kind_RGBA: ResampleRows(dest, destWidth, destHeight, destPitch, 4, src, srcWidth, srcHeight, srcPitch, 4, &BlendRGBA); break;
    case Kind_RGBToRGBA:
      ResampleRows(dest, destWidth, destHeight, destPitch, 4, src, srcWidth, srcHeight, srcPitch, 3, &BlendRGBOpaque);
      break;
    case Kind_A: ResampleRows(dest, destWidth, destHeight, destPitch, 1, src, srcWidth, srcHeight, srcPitch, 1, &BlendA); break;
    default: break;
  }
}

// Sides above kMaxSide are not checked here; Resample keeps them out.
bool ImageResampler::ResampleRows(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destPitch, int32_t destBytes,
                                  const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch, int32_t srcBytes, PixelOp op) {
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !op) return false;
  AllocInfo info;
  auto* columns = static_cast<int32_t*>(GlobalHeap->Alloc(size_t(destWidth) * sizeof(int32_t), &info));
  // The table is small (4 bytes a column); without it nothing is written.
  if (!columns) return false;
  StepPositions(srcWidth, destWidth, columns);

  const int32_t lastColumn = srcWidth - 1;
  PositionStepper rows(srcHeight, destHeight);
  for (int32_t y = 0; y < destHeight; ++y, rows.Next(), dest += destPitch) {
    const int32_t py = rows.Current();
    // The shift floors, so -64 gives -1. Both rows then clamp to row 0 and fy has no effect; at
    // the bottom rowB clamps to the last row.
    const int32_t y0 = py >> 8;
    const uint32_t fy = uint32_t(py & 255);
    const uint8_t* rowA = src + int64_t(y0 < 0 ? 0 : y0) * srcPitch;
    const uint8_t* rowB = src + int64_t(y0 + 1 < srcHeight ? y0 + 1 : srcHeight - 1) * srcPitch;
    uint8_t* out = dest;
    int32_t x = 0;
    // Left of the first column's centre: everything from column 0.
    for (; x < destWidth && columns[x] < 0; ++x, out += destBytes) {
      op(out, rowA, rowA, rowB, rowB, uint32_t(columns[x] & 255), fy);
    }
    // x0 below lastColumn keeps x0 + 1 inside the row. With srcWidth 1 this run is empty.
    for (; x < destWidth && (columns[x] >> 8) < lastColumn; ++x, out += destBytes) {
      const int32_t x0 = columns[x] >> 8;
      const uint8_t* a = rowA + int64_t(x0) * srcBytes;
      const uint8_t* b = rowB + int64_t(x0) * srcBytes;
      op(out, a, a + srcBytes, b, b + srcBytes, uint32_t(columns[x] & 255), fy);
    }
    // Past the last column's centre: everything from the last column.
    const uint8_t* a = rowA + int64_t(lastColumn) * srcBytes;
    const uint8_t* b = rowB + int64_t(lastColumn) * srcBytes;
    for (; x < destWidth; ++x, out += destBytes) op(out, a, a, b, b, uint32_t(columns[x] & 255), fy);
  }
  GlobalHeap->Free(columns);
  return true;
}

}  // namespace Calyxa::Render
