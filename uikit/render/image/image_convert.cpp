/*
 * Converts, reduces and addresses pixel rows. Each ScanlineFunc turns one row of n source bytes
 * into another layout, and GetScanlineConverter picks one from a table by its (target, source)
 * format pair. ScanlineBuffer holds a source row and an optional converted row, and StoreRow
 * chains the converter with the caller's function. The ConvertFrom methods run a function over
 * every row of every plane. DownsampleBytes reduces a plane with 10-bit fixed-point weights, and
 * PixelAccess reads and writes single pixels as 32-bit values through a cursor set once per row.
 * On x86-64 some routines take SIMD paths and finish each row's tail with plain loops.
 */
#include "uikit/render/image/image_convert.h"

#include "uikit/kernel/memory_heap.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// VISTREL_IMAGE_SSE is defined only when compiling for x86-64. Its SSE2 code needs no runtime
// check because every x86-64 processor has SSE2; SSSE3 code goes through HasSsse3.
#define VISTREL_IMAGE_SSE 1
#endif

namespace Calyxa::Render {

namespace {

// Converts bytes to whole pixels, rounding a partial pixel up: 10 bytes at stride 4 give (9 / 4) +
// 1 = 3. Zero bytes give zero without computing bytes - 1.
uint64_t PixelCount(uint64_t bytes, uint64_t stride) { return bytes ? (bytes - 1) / stride + 1 : 0; }

// A palette colour; 0 for an index past the palette's end and without a palette (an 8-bit
// true-colour file has none).
inline uint32_t PaletteColor(const Palette* palette, uint8_t index) { return palette ? palette->GetColor(index) : 0; }

// One row of the converter table: the function that turns a row of the Source format into the
// Target format. The table ends with a row whose Function is null.
struct ConverterRow {
  uint32_t Source;
  uint32_t Target;
  ScanlineFunc Function;
};

}  // namespace


#ifdef VISTREL_IMAGE_SSE
// Byte shuffles that x86-64 has had since SSSE3, used when the processor reports them; every
// path falls back to the plain loops for the rows' tails and on other processors.
bool HasSsse3() {
  // As a function-local static, the processor query runs once, on the first call, and later calls
  // read the cached answer.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Sixteen output bytes per step from `step` source bytes through a byte shuffle, ORed with `fill`.
// Reads 16 source bytes per step, so it stops while 16 remain.
__attribute__((target("ssse3"))) uint64_t ShuffleRows(uint8_t* d, const uint8_t* s, uint64_t count, uint32_t srcStride, __m128i shuffle,
                                                    __m128i fill) {
  const uint64_t pixelsPerStep = 4;
  uint64_t i = 0;
  // The loop stops when fewer than 16 source bytes remain from pixel i. With stride 3 and 6 pixels
  // (18 bytes), one step reads bytes 0 to 15 and i becomes 4; then 12 + 16 > 18 ends it, and the
  // caller's loop does pixels 4 and 5. Each step writes 16 bytes, which is four 4-byte pixels.
  for (; i * srcStride + 16 <= count * srcStride; i += pixelsPerStep) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * srcStride));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), fill));
  }
  // Returns the first pixel not yet written, so callers continue from there.
  return i;
}
#endif

void CopyScanline(uint8_t* dest, const uint8_t* src, uint64_t bytes, const Palette*, void*) {
  // A zero-length row skips memcpy, which must not receive null pointers even for zero bytes.
  if (bytes) std::memcpy(dest, src, size_t(bytes));
}

namespace Scanline {

void SwapRB32(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 4);
  uint64_t i = 0;
#ifdef VISTREL_IMAGE_SSE
  if (HasSsse3()) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    // The shuffle does for each pixel what the plain loop below does. Because i counts pixels and
    // that loop indexes from s and d, it resumes with no pointer adjustment.
    i = ShuffleRows(d, s, count, 4, swap, _mm_setzero_si128());
  }
