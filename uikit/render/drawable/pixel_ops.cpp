/*
 * Implements the CPU drawing and pixel operations on PixelSurface images, whose colours are 32-bit
 * words with alpha in the top byte, then red, green and blue. Operations that read one image into
 * another take a SourceClip from ClipSourceRects: the destination rectangle already clipped to
 * both images, plus the offset from source to destination coordinates. They then walk it with
 * ForEachSourceRow, which hands whole word rows to a row function and falls back to a per-pixel
 * callback, or with ForEachSourcePixel. WalkOrder picks the walking direction so that a source
 * that is the target itself is read before it is overwritten. Opaque targets get alpha 255 on
 * every write, and sources without alpha are read as alpha 255.
 */
#include "uikit/render/drawable/pixel_ops.h"

#include "uikit/render/random_generator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined for x86-64 builds under GCC or Clang; the AVX2 code is compiled through a target
// attribute and chosen at run time by HasAvx2, so the rest of the build does not need AVX2
// enabled.
#define CALYXA_DRAWABLE_AVX2 1
#endif

namespace Calyxa::Render {

namespace {

// The rectangle clipped to 0, 0, w, h; false when nothing is left.
bool ClipToImage(const Rect& r, uint32_t w, uint32_t h, Rect* out) {
  // The bounds are compared in 64 bits so that negative coordinates meet the unsigned size without
  // wrapping: Rect{-5, 2, 10, 8} on an 8 x 4 image gives {0, 2, 8, 4}.
  const int64_t l = std::max<int64_t>(r.x1, 0), t = std::max<int64_t>(r.y1, 0);
  const int64_t rr = std::min<int64_t>(r.x2, w), b = std::min<int64_t>(r.y2, h);
  if (l >= rr || t >= b) return false;
  *out = Rect{int32_t(l), int32_t(t), int32_t(rr), int32_t(b)};
  return true;
}

uint32_t Byte(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// A float truncated toward zero, keeping its low 8 bits; values that do not fit 32 bits give
// 0, as the processor's conversion would give 0x80000000.
uint32_t TruncLow8(float v) {
  // The negated test also sends NaN to 0, since every comparison with NaN is false; otherwise
  // 300.7 becomes 300 and keeps 44, and -1.5 becomes -1 and keeps 0xFF.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return uint32_t(int32_t(v)) & 0xFF;
}

// A row of pixel words through four per-channel tables of words already shifted into place
// (red, green, blue, alpha), each source word first ORed with `orSource`.
void LookUpRow(uint32_t* t, const uint32_t* s, uint32_t n, const uint32_t (*table)[256], uint32_t orSource) {
  // `orSource` is 0xFF000000 for a source without alpha, so its stored alpha byte is ignored and
  // the alpha table is read at 255; the alpha index needs no mask because the shift by 24 leaves
  // only the top byte.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t p = s[i] | orSource;
    t[i] = table[3][p >> 24] | table[0][(p >> 16) & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][p & 0xFF];
  }
}

#if CALYXA_DRAWABLE_AVX2
// The same eight pixels at a time with the processor's gathers, where it has them: the four
// lookups of a pixel are independent, so the gathers overlap.
__attribute__((target("avx2"))) void LookUpRowAvx2(uint32_t* t, const uint32_t* s, uint32_t n, const uint32_t (*table)[256],
                                                   uint32_t orSource) {
  // `i` carries on past the vector loop so the scalar call finishes the remainder: n = 13 does 8
  // pixels with gathers and 5 with LookUpRow.
  uint32_t i = 0;
  const __m256i low = _mm256_set1_epi32(0xFF), orS = _mm256_set1_epi32(int32_t(orSource));
  const int* red = reinterpret_cast<const int*>(table[0]);
  const int* green = reinterpret_cast<const int*>(table[1]);
  const int* blue = reinterpret_cast<const int*>(table[2]);
  const int* alpha = reinterpret_cast<const int*>(table[3]);
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), orS);
    // The scale of 4 turns each byte index into the offset of a 4-byte table word.
    const __m256i r = _mm256_i32gather_epi32(red, _mm256_and_si256(_mm256_srli_epi32(p, 16), low), 4);
    const __m256i g = _mm256_i32gather_epi32(green, _mm256_and_si256(_mm256_srli_epi32(p, 8), low), 4);
    const __m256i b = _mm256_i32gather_epi32(blue, _mm256_and_si256(p, low), 4);
    const __m256i a = _mm256_i32gather_epi32(alpha, _mm256_srli_epi32(p, 24), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), _mm256_or_si256(_mm256_or_si256(r, g), _mm256_or_si256(b, a)));
  }
  LookUpRow(t + i, s + i, n - i, table, orSource);
}

