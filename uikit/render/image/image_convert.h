#pragma once
// Pixels move between formats one row at a time: the table of row converters, the row buffer
// that readers decode into, converting walks over planes and image data, the 2:1 mip reduction,
// and single-pixel access in 0xAARRGGBB colours.

#include "uikit/render/image/image_format.h"

#include <cstdint>

namespace Calyxa::Render {

// Copies the byte count.
void CopyScanline(uint8_t* dest, const uint8_t* src, uint64_t bytes, const Palette* palette, void* arg);
// 4-byte pixels to 3-byte ones in the same order, counting (n - 1) / 3 + 1 pixels: the texture
// rows that come back into codes 3 and 4.
void DropAlpha32By3(uint8_t* dest, const uint8_t* src, uint64_t bytes, const Palette* palette, void* arg);

// CopyScanline for equal formats, else the converter from source to target (flag bits count),
// or null.
ScanlineFunc GetScanlineConverter(ImageFormat target, ImageFormat source);

// The converters of the table, by name.
namespace Scanline {
void SwapRB32(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void DropAlpha32(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void DropAlphaSwap32(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void AlphaOf32(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void ExpandSwap24(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void Expand24(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void GreyOf24(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void SwapRB24(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void WhiteWithAlpha(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void GreyFromAlpha(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void PaletteToBGRA(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void PaletteToRGBA(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void PaletteToBGR(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void PaletteToRGB(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void PaletteToAlpha(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
void X1R5G5B5ToRGBA(uint8_t*, const uint8_t*, uint64_t, const Palette*, void*);
}  // namespace Scanline

// A reader's one-row staging area, in the caller's buffer when it is large enough.
class ScanlineBuffer {
 public:
  ScanlineBuffer() = default;
  ScanlineBuffer(const ScanlineBuffer&) = delete;
  ScanlineBuffer& operator=(const ScanlineBuffer&) = delete;
  ~ScanlineBuffer() { Free(); }

  // A target of 0 means the source. Without SourceRow afterwards (no converter, no memory) the
  // buffer cannot be used.
  void Init(ImageFormat source, uint32_t width, ImageFormat target, void* buffer, uint64_t bufferSize);
  // Converts SourceRow when needed and hands the row to f.
  void StoreRow(uint8_t* dest, const Palette* palette, ScanlineFunc f, void* arg);
  void Free();

  ImageFormat SourceFormat = 0;
  ImageFormat TargetFormat = 0;
  uint32_t Width = 0;
  uint8_t* SourceRow = nullptr;
  uint8_t* ConvertedRow = nullptr;
  uint64_t SourceBytes = 0;
  uint64_t ConvertedBytes = 0;
  ScanlineFunc Converter = nullptr;
  bool OwnsMemory = false;
};

// The resampler's pixel kind: 2 for codes 1 and 2, 1 for 3 and 4, 4 for 9, else 0.
uint32_t GetResamplePixelKind(ImageFormat format);

class PixelAccess;

struct PixelCursor {
  PixelAccess* Access = nullptr;
  uint8_t* Row = nullptr;
  const ImageData* Data = nullptr;
};

// Single pixels of mapped image data. One shared object serves the whole program.
class PixelAccess {
 public:
  virtual ~PixelAccess() = default;
  virtual void Begin(PixelCursor* cursor) { (void)cursor; }
  virtual void SetRow(PixelCursor* cursor, uint32_t y);
  virtual void WritePixel(PixelCursor* cursor, uint32_t x, uint32_t color);
  virtual void WritePixelFrom(PixelCursor* cursor, uint32_t x, const uint32_t* color) { WritePixel(cursor, x, *color); }
  virtual uint32_t* ReadPixel(uint32_t* out, PixelCursor* cursor, uint32_t x);

  static PixelAccess* GetDefault();
};

}  // namespace Calyxa::Render