#endif
  for (; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    // Bytes 1 and 3 are kept and bytes 0 and 2 swapped: 0x11223344 becomes 0x11443322.
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

void DropAlpha32(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 4);
  // Three bytes are written per pixel, so dest needs 3 bytes for every 4 source bytes.
  for (uint64_t i = 0; i < count; ++i, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

void DropAlphaSwap32(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 4);
  for (uint64_t i = 0; i < count; ++i, s += 4, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

void AlphaOf32(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 4);
  // Only byte 3 of each 4-byte pixel is kept, one byte per output pixel.
  for (uint64_t i = 0; i < count; ++i) d[i] = s[4 * i + 3];
}

// Three words hold four 3-byte pixels: each output word is put together from at most two of
// them, four pixels at a time.
template <bool Swap>
inline void Expand24Words(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t count) {
  // The lambda optionally swaps bytes 0 and 2 of a 3-byte value and sets the fourth byte to 0xFF.
  auto out = [](uint32_t v) {
    if (Swap) v = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    return (v & 0x00FFFFFFu) | 0xFF000000u;
  };
  uint64_t i = 0;
#ifdef VISTREL_IMAGE_SSE
  if (HasSsse3()) {
    const __m128i order = Swap ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                               : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    i = ShuffleRows(d, s, count, 3, order, _mm_set1_epi32(int32_t(0xFF000000u)));
    // The SIMD step advanced i but not the pointers. The loops below index from s and d, so both
    // are moved past the pixels already done.
    s += 3 * i;
    d += 4 * i;
  }
#endif
  for (; i + 4 <= count; i += 4, s += 12, d += 16) {
    uint32_t w[3];
    std::memcpy(w, s, 12);
    // The second pixel's first byte is the top byte of w[0] and its other two are the low bytes of
    // w[1]; (w[0] >> 24) | (w[1] << 8) lines them up, and out() drops whatever lands above bit 23.
    const uint32_t o[4] = {out(w[0]), out((w[0] >> 24) | (w[1] << 8)), out((w[1] >> 16) | (w[2] << 16)), out(w[2] >> 8)};
    std::memcpy(d, o, 16);
  }
  // The remaining zero to three pixels are done one at a time.
  for (; i < count; ++i, s += 3, d += 4) {
    const uint32_t v = out(uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16);
    std::memcpy(d, &v, 4);
  }
}

void ExpandSwap24(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  Expand24Words<true>(d, s, PixelCount(n, 3));
}

void Expand24(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  Expand24Words<false>(d, s, PixelCount(n, 3));
}

void GreyOf24(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 3);
  // This is a truncating average of three bytes: 10, 20 and 31 give 61 / 3 = 20.
  for (uint64_t i = 0; i < count; ++i, s += 3) d[i] = uint8_t((uint32_t(s[0]) + s[1] + s[2]) / 3);
}

void SwapRB24(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 3);
  for (uint64_t i = 0; i < count; ++i, s += 3, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

void WhiteWithAlpha(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  // One source byte is one pixel, so n serves as the pixel count. Each pixel becomes a 4-byte
  // value with 0xFF in its low three bytes and the source byte on top.
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t v = 0x00FFFFFFu | uint32_t(s[i]) << 24;
    std::memcpy(d + 4 * i, &v, 4);
  }
}

void GreyFromAlpha(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  // n source bytes become n 3-byte pixels, each byte repeated three times.
  for (uint64_t i = 0; i < n; ++i, d += 3) d[0] = d[1] = d[2] = s[i];
}

// This function writes the colour's bytes lowest first; PaletteToRGBA swaps the first and third.
void PaletteToBGRA(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette* p, void*) {
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t c = PaletteColor(p, s[i]);
    d[4 * i] = uint8_t(c);
    d[4 * i + 1] = uint8_t(c >> 8);
    d[4 * i + 2] = uint8_t(c >> 16);
    d[4 * i + 3] = uint8_t(c >> 24);
  }
}

void PaletteToRGBA(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette* p, void*) {
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t c = PaletteColor(p, s[i]);
    d[4 * i] = uint8_t(c >> 16);
    d[4 * i + 1] = uint8_t(c >> 8);
    d[4 * i + 2] = uint8_t(c);
    d[4 * i + 3] = uint8_t(c >> 24);
  }
}