bool HasAvx2() {
  // A function-local static, so the processor is asked once and later calls only read the flag.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// When the source is the target itself, each destination pixel must read the source as it was
// before the command: rows go bottom up when the destination lies below the source, pixels of a
// row right to left when it lies to the right, and a row read by the row function is copied
// first when it overlaps the row written.
struct WalkOrder {
  // `same` needs non-null memory, so two surfaces without memory are not taken for one; OffsetY >
  // 0 means the destination lies below the source, because destination y is source y plus the
  // offset.
  WalkOrder(const SourceClip& clip, const PixelSurface& target, const PixelSurface& source)
      : same(target.Memory() && target.Memory() == source.Memory()), up(same && clip.OffsetY > 0), left(same && clip.OffsetX > 0) {}
  bool same, up, left;
};

// Walks the clipped destination rectangle row by row, over the columns whose source pixel lies
// inside the source. Where both rows are stored as pixel words, row(t, s, n) gets them (t from
// the first column, s from its source column, n pixels); else f(x, y, sx, sy) runs per pixel.
// A row function that treats the three colour bytes alike (`anyOrder`) also gets the rows of
// two surfaces that both store R8G8B8A8.
template <class Row, class F>
void ForEachSourceRow(const SourceClip& clip, PixelSurface& target, PixelSurface& source, Row&& row, F&& f, bool anyOrder = false) {
  // The columns are narrowed once for all rows so that x - OffsetX stays within the source:
  // OffsetX = 3, Dest from 0 to 10 and a source 5 wide leave columns 3 to 8.
  const int64_t x1 = std::max<int64_t>(clip.Dest.x1, int64_t(clip.OffsetX));
  const int64_t x2 = std::min<int64_t>(clip.Dest.x2, int64_t(source.Width()) + clip.OffsetX);
  if (x1 >= x2) return;
  const WalkOrder order(clip, target, source);
  // Stored rows are in the surfaces' own byte order, which fits only row functions that treat the
  // colour bytes alike, so both the flag and a matching storage are required.
  const bool stored = anyOrder && target.StoresLike(source);
  std::vector<uint32_t> copy;
  const int32_t rows = clip.Dest.y2 - clip.Dest.y1;
  for (int32_t i = 0; i < rows; ++i) {
    // Rows run bottom up when the destination lies below its own source, so each source row is
    // read before the walk reaches and overwrites it.
    const int32_t y = order.up ? clip.Dest.y2 - 1 - i : clip.Dest.y1 + i;
    const int64_t sy = int64_t(y) - clip.OffsetY;
    // Columns were clipped above, but rows are checked one by one, since the destination rectangle
    // may reach past the source vertically.
    if (sy < 0 || sy >= source.Height()) continue;
    uint32_t* t = stored ? target.StoredWords(uint32_t(y)) : target.Words(uint32_t(y));
    uint32_t* s = stored ? source.StoredWords(uint32_t(sy)) : source.Words(uint32_t(sy));
    // A null row pointer from either surface means it has no word rows, and that row goes through
    // the per-pixel callback.
    if (t && s) {
      const uint32_t* from = s + (x1 - clip.OffsetX);
      // Only a row that shifts sideways onto itself needs the copy: a row from another line has
      // not been written yet thanks to the row order, and an unshifted row reads each word before
      // writing it.
      if (order.same && sy == y && clip.OffsetX != 0) {
        copy.assign(from, from + (x2 - x1));
        from = copy.data();
      }
      row(t + x1, from, uint32_t(x2 - x1));
      continue;
    }
    // Right to left when the destination lies to the right of its own source, for the same reason
    // as the row order.
    for (int64_t k = 0; k < x2 - x1; ++k) {
      const int64_t x = order.left ? x2 - 1 - k : x1 + k;
      f(uint32_t(x), uint32_t(y), uint32_t(x - clip.OffsetX), uint32_t(sy));
    }
  }
}

// The same walk as ForEachSourceRow, but always per pixel, testing each source pixel with
// Contains, for operations that read through the colour conversions or need every coordinate.
template <class F>
void ForEachSourcePixel(const SourceClip& clip, const PixelSurface& target, const PixelSurface& source, F&& f) {
  const WalkOrder order(clip, target, source);
  const int32_t rows = clip.Dest.y2 - clip.Dest.y1, columns = clip.Dest.x2 - clip.Dest.x1;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = order.up ? clip.Dest.y2 - 1 - i : clip.Dest.y1 + i;
    const int64_t sy = int64_t(y) - clip.OffsetY;
    for (int32_t k = 0; k < columns; ++k) {
      const int32_t x = order.left ? clip.Dest.x2 - 1 - k : clip.Dest.x1 + k;
      const int64_t sx = int64_t(x) - clip.OffsetX;
      if (source.Contains(sx, sy)) f(uint32_t(x), uint32_t(y), uint32_t(sx), uint32_t(sy));
    }
  }
}

}  // namespace

// Destination coordinates are source coordinates plus (dx - r.x1, dy - r.y1). For a 100 x 100
// source, a 50 x 50 target, r = {10, 10, 60, 60} and dx = dy = 20, the offset is 10 and Dest is
// {20, 20, 50, 50}. An edge that only touches gives true with an empty Dest.
bool ClipSourceRects(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, const Rect& r, int32_t dx, int32_t dy, SourceClip* out) {
  const int64_t ox = int64_t(dx) - r.x1, oy = int64_t(dy) - r.y1;
  // False when the rectangle misses the source entirely; a rectangle that only partly overlaps
  // goes on to be clipped.
  if (int64_t(sh) < r.y1 || r.y2 < 0 || r.x2 < 0 || int64_t(sw) < r.x1) return false;
  const int64_t top = std::max<int64_t>(r.y1, 0) + oy, bottom = std::min<int64_t>(r.y2, sh) + oy;
  const int64_t left = std::max<int64_t>(r.x1, 0) + ox, right = std::min<int64_t>(r.x2, sw) + ox;
  // False when the placed rectangle misses the target entirely.
  if (bottom < 0 || int64_t(th) < top || int64_t(tw) < left || right < 0) return false;
  // Offsets that do not fit 32 bits can only come with rectangles that were clipped away above.
  if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX) return false;
  out->Dest = Rect{int32_t(std::max<int64_t>(left, 0)), int32_t(std::max<int64_t>(top, 0)), int32_t(std::min<int64_t>(right, tw)),
                   int32_t(std::min<int64_t>(bottom, th))};
  out->OffsetX = int32_t(ox);
  out->OffsetY = int32_t(oy);
  return true;
}

// Maps a single channel bit (1 red, 2 green, 4 blue, 8 alpha) to its shift in the colour word; any
// other value, combinations such as 3 included, gives -1 and callers then do nothing.
int32_t ChannelShift(int32_t selector) {
  switch (selector) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
  }
}

void DrawableClear(PixelSurface& target, uint32_t color) {
  // The colour passes through Kept once, rather than once per pixel.
  color = PixelSurface::Kept(color, target.Transparent());
  for (uint32_t y = 0; y < target.Height(); ++y)
    for (uint32_t x = 0; x < target.Width(); ++x) target.Write(x, y, color);
}

