#pragma once
// How every image, texture, converter and reader of the kit describes pixels: a 32-bit format
// value (code in bits 0-11, flag bits above), its size arithmetic, and ImageData, the list of
// pixel planes of all mip levels with an optional palette. ImageData owns no pixels, only its
// plane list when that does not fit inline.
//
// Sizes come from files and movies: every byte count is 64-bit, and products that would pass
// 2^64 saturate instead of wrapping, so a caller's budget check sees them as too large.

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Render {

using ImageFormat = uint32_t;

class Palette;

// A row function: (destination row, source row, source byte count, source palette or null,
// caller's argument). The converters of image_convert.h are such functions.
using ScanlineFunc = void (*)(uint8_t* dest, const uint8_t* src, uint64_t bytes, const Palette* palette, void* arg);

enum ImageFormatCode : uint32_t {
  Format_None = 0,
  Format_R8G8B8A8 = 1,
  Format_B8G8R8A8 = 2,
  Format_R8G8B8 = 3,
  Format_B8G8R8 = 4,
  Format_A8 = 9,
  Format_X1R5G5B5 = 21,
  Format_BC1 = 50,
  Format_BC2 = 51,
  Format_BC3 = 52,
  Format_BC7 = 53,
  Format_Packed4 = 54,
  Format_Packed4A = 55,
  Format_Packed2 = 56,
  Format_Packed2A = 57,
  Format_Packed4B = 58,
  Format_Packed4C = 60,
  Format_Packed8C = 61,
  Format_Packed4CA = 62,
  Format_Block8 = 63,
  Format_Block16A = 64,
  Format_Block16B = 65,
  Format_Packed4B_AlphaPlane = 66,
  Format_P8 = 100,
  Format_Y8U2V2 = 200,
  Format_Y8U2V2A8 = 201,

  Format_CodeMask = 0xFFF,
  // Data in a texture's own layout, made by the texture update.
  Format_Converted = 0x100000,
  // Code 1 stored A, R, G, B: the one storage variant pixel access knows.
  Format_A8R8G8B8_Stored = 0x3001,
};

struct ImageSize {
  uint32_t Width = 0;
  uint32_t Height = 0;
  bool operator==(const ImageSize& o) const { return Width == o.Width && Height == o.Height; }
};

inline uint32_t FormatCode(ImageFormat format) { return format & Format_CodeMask; }
// Codes 50-53 and 63-65, whose rows are rows of 4x4 blocks.
bool IsBlockFormat(ImageFormat format);
// The codes the HAL draws as carrying no alpha.
bool IsOpaqueFormat(ImageFormat format);
// A bit from 0x1000 up other than Format_Converted: planes are copied whole, never converted.
bool IsStorageVariant(ImageFormat format);

uint32_t GetBitsPerPixel(ImageFormat format);
uint64_t GetPitch(ImageFormat format, uint32_t width);
uint32_t GetRowCount(ImageFormat format, uint32_t height);
// The bytes of one row (block row) that a row function is handed: width x bits / 8, but the
// whole block row for the block formats, whose widths need not be multiples of 4.
uint64_t GetRowBytes(ImageFormat format, uint32_t width);
uint32_t GetPlaneCount(ImageFormat format);
ImageSize GetPlaneSize(ImageFormat format, const ImageSize& size, uint32_t plane);
uint64_t GetLevelSize(ImageFormat format, const ImageSize& size);
uint64_t GetMipChainSize(ImageFormat format, const ImageSize& size, uint32_t levels);
// 1 + floor(log2(min(width, height))), leaving the smallest level's size in `size`.
uint32_t GetMipLevelCount(ImageSize* size);

// One plane of one mip level, or of level 0 followed by the smaller levels.
struct ImagePlane {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint64_t Pitch = 0;
  uint64_t DataSize = 0;  // from Data to the end of the entry's storage
  uint8_t* Data = nullptr;

  // The descriptor of mip level `level` of an entry that starts at level 0.
  void GetMipLevel(ImageFormat format, uint32_t level, ImagePlane* out) const;
  // Row walk of source (of `format`) into this plane.
  void ConvertFrom(const ImagePlane& source, ImageFormat format, ScanlineFunc f, const Palette* palette, void* arg);
  // 2:1 mip reduction of source into this plane (codes 1, 2, 9, 200, 201; others are left
  // alone).
  void Downsample(const ImagePlane& source, ImageFormat format);
};

// Colours 0xAARRGGBB, shared by counting between the data of several images.
class Palette {
 public:
  // Zeroed colours, count 1; null when the heap (the global heap when none) fails.
  static Palette* Create(uint16_t colorCount, bool hasAlpha, MemoryHeap* heap = nullptr);
  void AddRef();
  void Release();
  int32_t GetRefCount() const { return refCount_; }

  uint16_t ColorCount = 0;
  uint8_t HasAlpha = 0;
  uint32_t* Colors() { return reinterpret_cast<uint32_t*>(this + 1); }
  const uint32_t* Colors() const { return reinterpret_cast<const uint32_t*>(this + 1); }
  // Colour `index`, or 0 (transparent black) past the palette's end: an index in a file may
  // point beyond the colour map it came with.
  uint32_t GetColor(uint32_t index) const { return index < ColorCount ? Colors()[index] : 0; }

 private:
  Palette() = default;
  int32_t refCount_ = 1;
};

class ImageData {
 public:
  enum Flags : uint8_t {
    Flag_PerLevelPlanes = 0x1,
    Flag_PlanesOnHeap = 0x2,
    Flag_AllocFromOwnerHeap = 0x4,
    Flag_Mapped = 0x10,
  };

  ImageData() = default;
  ImageData(const ImageData& other) { *this = other; }
  // A deep copy of an owned entry array; the pixels and the palette are shared.
  ImageData& operator=(const ImageData& other);
  ~ImageData() { Clear(); }

  void Clear();
  // Room for GetPlaneCount(format) entries, times levels when per level; the entries are left
  // for the caller. False, with one inline entry and format and levels unchanged, on failure.
  bool Allocate(ImageFormat format, uint32_t levels, bool perLevel);
  // Describes an entry array that the caller owns.
  void Initialize(ImageFormat format, uint32_t levels, ImagePlane* planes, uint32_t count, bool perLevel);
  // Levels firstLevel .. firstLevel + levelCount - 1 of source (0: to the last level).
  bool InitializeView(const ImageData& source, uint32_t firstLevel, uint32_t levelCount);
  // Entry `index`; past the entries, level index / PlaneCount of entry index % PlaneCount.
  void GetPlane(uint32_t index, ImagePlane* out) const;
  void GetPlane(uint32_t level, uint32_t plane, ImagePlane* out) const;
  uint32_t GetEntryCount() const { return PlaneCount; }
  bool HasPerLevelPlanes() const { return (Flags & Flag_PerLevelPlanes) != 0; }
  // Frees a heap entry array; Planes then points at the inline entry, which is returned.
  ImagePlane* FreePlanes();
  // Row walk of every entry of source into the same entries of this data.
  void ConvertFrom(const ImageData& source, ScanlineFunc f, void* arg);
  // Takes a count of the palette (which may be null) and drops the old one.
  void SetPalette(Palette* palette);

  ImageFormat Format = 0;
  uint32_t Use = 0;
  uint8_t Flags = 0;
  uint8_t Levels = 0;
  uint16_t PlaneCount = 1;
  ImagePlane* Planes = &InlinePlane;
  Palette* Pal = nullptr;
  ImagePlane InlinePlane;

 private:
  // `count` zeroed entries (on the heap beyond one); false, with one inline entry, on failure.
  bool AllocateEntries(uint32_t count);
};

}  // namespace Calyxa::Render