void PaletteToBGR(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette* p, void*) {
  for (uint64_t i = 0; i < n; ++i, d += 3) {
    const uint32_t c = PaletteColor(p, s[i]);
    d[0] = uint8_t(c);
    d[1] = uint8_t(c >> 8);
    d[2] = uint8_t(c >> 16);
  }
}

void PaletteToRGB(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette* p, void*) {
  for (uint64_t i = 0; i < n; ++i, d += 3) {
    const uint32_t c = PaletteColor(p, s[i]);
    d[0] = uint8_t(c >> 16);
    d[1] = uint8_t(c >> 8);
    d[2] = uint8_t(c);
  }
}

void PaletteToAlpha(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette* p, void*) {
  // The palette's alpha byte is used only when the palette sets HasAlpha. Otherwise the output is
  // the average of the three low colour bytes, so an index without a palette gives 0.
  const bool hasAlpha = p && p->HasAlpha;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t c = PaletteColor(p, s[i]);
    d[i] = hasAlpha ? uint8_t(c >> 24) : uint8_t((((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3);
  }
}

void X1R5G5B5ToRGBA(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 2);
  uint64_t i = 0;
#ifdef VISTREL_IMAGE_SSE
  // Only SSE2 is used, so there is no HasSsse3 check. Each step takes eight 2-byte pixels: 16
  // bytes in and 32 bytes out.
  const __m128i five = _mm_set1_epi16(31), alpha = _mm_set1_epi16(int16_t(0xFF00));
  // Widens 5 bits to 8 by repeating the top bits in the low three: 31 gives 248 | 7 = 255, 16
  // gives 128 | 4 = 132, and 0 stays 0.
  auto expand = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); };
  for (; i + 8 <= count; i += 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
    const __m128i r = expand(_mm_and_si128(_mm_srli_epi16(w, 10), five));
    const __m128i g = expand(_mm_and_si128(_mm_srli_epi16(w, 5), five));
    const __m128i b = expand(_mm_and_si128(w, five));
    const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
    const __m128i ba = _mm_or_si128(b, alpha);
    // In 16-bit lanes, rg holds each pixel's first two output bytes and ba its last two.
    // Interleaving them puts each pixel's four bytes together, lanes 0 to 3 in the first store and
    // lanes 4 to 7 in the second.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16), _mm_unpackhi_epi16(rg, ba));
  }
#endif
  for (; i < count; ++i) {
    uint16_t w16;
    std::memcpy(&w16, s + 2 * i, 2);
    const uint32_t w = w16;
    // Bit 15 of the word is masked away in both paths. The output bytes come from bits 10 to 14,
    // then 5 to 9, then 0 to 4, then 0xFF.
    const uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
    const uint32_t v = ((r << 3) | (r >> 2)) | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2)) << 16 | 0xFF000000u;
    std::memcpy(d + 4 * i, &v, 4);
  }
}

}  // namespace Scanline