void DrawableFillRect(PixelSurface& target, const Rect& rect, uint32_t color) {
  Rect r;
  if (!ClipToImage(rect, target.Width(), target.Height(), &r)) return;
  // An opaque target gets alpha 255 before the colour is put in stored form.
  if (!target.Transparent()) color |= 0xFF000000u;
  color = PixelSurface::Kept(color, target.Transparent());
  // A non-null first row means every row is stored as words, so the colour is converted to stored
  // form once and each row is filled directly.
  if (target.StoredWords(0)) {
    const uint32_t stored = target.ToStored(color);
    for (int32_t y = r.y1; y < r.y2; ++y) std::fill_n(target.StoredWords(uint32_t(y)) + r.x1, r.x2 - r.x1, stored);
    return;
  }
  for (int32_t y = r.y1; y < r.y2; ++y)
    for (int32_t x = r.x1; x < r.x2; ++x) target.Write(uint32_t(x), uint32_t(y), color);
}

void DrawableSetPixel(PixelSurface& target, int32_t x, int32_t y, uint32_t color, bool withAlpha) {
  if (!target.Contains(x, y)) return;
  // Without alpha, only red, green and blue change and the pixel keeps its current alpha.
  if (!withAlpha) color = (color & 0x00FFFFFFu) | (target.Read(uint32_t(x), uint32_t(y)) & 0xFF000000u);
  target.Write(uint32_t(x), uint32_t(y), PixelSurface::Kept(color, target.Transparent()));
}

uint32_t DrawableGetPixel(PixelSurface& target, int32_t x, int32_t y) {
  // A point outside the image reads as 0.
  return target.Contains(x, y) ? target.Read(uint32_t(x), uint32_t(y)) : 0;
}

// Values are consumed row by row across the rectangle after clipping, so a rectangle partly
// outside the image takes only the clipped width per row. A rectangle wholly outside gives true.
// Running out of values gives false, and the pixels written before that stay written.
bool DrawableSetPixels(PixelSurface& target, const Rect& rect, const uint32_t* values, size_t count) {
  Rect r;
  if (!ClipToImage(rect, target.Width(), target.Height(), &r)) return true;
  if (target.StoredWords(0)) {
    // An opaque target's pixels get alpha 255 whatever the values hold.
    const uint32_t alpha = target.Transparent() ? 0u : 0xFF000000u;
    const size_t width = size_t(r.x2 - r.x1);
    size_t next = 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
      // With a width of 4 and 10 values over three rows, the rows take 4, 4 and 2, and the third
      // row returns false.
      const size_t take = std::min(width, count - next);
      uint32_t* row = target.StoredWords(uint32_t(y)) + r.x1;
      const bool transparent = target.Transparent();
      // Storage that swaps red and blue gets each value swapped after Kept, so the stored word is
      // in its own order.
      if (target.RedBlueSwapped()) {
        for (size_t i = 0; i < take; ++i) row[i] = PixelSurface::SwapRedBlue(PixelSurface::Kept(values[next + i] | alpha, transparent));
      } else {
        for (size_t i = 0; i < take; ++i) row[i] = PixelSurface::Kept(values[next + i] | alpha, transparent);
      }
      next += take;
      if (take < width) return false;
    }
    return true;
  }
  size_t next = 0;
  for (int32_t y = r.y1; y < r.y2; ++y)
    for (int32_t x = r.x1; x < r.x2; ++x) {
      // The per-pixel path stops at the same point, returning false as soon as the values are used
      // up.
      if (next == count) return false;
      target.WriteColor(uint32_t(x), uint32_t(y), PixelSurface::Kept(values[next++], target.Transparent()));
    }
  return true;
}

// Returns how many pixels were written, at most `capacity`, row by row across the clipped
// rectangle; a full buffer stops the copy in the middle of a row.
size_t DrawableGetPixels(PixelSurface& target, const Rect& rect, uint32_t* out, size_t capacity) {
  Rect r;
  if (!ClipToImage(rect, target.Width(), target.Height(), &r)) return 0;
  if (target.StoredWords(0)) {
    // An opaque target's pixels are reported with alpha 255, whatever its stored top byte holds.
    const uint32_t alpha = target.Transparent() ? 0u : 0xFF000000u;
    const size_t width = size_t(r.x2 - r.x1);
    size_t n = 0;
    for (int32_t y = r.y1; y < r.y2 && n < capacity; ++y) {
      const size_t take = std::min(width, capacity - n);
      const uint32_t* row = target.StoredWords(uint32_t(y)) + r.x1;
      if (target.RedBlueSwapped()) {
        for (size_t i = 0; i < take; ++i) out[n + i] = PixelSurface::SwapRedBlue(row[i]) | alpha;
      } else {
        for (size_t i = 0; i < take; ++i) out[n + i] = row[i] | alpha;
      }
      n += take;
    }
    return n;
  }
  size_t n = 0;
  for (int32_t y = r.y1; y < r.y2; ++y)
    for (int32_t x = r.x1; x < r.x2 && n < capacity; ++x) out[n++] = target.ReadColor(uint32_t(x), uint32_t(y));
  return n;
}

void DrawableColorTransform(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Cxform& cxIn) {
  Cxform cx = cxIn;
  const bool opaque = !target.Transparent();
  // An opaque target's alpha cannot change, so the alpha that a full-alpha pixel would get (Mult +
  // Add of the alpha row) is folded into the colour multipliers and offsets: Mult alpha 0.5 and
  // Add alpha 0 halve every colour.
  if (opaque) {
    const float s = cx.M[Cxform::Mult][3] + cx.M[Cxform::Add][3];
    for (int i = 0; i < 3; ++i) cx.M[Cxform::Mult][i] *= s, cx.M[Cxform::Add][i] *= s;
    cx.M[Cxform::Mult][3] = 1;
    cx.M[Cxform::Add][3] = 0;
  }
  // A source without alpha is read as alpha 255, through the same OR in the table lookups.
  const uint32_t sourceAlpha = source.Transparent() ? 0 : 0xFF000000u;
  auto channel = [&](uint32_t c, int i) -> uint32_t {
    // Multipliers and offsets are fractions of the full range, scaled by 256 and clamped to 255:
    // Mult 1 and Add 0 take 128 to 128.5 and then 128, and 255 to 256 and then 255; an offset of
    // 0.5 adds 128.
    const float v = (cx.M[Cxform::Add][i] + float(c) / 255.0f * cx.M[Cxform::Mult][i]) * 256.0f;
    if (v >= 255.0f) return 255;
    return v > 0.0f ? uint32_t(v) : 0;  // a NaN gives 0
  };
  // A channel's result depends on its value alone: one table per channel, shifted into place
  // (an opaque target's alpha row is 1, 0: always 255).
  uint32_t table[4][256];
  for (uint32_t c = 0; c < 256; ++c)
    table[0][c] = channel(c, 0) << 16, table[1][c] = channel(c, 1) << 8, table[2][c] = channel(c, 2), table[3][c] = channel(c, 3) << 24;
  auto apply = [&](uint32_t p) {
    p |= sourceAlpha;
    return table[3][p >> 24] | table[0][(p >> 16) & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][p & 0xFF];
  };
#if CALYXA_DRAWABLE_AVX2
  // The row function is chosen once per call rather than once per row.
  auto* rowFunction = HasAvx2() ? &LookUpRowAvx2 : &LookUpRow;
#else
  auto* rowFunction = &LookUpRow;
#endif
  // anyOrder stays false because the tables differ per channel, so the rows must come in
  // pixel-word order.
  ForEachSourceRow(
      clip, target, source, [&](uint32_t* t, const uint32_t* s, uint32_t n) { rowFunction(t, s, n, table, sourceAlpha); },
      [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) { target.Write(x, y, apply(source.Read(sx, sy))); });
}

void DrawableMerge(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const int32_t multipliers[4]) {
  uint32_t m[4];
  // Each channel becomes (m x source + (256 - m) x target) >> 8 with m clamped to 0..256: m = 128,
  // source 200 and target 100 give 150, and m = 256 gives the source exactly.
  for (int i = 0; i < 4; ++i) m[i] = uint32_t(std::clamp(multipliers[i], 0, 256));
  const bool transparent = target.Transparent();
  const uint32_t sourceAlpha = source.Transparent() ? 0 : 0xFF000000u;
  const uint32_t mr = m[0], mg = m[1], mb = m[2], ma = m[3];
  // An opaque target drops the merged alpha through alphaMask and gets 255 through alphaSet.
  const uint32_t alphaMask = transparent ? 0xFFu : 0u, alphaSet = transparent ? 0u : 0xFF000000u;
  auto merge = [=](uint32_t s, uint32_t d) {
    s |= sourceAlpha;
    const uint32_t r = (mr * ((s >> 16) & 0xFF) + (256 - mr) * ((d >> 16) & 0xFF)) >> 8;
    const uint32_t g = (mg * ((s >> 8) & 0xFF) + (256 - mg) * ((d >> 8) & 0xFF)) >> 8;
    const uint32_t b = (mb * (s & 0xFF) + (256 - mb) * (d & 0xFF)) >> 8;
    const uint32_t a = ((ma * (s >> 24) + (256 - ma) * (d >> 24)) >> 8) & alphaMask;
    return (a << 24 | alphaSet) | r << 16 | g << 8 | b;
  };
  ForEachSourceRow(
      clip, target, source,
      [&](uint32_t* t, const uint32_t* s, uint32_t n) {
        uint32_t i = 0;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes: m x s + (256 - m) x d is at most 256 x 255,
        // so the sums fit and the shift gives the same bytes as the plain code.
        const __m128i ms = _mm_setr_epi16(int16_t(mb), int16_t(mg), int16_t(mr), int16_t(ma), int16_t(mb), int16_t(mg), int16_t(mr),
                                          int16_t(ma));
        // The lanes run blue, green, red, alpha because that is the byte order of a little-endian
        // word once unpacked; the target weights are 256 minus the source ones.
        const __m128i md = _mm_sub_epi16(_mm_set1_epi16(256), ms);
        const __m128i zero = _mm_setzero_si128(), orSource = _mm_set1_epi32(int32_t(sourceAlpha));
        const __m128i keep = _mm_set1_epi32(int32_t(alphaMask << 24 | 0x00FFFFFFu)), set = _mm_set1_epi32(int32_t(alphaSet));
        for (; i + 4 <= n; i += 4) {
          const __m128i sv = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), orSource);
          const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
          const __m128i lo = _mm_srli_epi16(
              _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), ms), _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), md)), 8);
          const __m128i hi = _mm_srli_epi16(
              _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), ms), _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), md)), 8);
          // The sums are at most 255 after the shift, so the pack does not saturate; `keep` clears
          // the alpha byte of an opaque target before `set` puts 255 there.
          const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), keep), set);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), out);
        }
#endif
        // Finishes the last n % 4 pixels, or the whole row when SSE2 is absent.
        for (; i < n; ++i) t[i] = merge(s[i], t[i]);
      },
      [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) { target.Write(x, y, merge(source.Read(sx, sy), target.Read(x, y))); });
}

// Replaces one byte of each target pixel with one byte of its source pixel and keeps the target's
// other bytes; channel 1 into channel 8 copies red into alpha. An unknown selector writes nothing,
// and an opaque target still gets alpha 255.
void DrawableCopyChannel(PixelSurface& target, PixelSurface& source, const SourceClip& clip, int32_t sourceChannel, int32_t destChannel) {
  const int32_t ss = ChannelShift(sourceChannel), ds = ChannelShift(destChannel);
  if (ss < 0 || ds < 0) return;
  const uint32_t sourceAlpha = source.Transparent() ? 0 : 0xFF000000u, targetAlpha = target.Transparent() ? 0 : 0xFF000000u;
  const uint32_t keep = ~(0xFFu << ds);
  auto copy = [=](uint32_t s, uint32_t d) { return (d & keep) | (((s | sourceAlpha) >> ss) & 0xFF) << ds | targetAlpha; };
  ForEachSourceRow(
      clip, target, source,
      [&](uint32_t* t, const uint32_t* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) t[i] = copy(s[i], t[i]);
      },
      [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) { target.Write(x, y, copy(source.Read(sx, sy), target.Read(x, y))); });
}