void DropAlpha32By3(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t n, const Palette*, void*) {
  const uint64_t count = PixelCount(n, 3);
  for (uint64_t i = 0; i < count; ++i, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

ScanlineFunc GetScanlineConverter(ImageFormat target, ImageFormat source) {
  using namespace Scanline;
  static const ConverterRow kTable[] = {
      {1, 2, SwapRB32},       {1, 3, DropAlpha32},    {1, 4, DropAlphaSwap32}, {1, 9, AlphaOf32},
      {2, 1, SwapRB32},       {2, 4, DropAlpha32},    {2, 3, DropAlphaSwap32}, {2, 9, AlphaOf32},
      {3, 2, ExpandSwap24},   {3, 1, Expand24},       {3, 9, GreyOf24},        {3, 4, SwapRB24},
      {4, 2, Expand24},       {4, 1, ExpandSwap24},   {4, 9, GreyOf24},        {4, 3, SwapRB24},
      {9, 2, WhiteWithAlpha}, {9, 1, WhiteWithAlpha}, {9, 4, GreyFromAlpha},   {9, 3, GreyFromAlpha},
      {100, 2, PaletteToBGRA}, {100, 1, PaletteToRGBA}, {100, 4, PaletteToBGR}, {100, 3, PaletteToRGB},
      {100, 9, PaletteToAlpha}, {21, 1, X1R5G5B5ToRGBA}, {0, 0, nullptr},
  };
  // The same format needs only a byte copy, whatever the table holds.
  if (target == source) return CopyScanline;
  // A linear search up to the null sentinel; the first match wins. A pair not listed gives
  // nullptr, which ScanlineBuffer::Init treats as failure.
  for (const ConverterRow* row = kTable; row->Function; ++row) {
    if (row->Source == source && row->Target == target) return row->Function;
  }
  return nullptr;
}

void ScanlineBuffer::Init(ImageFormat source, uint32_t width, ImageFormat target, void* buffer, uint64_t bufferSize) {
  // Free runs first, so a buffer initialised again gives back memory it owns.
  Free();
  // Rows for a converted buffer are laid out in its format; the caller's scanline function
  // converts them on.
  target &= ~uint32_t(Format_Converted);
  // A target of 0 means no conversion.
  if (target == 0) target = source;
  SourceFormat = source;
  TargetFormat = target;
  Width = width;
  SourceRow = ConvertedRow = nullptr;
  ConvertedBytes = 0;
  Converter = nullptr;
  SourceBytes = GetRowBytes(source, width);
  if (target != source) {
    ConvertedBytes = GetRowBytes(target, width);
    Converter = GetScanlineConverter(target, source);
    // Returning here leaves SourceRow null, which callers can test.
    if (!Converter) return;
  }
  // The source row is rounded up to a multiple of 16 with at least one spare byte: 30 bytes take
  // 32 and 32 take 48. The converted row then starts a multiple of 16 bytes into the block.
  const uint64_t sourceSpace = (SourceBytes + 16) & ~uint64_t(15);
  const uint64_t needed = sourceSpace + ConvertedBytes;
  uint8_t* memory = static_cast<uint8_t*>(buffer);
  // The caller's buffer is used only when it is large enough for both rows; otherwise a block
  // comes from the global heap, and Free returns it.
  if (!memory || bufferSize < needed) {
    AllocInfo info;
    // Comparing against SIZE_MAX matters on 32-bit builds, where a 64-bit size may not fit size_t.
    memory = needed <= SIZE_MAX ? static_cast<uint8_t*>(GlobalHeap->Alloc(size_t(needed), &info)) : nullptr;
    if (!memory) return;
    OwnsMemory = true;
  }
  SourceRow = memory;
  // ConvertedRow is set only when there is a converter and stays null otherwise.
  if (Converter) ConvertedRow = memory + sourceSpace;
}

void ScanlineBuffer::StoreRow(uint8_t* dest, const Palette* palette, ScanlineFunc f, void* arg) {
  // Without a converter, f reads the source row directly, with the palette.
  if (!Converter) {
    f(dest, SourceRow, SourceBytes, palette, arg);
    return;
  }
  // A byte copy after the converter would only move the converted row: convert in place.
  if (f == CopyScanline) {
    Converter(dest, SourceRow, SourceBytes, palette, nullptr);
    return;
  }
  // There are two stages: the converter writes into ConvertedRow, then f reads that row with its
  // own length and no palette. arg goes only to f.
  Converter(ConvertedRow, SourceRow, SourceBytes, palette, nullptr);
  f(dest, ConvertedRow, ConvertedBytes, nullptr, arg);
}

void ScanlineBuffer::Free() {
  // Only owned memory is freed; a caller's buffer is left alone.
  if (OwnsMemory) GlobalHeap->Free(SourceRow);
  OwnsMemory = false;
  SourceRow = ConvertedRow = nullptr;
}

void ImagePlane::ConvertFrom(const ImagePlane& source, ImageFormat format, ScanlineFunc f, const Palette* palette, void* arg) {
  // The row count and row bytes come from the source plane's size and the given format, and both
  // planes use them. Each plane steps by its own pitch.
  const uint32_t rows = GetRowCount(format, source.Height);
  const uint64_t bytes = GetRowBytes(format, source.Width);
  uint8_t* d = Data;
  const uint8_t* s = source.Data;
  // If either plane lacks data, the call returns with nothing converted.
  if (!d || !s) return;
  for (uint32_t y = 0; y < rows; ++y, d += Pitch, s += source.Pitch) f(d, s, bytes, palette, arg);
}

void ImageData::ConvertFrom(const ImageData& source, ScanlineFunc f, void* arg) {
  // Planes are matched by index. The destination planes come from this ImageData, and the source's
  // format and palette serve every plane.
  const uint32_t count = source.GetEntryCount();
  for (uint32_t i = 0; i < count; ++i) {
    ImagePlane s, d;
    source.GetPlane(i, &s);
    GetPlane(i, &d);
    d.ConvertFrom(s, source.Format, f, source.Pal, arg);
  }
}

namespace {

// The filter of one reduction, for pixels of `bpp` bytes. Weights and positions are 10-bit
// fixed point; f weighs pixel k and g pixel k + 1, as the filter was designed.
void DownsampleBytes(ImagePlane* dest, const ImagePlane& src, uint32_t bpp) {
  const uint32_t sw = src.Width, sh = src.Height, dw = dest->Width, dh = dest->Height;
  if (!dw || !dh || !sw || !sh || !src.Data || !dest->Data) return;
  // A step is source pixels per destination pixel in 10-bit fixed point: 3 source pixels to 2
  // gives 3 * 1024 / 2 = 1536, which is 1.5 pixels.
  const uint64_t stepX = uint64_t(sw) * 1024 / dw, stepY = uint64_t(sh) * 1024 / dh;
  // A destination as large as the source would step past its last pixel: stay on it.
  auto clampX = [sw](uint64_t k) { return k < sw ? k : sw - 1; };
  auto clampY = [sh](uint64_t k) { return k < sh ? k : sh - 1; };
  // A single-column source is reduced only vertically; a 1 by 1 source leaves dest untouched.
  if (sw == 1) {
    if (sh == 1) return;
    // Sampling starts a quarter step in, minus one. For a step of 1536, p = 1535 >> 2 = 383, so
    // the first output uses pixel 0 with f = 383 and g = 640. The next p is 1919, which gives
    // pixel 1 with f = 895 and g = 128.
    uint64_t p = (stepY - 1) >> 2;
    for (uint32_t i = 0; i < dh; ++i, p += stepY) {
      const uint64_t k = clampY(p >> 10), k1 = clampY(k + 1);
      const uint32_t f = uint32_t(p & 1023), g = 1023 - f;
      const uint8_t* r0 = src.Data + k * src.Pitch;
      const uint8_t* r1 = src.Data + k1 * src.Pitch;
      uint8_t* d = dest->Data + i * dest->Pitch;
      for (uint32_t b = 0; b < bpp; ++b) d[b] = uint8_t((f * r0[b] + g * r1[b]) >> 10);
    }
    return;
  }
  // A single-row source is reduced only horizontally, with pixels packed bpp bytes apart in row 0.
  if (sh == 1) {
    uint64_t p = (stepX - 1) >> 2;
    for (uint32_t i = 0; i < dw; ++i, p += stepX) {
      const uint64_t k = clampX(p >> 10), k1 = clampX(k + 1);
      const uint32_t f = uint32_t(p & 1023), g = 1023 - f;
      for (uint32_t b = 0; b < bpp; ++b) {
        dest->Data[i * bpp + b] = uint8_t((f * src.Data[k * bpp + b] + g * src.Data[k1 * bpp + b]) >> 10);
      }
    }
    return;
  }
  // The halving test uses 64-bit values so doubling cannot overflow.
  if (uint64_t(sw) == 2 * uint64_t(dw) && uint64_t(sh) == 2 * uint64_t(dh)) {
    // An exact halving: every position falls at 511/1024 past an even pixel, so the weights are
    // the same everywhere (f = 511, g = 512 in both directions).
    for (uint32_t y = 0; y < dh; ++y) {
      // next is row 2y + 1, which always exists because sh = 2 * dh.
      const uint8_t* row = src.Data + uint64_t(2 * y) * src.Pitch;
      const uint8_t* next = row + src.Pitch;
      uint8_t* d = dest->Data + y * dest->Pitch;
      uint32_t x = 0;
#ifdef VISTREL_IMAGE_SSE
      if (bpp == 4) {
        // Two output pixels per step, each channel in a 32-bit lane: with U = 511 C + 512 D of
        // the row and L = 511 A + 512 B of the next, the byte is (512 (L + U) - U) >> 20.
        const __m128i zero = _mm_setzero_si128();
        // The lambda loads 16 bytes, which are four 4-byte pixels, and widens each channel to a
        // 32-bit lane. It returns 511 C + 512 D for pixel pairs (0, 1) and (2, 3), computed as ((C
        // + D) << 9) - C.
        auto pair = [&](const uint8_t* p, __m128i* first, __m128i* second) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
          auto weigh = [&](__m128i px) {
            const __m128i c = _mm_unpacklo_epi16(px, zero), dd = _mm_unpackhi_epi16(px, zero);
            return _mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(c, dd), 9), c);
          };
          *first = weigh(lo);
          *second = weigh(hi);
        };
        for (; x + 2 <= dw; x += 2) {
          __m128i u0, u1, l0, l1;
          pair(row + 8 * x, &u0, &u1);
          pair(next + 8 * x, &l0, &l1);
          const __m128i r0 = _mm_srli_epi32(_mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(l0, u0), 9), u0), 20);
          const __m128i r1 = _mm_srli_epi32(_mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(l1, u1), 9), u1), 20);
          // No value exceeds 255, so both narrowing packs keep it, and the low 8 bytes hold the
          // two output pixels.
          const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r0, r1), zero);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4 * x), bytes);
        }
      }