// `table` holds 1024 words, red from 0, green from 256, blue from 512 and alpha from 768. Channels
// whose bit is clear in `present` pass through in place. The four parts are added rather than
// ORed, so an entry can carry into other channels, and the sum wraps at 32 bits.
void DrawablePaletteMap(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const uint32_t* table, uint32_t present) {
  ForEachSourcePixel(clip, target, source, [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) {
    const uint32_t s = source.ReadColor(sx, sy);
    const uint32_t r = Byte(s, 16), g = Byte(s, 8), b = Byte(s, 0), a = Byte(s, 24);
    const uint32_t sum = ((present & 1) ? table[r] : r << 16) + ((present & 2) ? table[256 + g] : g << 8) +
                         ((present & 4) ? table[512 + b] : b) + ((present & 8) ? table[768 + a] : a << 24);
    target.WriteColor(x, y, sum);
  });
}

// Writes 0 where the two pixels are equal. Where only alpha differs it writes that difference in
// the top byte over white. Otherwise it writes the colour differences mod 256 with alpha 255:
// 0xFF102030 against 0xFF0F2040 gives 0xFF0100F0. Pixels outside either image are left alone.
void DrawableCompare(PixelSurface& result, PixelSurface& first, PixelSurface& second, const SourceClip& clip) {
  ForEachSourcePixel(clip, result, first, [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) {
    if (!second.Contains(sx, sy)) return;
    const uint32_t p = first.ReadColor(sx, sy), q = second.ReadColor(sx, sy);
    uint32_t c;
    if (p == q) {
      c = 0;
    } else if ((p & 0x00FFFFFFu) == (q & 0x00FFFFFFu)) {
      c = ((Byte(p, 24) - Byte(q, 24)) & 0xFF) << 24 | 0x00FFFFFFu;
    } else {
      c = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) c |= ((Byte(p, shift) - Byte(q, shift)) & 0xFF) << shift;
    }
    result.Write(x, y, c);
  });
}

// Operations 0 to 5 compare the masked source word with the masked threshold as <, <=, >, >=, ==
// and !=, and any other code never passes. The comparison is unsigned over the whole word, so a
// mask that keeps alpha lets alpha decide first. Passing pixels get `color`, the others the source
// when `copySource`, and the count of passes is returned.
uint32_t DrawableThreshold(PixelSurface& target, PixelSurface& source, const SourceClip& clip, int32_t operation, uint32_t threshold,
                           uint32_t color, uint32_t mask, bool copySource) {
  const uint32_t t = threshold & mask;
  uint32_t passed = 0;
  ForEachSourcePixel(clip, target, source, [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) {
    const uint32_t s = source.ReadColor(sx, sy);
    const uint32_t v = s & mask;
    bool pass;
    switch (operation) {
      case 0: pass = v < t; break;
      case 1: pass = v <= t; break;
      case 2: pass = v > t; break;
      case 3: pass = v >= t; break;
      case 4: pass = v == t; break;
      case 5: pass = v != t; break;
      default: pass = false; break;
    }
    passed += pass ? 1 : 0;
    if (pass || copySource) target.WriteColor(x, y, pass ? color : s);
  });
  return passed;
}

void DrawableCopyPixels(PixelSurface& target, PixelSurface& source, const SourceClip& clipIn, const Rect& sourceRect, PixelSurface* alpha,
                        int32_t alphaX, int32_t alphaY, bool mergeAlpha) {
  // Works on a copy of the clip because an alpha image narrows the destination rectangle below.
  SourceClip clip = clipIn;
  // The alpha image sits with its point under the rectangle's top-left: destination x maps to
  // alpha column x - offset - left + alpha x.
  const int64_t ax = int64_t(alphaX) - sourceRect.x1 - clip.OffsetX, ay = int64_t(alphaY) - sourceRect.y1 - clip.OffsetY;
  if (alpha) {
    // Narrows the destination to the columns and rows the alpha image covers, so that x + ax and y
    // + ay fall inside it.
    clip.Dest.x1 = int32_t(std::max<int64_t>(clip.Dest.x1, -ax));
    clip.Dest.y1 = int32_t(std::max<int64_t>(clip.Dest.y1, -ay));
    clip.Dest.x2 = int32_t(std::min<int64_t>(clip.Dest.x2, int64_t(alpha->Width()) - ax));
    clip.Dest.y2 = int32_t(std::min<int64_t>(clip.Dest.y2, int64_t(alpha->Height()) - ay));
  }
  const bool opaque = !target.Transparent();
  const uint32_t sourceAlpha = source.Transparent() ? 0 : 0xFF000000u;
  // u: the alpha image's alpha + 1, or 256 without one.
  auto copy = [&](uint32_t s, uint32_t d, uint32_t u) -> uint32_t {
    s |= sourceAlpha;
    // u = 256 leaves the source alpha as it is, while an alpha image's 0 gives u = 1 and v = a >>
    // 8 = 0.
    const uint32_t v = (Byte(s, 24) * u) >> 8;
    // Factor 1: every byte is the source's (the float formula below gives the same).
    if (u == 256 && !mergeAlpha) {
      // On a transparent target without merging, the result is the source pixel, or 0 when its
      // alpha is 0.
      if (!opaque) return v ? s : 0;
      if (v == 255) return s;
    }
    // Merging uses source-over coverage, v + (255 - v) x target alpha / 255, and weights the
    // source by v / w. With v = 128 and target alpha 255, w is 255 and a source byte of 200 over 0
    // gives 101.
    const uint32_t w = mergeAlpha ? uint32_t(float(255 - v) * (float(Byte(d, 24)) / 255.0f) + float(v)) : v;
    uint32_t c = 0;
    if (opaque || w != 0) {
      // An opaque target mixes by v / 255 alone; a transparent one with w = 0 keeps colour 0.
      const float factor = opaque ? float(v) / 255.0f : float(v) / float(w);
      for (int shift = 0; shift < 24; shift += 8) {
        const float sb = float(Byte(s, shift)), db = float(Byte(d, shift));
        c |= (uint32_t((sb - db) * factor + db + 0.5f) & 0xFF) << shift;
      }
    }
    return c | (opaque ? 0xFF000000u : (w & 0xFF) << 24);
  };
  if (!alpha) {
    // anyOrder is passed because both row branches treat the three colour bytes alike, so two
    // surfaces with matching storage hand over their stored rows directly.
    ForEachSourceRow(
        clip, target, source,
        [&](uint32_t* t, const uint32_t* s, uint32_t n) {
          if (!opaque && !mergeAlpha) {
            // A plain copy: the source pixel, or 0 where its alpha is 0.
            for (uint32_t i = 0; i < n; ++i) {
              const uint32_t p = s[i] | sourceAlpha;
              t[i] = (p >> 24) ? p : 0;
            }
            return;
          }
          for (uint32_t i = 0; i < n; ++i) t[i] = copy(s[i], t[i], 256);
        },
        [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) { target.Write(x, y, copy(source.Read(sx, sy), target.Read(x, y), 256)); },
        true);
    return;
  }
  // With an alpha image every pixel needs its alpha, so the walk is per pixel.
  ForEachSourcePixel(clip, target, source, [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) {
    // ax and ay were worked out above, so the alpha column is just the destination column plus ax,
    // and the row likewise.
    const int64_t px = x + ax, py = y + ay;
    if (!alpha->Contains(px, py)) return;
    // Alpha image alpha 255 gives u = 256, the full source alpha.
    const uint32_t u = Byte(alpha->Read(uint32_t(px), uint32_t(py)), 24) + 1;
    target.Write(x, y, copy(source.Read(sx, sy), target.Read(x, y), u));
  });
}

// The whole image is its own source, offset by (dx, dy); pixels the move uncovers keep their old
// contents, and a move past the image's size writes nothing.
void DrawableScroll(PixelSurface& target, int32_t dx, int32_t dy) {
  SourceClip clip;
  const Rect whole{0, 0, int32_t(target.Width()), int32_t(target.Height())};
  if (!ClipSourceRects(target.Width(), target.Height(), target.Width(), target.Height(), whole, dx, dy, &clip)) return;
  // The walk goes away from the direction of travel, so that no pixel is overwritten before it is read.
  ForEachSourcePixel(clip, target, target,
                     [&](uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) { target.WriteColor(x, y, target.Read(sx, sy)); });
}

// The smallest rectangle holding every pixel whose masked colour equals `color` (or, with
// findColor false, differs from it), with exclusive right and bottom edges; an empty Rect when no
// pixel qualifies.
Rect DrawableGetColorBoundsRect(PixelSurface& target, uint32_t mask, uint32_t color, bool findColor) {
  int64_t l = INT64_MAX, t = INT64_MAX, r = -1, b = -1;
  for (uint32_t y = 0; y < target.Height(); ++y)
    for (uint32_t x = 0; x < target.Width(); ++x) {
      if (((target.ReadColor(x, y) & mask) == color) != findColor) continue;
      l = std::min<int64_t>(l, x), t = std::min<int64_t>(t, y), r = std::max<int64_t>(r, x), b = std::max<int64_t>(b, y);
    }
  // r stays -1 only when no pixel qualified.
  if (r < 0) return Rect{};
  return Rect{int32_t(l), int32_t(t), int32_t(r + 1), int32_t(b + 1)};
}

// `counts` holds 1024 totals (red, green, blue, alpha blocks of 256); they are added to, not
// reset, and a rectangle outside the image leaves them as they are.
void DrawableHistogram(PixelSurface& target, const Rect& rect, uint32_t* counts) {
  Rect r;
  if (!ClipToImage(rect, target.Width(), target.Height(), &r)) return;
  for (int32_t y = r.y1; y < r.y2; ++y)
    for (int32_t x = r.x1; x < r.x2; ++x) {
      const uint32_t p = target.ReadColor(uint32_t(x), uint32_t(y));
      ++counts[Byte(p, 16)], ++counts[256 + Byte(p, 8)], ++counts[512 + Byte(p, 0)], ++counts[768 + Byte(p, 24)];
    }
}

bool DrawableHitTest(PixelSurface& target, const Rect& rect, int32_t firstX, int32_t firstY, uint32_t firstThreshold,
                     PixelSurface* second, int32_t secondX, int32_t secondY, uint32_t secondThreshold) {
  // Without a second image, the rectangle is moved into image coordinates by subtracting the first
  // point, clamped to 32 bits, and any alpha at or above the threshold inside it is a hit.
  if (!second) {
    const Rect moved{int32_t(std::clamp<int64_t>(int64_t(rect.x1) - firstX, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(rect.y1) - firstY, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(rect.x2) - firstX, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(rect.y2) - firstY, INT32_MIN, INT32_MAX))};
    Rect r;
    if (!ClipToImage(moved, target.Width(), target.Height(), &r)) return false;
    for (int32_t y = r.y1; y < r.y2; ++y)
      for (int32_t x = r.x1; x < r.x2; ++x)
        if (Byte(target.ReadColor(uint32_t(x), uint32_t(y)), 24) >= firstThreshold) return true;
    return false;
  }
  // With a second image, `rect` takes no part: the overlap of the two images placed at their
  // points is searched. First at (0, 0) and 10 x 10 with second at (8, 8) and 5 x 5 give ox = 8
  // and columns 8 and 9.
  const int64_t ox = int64_t(secondX) - firstX, oy = int64_t(secondY) - firstY;
  const int64_t l = std::max<int64_t>(0, ox), t = std::max<int64_t>(0, oy);
  const int64_t r = std::min<int64_t>(target.Width(), ox + second->Width()), b = std::min<int64_t>(target.Height(), oy + second->Height());
  for (int64_t y = t; y < b; ++y)
    for (int64_t x = l; x < r; ++x)
      if (Byte(target.ReadColor(uint32_t(x), uint32_t(y)), 24) >= firstThreshold &&
          Byte(second->ReadColor(uint32_t(x - ox), uint32_t(y - oy)), 24) >= secondThreshold)
        return true;
  return false;
}