#endif
      // This loop does the remaining columns, and every column when bpp is not 4 or without SSE.
      for (; x < dw; ++x) {
        for (uint32_t b = 0; b < bpp; ++b) {
          const uint32_t i = 2 * x * bpp + b;
          // uint32_t is enough: the largest sum is 255 * 1023 * 1023, about 2.7e8.
          const uint32_t lower = (512u * next[i + bpp] + 511u * next[i]) * 512u;
          const uint32_t upper = (512u * row[i + bpp] + 511u * row[i]) * 511u;
          d[x * bpp + b] = uint8_t((lower + upper) >> 20);
        }
      }
    }
    return;
  }
  // The general case uses the same start and step as the single-row and single-column cases in
  // both directions. The upper row is weighted by f2 and the next row by g2, so an exact halving
  // would give the fast path's weights.
  uint64_t q = (stepY - 1) >> 2;
  for (uint32_t y = 0; y < dh; ++y, q += stepY) {
    const uint64_t ky = clampY(q >> 10), ky1 = clampY(ky + 1);
    const uint32_t f2 = uint32_t(q & 1023), g2 = 1023 - f2;
    const uint8_t* row = src.Data + ky * src.Pitch;
    const uint8_t* next = src.Data + ky1 * src.Pitch;
    uint8_t* d = dest->Data + y * dest->Pitch;
    uint64_t p = (stepX - 1) >> 2;
    for (uint32_t x = 0; x < dw; ++x, p += stepX) {
      const uint64_t k = clampX(p >> 10), k1 = clampX(k + 1);
      const uint32_t f = uint32_t(p & 1023), g = 1023 - f;
      const uint8_t* C = row + k * bpp;
      const uint8_t* D = row + k1 * bpp;
      const uint8_t* A = next + k * bpp;
      const uint8_t* B = next + k1 * bpp;
      for (uint32_t b = 0; b < bpp; ++b) {
        // The horizontal sums are widened to 64 bits before the vertical weight is applied.
        const uint64_t lower = uint64_t(g * B[b] + f * A[b]) * g2;
        const uint64_t upper = uint64_t(g * D[b] + f * C[b]) * f2;
        d[x * bpp + b] = uint8_t((lower + upper) >> 20);
      }
    }
  }
}

}  // namespace

void ImagePlane::Downsample(const ImagePlane& source, ImageFormat format) {
  // Only 4-byte and 1-byte formats are reduced; any other format leaves the destination as it was.
  switch (FormatCode(format)) {
    case Format_R8G8B8A8:
    case Format_B8G8R8A8:
      DownsampleBytes(this, source, 4);
      break;
    case Format_A8:
    case Format_Y8U2V2:
    case Format_Y8U2V2A8:
      DownsampleBytes(this, source, 1);
      break;
    default:
      break;
  }
}

// Any format not listed gives 0.
uint32_t GetResamplePixelKind(ImageFormat format) {
  switch (format) {
    case Format_R8G8B8A8:
    case Format_B8G8R8A8:
      return 2;
    case Format_R8G8B8:
    case Format_B8G8R8:
      return 1;
    case Format_A8:
      return 4;
    default:
      return 0;
  }
}

// Only plane 0 is used. This must run for a row before WritePixel or ReadPixel, since both index
// from cursor->Row.
void PixelAccess::SetRow(PixelCursor* cursor, uint32_t y) {
  const ImagePlane& plane = cursor->Data->Planes[0];
  cursor->Row = plane.Data + uint64_t(y) * plane.Pitch;
}

void PixelAccess::WritePixel(PixelCursor* cursor, uint32_t x, uint32_t c) {
  const ImageFormat format = cursor->Data->Format & ~uint32_t(Format_Converted);
  // In c, alpha is the top byte, followed by r, g and b down to the lowest, the same layout
  // ReadPixel returns.
  const uint8_t a = uint8_t(c >> 24), r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  uint8_t* s = cursor->Row;
  switch (format) {
    case Format_R8G8B8A8:
      s += 4 * uint64_t(x), s[0] = r, s[1] = g, s[2] = b, s[3] = a;
      break;
    case Format_B8G8R8A8:
      s += 4 * uint64_t(x), s[0] = b, s[1] = g, s[2] = r, s[3] = a;
      break;
    case Format_R8G8B8:
      s += 3 * uint64_t(x), s[0] = r, s[1] = g, s[2] = b;
      break;
    case Format_B8G8R8:
      s += 3 * uint64_t(x), s[0] = b, s[1] = g, s[2] = r;
      break;
    case Format_A8:
      // A8 keeps only the alpha; the colour bytes are dropped.
      s[x] = a;
      break;
    case Format_A8R8G8B8_Stored:
      s += 4 * uint64_t(x), s[0] = a, s[1] = r, s[2] = g, s[3] = b;
      break;
    // For formats not listed, nothing is written.
    default:
      break;
  }
}