// Values are low + NextFloat() x (high - low), keeping their low 8 bits. The walk goes column by
// column, and each pixel draws red, green, blue, then alpha, so a seed always gives the same image
// in that order. Unselected colours stay 0 and alpha is 255 unless channel 8 is set.
void DrawableNoise(PixelSurface& target, uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey) {
  RandomGenerator random(seed);
  const float diff = float(int64_t(high) - low), lowF = float(low);
  for (uint32_t x = 0; x < target.Width(); ++x)
    for (uint32_t y = 0; y < target.Height(); ++y) {
      uint32_t c = 0;
      // Grey draws one value for all three colours, and a second one for alpha only when channel 8
      // is set.
      if (grey) {
        const uint32_t g = TruncLow8((random.NextFloat() * diff + lowF) / 255.0f * 255.0f);
        const float f = (channels & 8) ? (random.NextFloat() * diff + lowF) / 255.0f : 1.0f;
        c = TruncLow8(f * 255.0f) << 24 | g << 16 | g << 8 | g;
      } else {
        if (channels & 1) c |= TruncLow8(random.NextFloat() * diff + lowF) << 16;
        if (channels & 2) c |= TruncLow8(random.NextFloat() * diff + lowF) << 8;
        if (channels & 4) c |= TruncLow8(random.NextFloat() * diff + lowF);
        c |= ((channels & 8) ? TruncLow8(random.NextFloat() * diff + lowF) : 255u) << 24;
      }
      target.WriteColor(x, y, c);
    }
}

namespace {

const uint32_t kPerlinPrimes[8][4] = {
    {67, 19937, 178757, 7978189}, {97, 21701, 100511, 2200591}, {73, 23209, 499321, 9218263}, {19, 44497, 422861, 6200351},
    {59, 43261, 300589, 9299317}, {17, 33461, 475333, 1200809}, {23, 96557, 457117, 6267011}, {43, 28657, 199669, 2299553},
};

// Hashes a lattice point into 31 bits with wrapping unsigned arithmetic and maps them onto -1 to 1
// by 1 - n / 2^30.
float PerlinR(const uint32_t* p, uint32_t x, uint32_t y) {
  uint32_t n = x + p[0] * y;
  n ^= n << 13;
  return 1.0f - float((n * (n * n * p[1] + p[2]) + p[3]) & 0x7FFFFFFFu) / 1073741824.0f;
}

// Lattice coordinates wrap at 32 bits, as the hash does.
float PerlinS(const uint32_t* p, uint32_t x, uint32_t y) {
  const float corners = PerlinR(p, x - 1, y - 1) + PerlinR(p, x + 1, y - 1) + PerlinR(p, x - 1, y + 1) + PerlinR(p, x + 1, y + 1);
  const float sides = PerlinR(p, x - 1, y) + PerlinR(p, x + 1, y) + PerlinR(p, x, y - 1) + PerlinR(p, x, y + 1);
  // The weights 4 x 1/16, 4 x 1/8 and 1/4 add up to 1, so the smoothed value stays between -1 and
  // 1.
  return corners / 16.0f + sides / 8.0f + PerlinR(p, x, y) / 4.0f;
}

// Truncation toward zero into the lattice's 32-bit wrapping coordinates; far-off values (and
// non-finite ones) land on 0 rather than leave the integer range.
uint32_t LatticeIndex(float v) {
  // 9.2e18 lies just below 2^63, so the 64-bit conversion is defined; the result then wraps to 32
  // bits, and -1.5 gives -1 and then 0xFFFFFFFF.
  if (!(v > -9.2e18f && v < 9.2e18f)) return 0;
  return uint32_t(uint64_t(int64_t(v)));
}

float PerlinNoise2(const uint32_t* p, float X, float Y) {
  const uint32_t ix = LatticeIndex(X), iy = LatticeIndex(Y);
  // The fraction is taken from the truncation, so it is negative below zero: X = -1.25 gives ix =
  // -1 and tx = -0.25.
  const float tx = std::isfinite(X) ? X - std::trunc(X) : 0.0f, ty = std::isfinite(Y) ? Y - std::trunc(Y) : 0.0f;
  const float pi = 3.14159265358979f;
  // Cosine easing: the weight is 0 at fraction 0, 0.5 at 0.5 and 1 at 1, so neighbouring cells
  // meet smoothly.
  const float wx = (1.0f - std::cos(tx * pi)) * 0.5f, wy = (1.0f - std::cos(ty * pi)) * 0.5f;
  return (PerlinS(p, ix, iy) * (1 - wx) + PerlinS(p, ix + 1, iy) * wx) * (1 - wy) +
         (PerlinS(p, ix, iy + 1) * (1 - wx) + PerlinS(p, ix + 1, iy + 1) * wx) * wy;
}

}  // namespace

void DrawablePerlinNoise(PixelSurface& target, const PerlinParams& pp) {
  const bool transparent = target.Transparent();
  uint32_t channels = pp.Channels;
  // Grey computes only red (and alpha, when asked) and copies red into green and blue afterwards.
  if (pp.Grey) channels = (channels & 8) | 1;
  // An opaque target never computes alpha, which stays 255.
  if (!transparent) channels &= 7;
  // The octave count is clamped to 0..kPerlinMaxOctaves, and at most 16 offset pairs are used;
  // later octaves get none.
  const int32_t octaves = std::clamp(pp.Octaves, 0, kPerlinMaxOctaves);
  const uint32_t offsetCount = std::min<uint32_t>(pp.OffsetCount, 16);
  // A base of 0 (or one that is not a finite number) would make the frequency infinite: the
  // noise is then flat along that axis.
  auto frequency = [](float base) { return base != 0.0f && std::isfinite(base) ? 2.0f / base : 0.0f; };
  for (uint32_t y = 0; y < target.Height(); ++y)
    for (uint32_t x = 0; x < target.Width(); ++x) {
      uint32_t value[4] = {0, 0, 0, 255};
      for (uint32_t k = 0; k < 4; ++k) {
        if (!(channels & (1u << k))) continue;
        // The row is (k + seed) x (2^32 - 3) mod 8, which is -3(k + seed) mod 8. Since 3 is odd,
        // the four channels of one seed get four different rows: seed 0 picks rows 0, 5, 2 and 7.
        const uint32_t* p = kPerlinPrimes[((k + uint32_t(pp.Seed)) * uint32_t(-3)) & 7];
        float fx = frequency(pp.BaseX), fy = frequency(pp.BaseY), weight = 1.0f, sum = 0.0f, total = 0.0f;
        for (int32_t l = 0; l < octaves; ++l) {
          float X = float(x) * fx, Y = float(y) * fy;
          // Offsets are added after scaling by the frequency, so they move that octave in noise
          // units.
          if (uint32_t(l) < offsetCount) X += pp.Offsets[2 * l], Y += pp.Offsets[2 * l + 1];
          // Each octave maps noise from -1..1 to 0..1, doubles the frequency and halves the
          // weight. Two octaves with values n1 and n2 give ((n1 + 1) / 2 + (n2 + 1) / 4) / 1.5.
          sum += (PerlinNoise2(p, X, Y) + 1.0f) * 0.5f * weight;
          total += weight;
          fx *= 2, fy *= 2, weight *= 0.5f;
        }
        // sum / total lies between 0 and 1; zero octaves give 0 for every computed channel.
        value[k] = octaves ? TruncLow8(sum / total * 255.0f) : 0;
      }
      if (pp.Grey) value[1] = value[2] = value[0];
      target.WriteColor(x, y, value[3] << 24 | value[0] << 16 | value[1] << 8 | value[2]);
    }
}