uint32_t* PixelAccess::ReadPixel(uint32_t* out, PixelCursor* cursor, uint32_t x) {
  const ImageFormat format = cursor->Data->Format & ~uint32_t(Format_Converted);
  const uint8_t* s = cursor->Row;
  auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
  switch (format) {
    case Format_R8G8B8A8:
      s += 4 * uint64_t(x), *out = argb(s[3], s[0], s[1], s[2]);
      break;
    case Format_B8G8R8A8:
      s += 4 * uint64_t(x), *out = argb(s[3], s[2], s[1], s[0]);
      break;
    case Format_R8G8B8:
      // Three-byte formats read back with alpha 255, and A8 reads as white with its alpha.
      s += 3 * uint64_t(x), *out = argb(255, s[0], s[1], s[2]);
      break;
    case Format_B8G8R8:
      s += 3 * uint64_t(x), *out = argb(255, s[2], s[1], s[0]);
      break;
    case Format_A8:
      *out = argb(s[x], 255, 255, 255);
      break;
    case Format_A8R8G8B8_Stored:
      s += 4 * uint64_t(x), *out = argb(s[0], s[1], s[2], s[3]);
      break;
    // For formats not listed, *out is left as it was.
    default:
      break;
  }
  return out;
}

PixelAccess* PixelAccess::GetDefault() {
  // One shared instance is created on the first call, and C++ makes that initialisation
  // thread-safe.
  static PixelAccess shared;
  return &shared;
}

}  // namespace Calyxa::Render