// Returns the feedback mask for a register of b + 1 bits, with b clamped to 31.
uint32_t DissolveTaps(uint32_t b) {
  // Registers of b + 1 bits: up to 24 bits the masks movies were made with; beyond, maximal-length
  // masks of the same (right-shifting) kind, for regions larger than 2^23 pixels.
  static const uint32_t taps[32] = {0x1,       0x3,       0x6,       0xC,       0x14,       0x30,       0x60,       0xB8,
                                    0x110,     0x240,     0x500,     0xE08,     0x1C80,     0x3802,     0x6000,     0xB400,
                                    0x12000,   0x20400,   0x72000,   0x90000,   0x140000,   0x300000,   0x420000,   0xE10000,
                                    0x1200000, 0x2000023, 0x4000013, 0x9000000, 0x14000000, 0x20000029, 0x48000000, 0x80200003};
  return taps[std::min<uint32_t>(b, 31)];
}

// Steps a shift register and takes each state s at or below the region's pixel count n as the
// pixel s - 1, counted row by row in the clipped source rectangle. `pixelCount` pixels are copied
// (or filled with `fillColor` when the source is the target), and the last state is returned as
// the seed for the next call.
int32_t DrawablePixelDissolve(PixelSurface& target, PixelSurface& source, bool sourceIsTarget, const Rect& sourceRect, int32_t destX,
                              int32_t destY, int32_t seed, int32_t pixelCount, uint32_t fillColor) {
  Rect r;
  if (!ClipToImage(sourceRect, source.Width(), source.Height(), &r)) return seed;
  const uint32_t w = uint32_t(r.x2 - r.x1);
  const uint64_t n = uint64_t(w) * uint32_t(r.y2 - r.y1);
  uint32_t b = 0;
  while (n > 1 && (uint64_t(1) << b) < n) ++b;
  // b exceeds 31 only for more than 2^31 pixels, where states would not fit the 32-bit register.
  if (b > 31) return seed;  // images are far smaller
  const uint32_t taps = DissolveTaps(b);
  const uint32_t registerMask = b >= 31 ? 0xFFFFFFFFu : (2u << b) - 1;
  // 0 and negative seeds are no states of the register (0 would stay 0 and give index -1, a
  // negative one would never shift down): take the seed's register bits, 1 when none is set.
  uint32_t s = uint32_t(seed);
  if (seed <= 0) {
    s &= registerMask;
    if (s == 0) s = 1;
  }
  for (int32_t i = 0; i < pixelCount; ++i) {
    // At least one step per pixel, repeated while the state lies beyond the region.
    do s = (s >> 1) ^ ((s & 1) ? taps : 0);
    while (s > n);
    // With w = 3, state 5 is index 4: row 1, column 1.
    const uint32_t index = s - 1, row = index / w, column = index % w;
    const int64_t tx = int64_t(destX) + column, ty = int64_t(destY) + row;
    // A pixel that lands outside the target still uses up one of the pixelCount steps.
    if (!target.Contains(tx, ty)) continue;
    if (sourceIsTarget)
      target.WriteColor(uint32_t(tx), uint32_t(ty), fillColor);
    else
      target.WriteColor(uint32_t(tx), uint32_t(ty), source.ReadColor(uint32_t(r.x1) + column, uint32_t(r.y1) + row));
  }
  return int32_t(s);
}

// Fills the 4-connected area of pixels whose stored word equals the start pixel's exactly; an
// opaque target gets alpha 255 in the fill colour.
void DrawableFloodFill(PixelSurface& target, int32_t x0, int32_t y0, uint32_t color) {
  if (!target.Contains(x0, y0)) return;
  if (!target.Transparent()) color |= 0xFF000000u;
  const uint32_t match = target.Read(uint32_t(x0), uint32_t(y0));
  // When the fill colour already equals the matched word, filled pixels would still match and
  // seeds would never run out, so nothing is done.
  if (match == color) return;
  // Scanline fill: a stack of seed points, one per run found above or below a filled run, so
  // the stack grows with the runs of the area rather than with its pixels.
  const int64_t w = target.Width(), h = target.Height();
  std::vector<std::pair<int32_t, int32_t>> stack{{x0, y0}};
  while (!stack.empty()) {
    const auto [sx, y] = stack.back();
    stack.pop_back();
    // A seed can be filled by another run before it is popped, so it is checked again.
    if (target.Read(uint32_t(sx), uint32_t(y)) != match) continue;
    int64_t l = sx, r = sx;
    while (l > 0 && target.Read(uint32_t(l - 1), uint32_t(y)) == match) --l;
    while (r + 1 < w && target.Read(uint32_t(r + 1), uint32_t(y)) == match) ++r;
    for (int64_t x = l; x <= r; ++x) target.Write(uint32_t(x), uint32_t(y), color);
    for (const int64_t ny : {int64_t(y) - 1, int64_t(y) + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int64_t x = l; x <= r; ++x) {
        const bool m = target.Read(uint32_t(x), uint32_t(ny)) == match;
        // One seed per run of matching pixels on the neighbouring row between l and r; the popped
        // seed is widened to its full run later.
        if (m && !inRun) stack.emplace_back(int32_t(x), int32_t(ny));
        inRun = m;
      }
    }
  }
}

}  // namespace Calyxa::Render
