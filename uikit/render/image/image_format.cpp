/*
 * Works out the byte layout of the kit's pixel formats and keeps the plane list of ImageData. The
 * format functions drop the flag bits with FormatCode and switch on the code. Block formats count
 * 4x4 blocks, and level and chain sizes saturate at UINT64_MAX instead of wrapping.
 * ImagePlane::GetMipLevel steps past the smaller levels packed after level 0 in one entry, and
 * GetPlane and InitializeView use it when entries are not kept per level. Entries sit inline, in a
 * heap array marked by Flag_PlanesOnHeap (the only case FreePlanes frees), or in an array the
 * caller owns.
 */
#include "uikit/render/image/image_format.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/memory_heap.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

// An overflow yields UINT64_MAX, and AddSat keeps it there, so a budget check sees too large
// rather than a small wrapped size.
uint64_t MulSat(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t AddSat(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint32_t HalfAtLeastOne(uint32_t v) { return v > 1 ? v >> 1 : 1; }

// Bytes per 4x4 block of a block format.
uint32_t BlockBytes(uint32_t code) { return code == Format_BC1 || code == Format_Block8 ? 8 : 16; }

}  // namespace

bool IsBlockFormat(ImageFormat format) {
  const uint32_t code = FormatCode(format);
  return (code >= Format_BC1 && code <= Format_BC7) || (code >= Format_Block8 && code <= Format_Block16B);
}

bool IsOpaqueFormat(ImageFormat format) {
  switch (FormatCode(format)) {
    case Format_R8G8B8:
    case Format_B8G8R8:
    case Format_Packed4:
    case Format_Packed2:
    case Format_Block8:
    case Format_Y8U2V2:
      return true;
    default:
      return false;
  }
}

bool IsStorageVariant(ImageFormat format) { return (format & ~uint32_t(Format_CodeMask | Format_Converted)) != 0; }

uint32_t GetBitsPerPixel(ImageFormat format) {
  switch (FormatCode(format)) {
    case Format_R8G8B8A8:
    case Format_B8G8R8A8:
    case Format_BC2:
    case Format_BC3:
    case Format_BC7:
    case Format_Block16A:
    case Format_Block16B:
      return 32;
    case Format_R8G8B8:
    case Format_B8G8R8:
      return 24;
    case Format_X1R5G5B5:
    case Format_BC1:
    case Format_Block8:
      return 16;
    case Format_A8:
    case Format_P8:
    case Format_Y8U2V2:
    case Format_Y8U2V2A8:
      return 8;
    case Format_Packed4:
    case Format_Packed4A:
    case Format_Packed4B:
    case Format_Packed4B_AlphaPlane:
      return 4;
    case Format_Packed2:
    case Format_Packed2A:
      return 2;
    default:
      return 0;
  }
}

// Row stride, or block-row stride for block formats. 24-bit rows round up to 4 bytes (width 5: 15
// becomes 16), and 4- and 2-bit rows truncate (Packed4 width 5: 2). Block rows take whole blocks
// (BC3 width 5: 2 x 16 = 32), and unknown codes give 0.
uint64_t GetPitch(ImageFormat format, uint32_t width) {
  const uint32_t code = FormatCode(format);
  const uint64_t w = width;
  switch (code) {
    case Format_R8G8B8A8:
    case Format_B8G8R8A8:
      return 4 * w;
    case Format_R8G8B8:
    case Format_B8G8R8:
      return (3 * w + 3) & ~uint64_t(3);
    case Format_A8:
    case Format_P8:
    case Format_Y8U2V2:
    case Format_Y8U2V2A8:
    case Format_Packed8C:
      return w;
    case Format_X1R5G5B5:
      return 2 * w;
    case Format_Packed4:
    case Format_Packed4A:
    case Format_Packed4B:
    case Format_Packed4C:
    case Format_Packed4CA:
    case Format_Packed4B_AlphaPlane:
      return w / 2;
    case Format_Packed2:
    case Format_Packed2A:
      return w / 4;
    default:
      return IsBlockFormat(code) ? BlockBytes(code) * ((w + 3) / 4) : 0;
  }
}

uint32_t GetRowCount(ImageFormat format, uint32_t height) {
  return IsBlockFormat(format) ? uint32_t((uint64_t(height) + 3) / 4) : height;
}

// Unlike GetPitch this leaves out the padding of 24-bit rows: R8G8B8 at width 5 gives 15, not 16.
uint64_t GetRowBytes(ImageFormat format, uint32_t width) {
  return IsBlockFormat(format) ? GetPitch(format, width) : uint64_t(width) * GetBitsPerPixel(format) / 8;
}

uint32_t GetPlaneCount(ImageFormat format) {
  switch (FormatCode(format)) {
    case Format_None:
      return 0;
    case Format_Packed4B_AlphaPlane:
      return 2;
    case Format_Y8U2V2:
      return 3;
    case Format_Y8U2V2A8:
      return 4;
    default:
      return 1;
  }
}

ImageSize GetPlaneSize(ImageFormat format, const ImageSize& size, uint32_t plane) {
  const uint32_t code = FormatCode(format);
  // Only the two chroma planes are halved, truncating, so 7 x 3 gives 3 x 1 and a side of 1 gives
  // 0.
  if ((code == Format_Y8U2V2 || code == Format_Y8U2V2A8) && (plane == 1 || plane == 2)) {
    return {size.Width >> 1, size.Height >> 1};
  }
  return size;
}

uint64_t GetLevelSize(ImageFormat format, const ImageSize& size) {
  const uint32_t code = FormatCode(format);
  if (IsBlockFormat(code)) {
    // A zero side still counts one block, so BC1 at 0 x 0 is 8 bytes; BC3 at 6 x 6 is 2 x 2 blocks
    // x 16 = 64.
    const uint64_t bw = (uint64_t(size.Width) + 3) / 4, bh = (uint64_t(size.Height) + 3) / 4;
    return MulSat(MulSat(bh ? bh : 1, bw ? bw : 1), BlockBytes(code));
  }
  return MulSat(GetPitch(code, size.Width), size.Height);
}

uint64_t GetMipChainSize(ImageFormat format, const ImageSize& size, uint32_t levels) {
  ImageSize s = size;
  uint64_t total = 0;
  for (uint32_t i = 0; i < levels; ++i) {
    total = AddSat(total, GetLevelSize(format, s));
    s = {HalfAtLeastOne(s.Width), HalfAtLeastOne(s.Height)};
  }
  return total;
}

// Halves until either side reaches 1, writing each step back into size. For example, 256 x 64 goes
// through 128 x 32 down to 4 x 1, giving 7 levels. A height of 1 ends the loop before its first
// step.
uint32_t GetMipLevelCount(ImageSize* size) {
  uint32_t count = 1;
  if (size->Width <= 1) return count;
  while (size->Width > 1 && size->Height > 1) {
    *size = {HalfAtLeastOne(size->Width), HalfAtLeastOne(size->Height)};
    ++count;
  }
  return count;
}

// Adds the size of each level before the wanted one and describes what is left of the entry from
// there. For RGBA 4 x 4 with 84 bytes, level 2 is at 64 + 16 = 80: 1 x 1, pitch 4, 4 bytes.
void ImagePlane::GetMipLevel(ImageFormat format, uint32_t level, ImagePlane* out) const {
  if (level == 0) {
    *out = *this;
    return;
  }
  uint32_t w = Width, h = Height;
  uint8_t* data = Data;
  uint64_t sum = 0;
  const bool block = IsBlockFormat(format);
  for (uint32_t i = 0; i < level; ++i) {
    // Block levels use GetLevelSize because GetPitch counts block rows while h counts pixel rows.
    // For 8 x 8 BC1 the steps are 32, then 8.
    const uint64_t bytes = block ? GetLevelSize(format, {w, h}) : MulSat(GetPitch(format, w), h);
    // Never step past the entry's storage: a level that is not there comes out empty.
    sum = AddSat(sum, bytes);
    // Once the sum passes DataSize the pointer is null for every deeper level; a sum equal to
    // DataSize still points at the end, with size 0.
    data = sum <= DataSize && data ? Data + sum : nullptr;
    w = HalfAtLeastOne(w);
    h = HalfAtLeastOne(h);
  }
  out->Width = w;
  out->Height = h;
  out->Pitch = GetPitch(format, w);
  out->DataSize = sum <= DataSize ? DataSize - sum : 0;
  out->Data = data;
}

Palette* Palette::Create(uint16_t colorCount, bool hasAlpha, MemoryHeap* heap) {
  if (!heap) heap = GlobalHeap;
  AllocInfo info;
  void* block = heap->Alloc(sizeof(Palette) + sizeof(uint32_t) * colorCount, &info);
  if (!block) return nullptr;
  Palette* palette = new (block) Palette;
  palette->ColorCount = colorCount;
  palette->HasAlpha = hasAlpha ? 1 : 0;
  std::memset(palette->Colors(), 0, sizeof(uint32_t) * colorCount);
  return palette;
}

void Palette::AddRef() { AtomicExchangeAdd(&refCount_, 1); }

void Palette::Release() {
  if (AtomicExchangeAdd(&refCount_, -1) == 1) GlobalHeap->Free(this);
}

ImageData& ImageData::operator=(const ImageData& other) {
  if (this == &other) return *this;
  FreePlanes();
  Format = other.Format;
  Use = other.Use;
  Flags = other.Flags;
  Levels = other.Levels;
  PlaneCount = other.PlaneCount;
  SetPalette(other.Pal);
  InlinePlane = other.InlinePlane;
  if (other.Flags & Flag_PlanesOnHeap) {
    // The copied flag describes the other's array. Clearing it leaves only what AllocateEntries
    // sets, and the copied Flag_AllocFromOwnerHeap picks the heap.
    Flags &= uint8_t(~Flag_PlanesOnHeap);
    if (AllocateEntries(other.PlaneCount)) {
      std::memcpy(Planes, other.Planes, sizeof(ImagePlane) * other.PlaneCount);
    } else {
      // No room for the entries: describe nothing rather than a part.
      InlinePlane = ImagePlane();
    }
  } else if (other.Planes != &other.InlinePlane) {
    // A view over entries that someone else owns stays a view.
    Planes = other.Planes;
  }
  // When the other uses its inline entry, Planes stays on this data's own InlinePlane, set by
  // FreePlanes, never on the other's.
  return *this;
}

// AddRef comes before Release, so setting the palette this data already holds cannot free it.
void ImageData::SetPalette(Palette* palette) {
  if (palette) palette->AddRef();
  if (Pal) Pal->Release();
  Pal = palette;
}

ImagePlane* ImageData::FreePlanes() {
  if ((Flags & Flag_PlanesOnHeap) && Planes != &InlinePlane) GlobalHeap->Free(Planes);
  Flags &= uint8_t(~Flag_PlanesOnHeap);
  Planes = &InlinePlane;
  return Planes;
}

void ImageData::Clear() {
  FreePlanes();
  Flags &= uint8_t(~(Flag_PlanesOnHeap | Flag_AllocFromOwnerHeap));
  Format = 0;
  Use = 0;
  Levels = 0;
  PlaneCount = 1;
  SetPalette(nullptr);
  InlinePlane = ImagePlane();
}

// Any heap array is freed first. One entry or none uses InlinePlane, which is not reset here; more
// are built empty in a new block.
bool ImageData::AllocateEntries(uint32_t count) {
  FreePlanes();
  if (count > 1) {
    AllocInfo info;
    const size_t bytes = sizeof(ImagePlane) * count;
    void* block = (Flags & Flag_AllocFromOwnerHeap) ? GlobalHeap->AllocInHeapOf(this, bytes, &info) : GlobalHeap->Alloc(bytes, &info);
    if (!block) {
      PlaneCount = 1;
      return false;
    }
    Planes = static_cast<ImagePlane*>(block);
    for (uint32_t i = 0; i < count; ++i) new (&Planes[i]) ImagePlane;
    Flags |= Flag_PlanesOnHeap;
  }
  PlaneCount = uint16_t(count ? count : 1);
  return true;
}

bool ImageData::Allocate(ImageFormat format, uint32_t levels, bool perLevel) {
  // Per level the count is planes x levels. The limits match PlaneCount (16 bits) and Levels (8
  // bits), so 300 levels is refused before any allocation and leaves Format and Levels as they
  // were.
  const uint64_t count = uint64_t(GetPlaneCount(format)) * (perLevel ? levels : 1);
  if (count > 0xFFFF || levels > 0xFF || !AllocateEntries(uint32_t(count))) {
    FreePlanes();
    PlaneCount = 1;
    return false;
  }
  Format = format;
  Levels = uint8_t(levels);
  if (perLevel) Flags |= Flag_PerLevelPlanes;
  return true;
}

// The caller's array is used in place without Flag_PlanesOnHeap, so FreePlanes never frees it. A
// null array leaves the empty inline entry.
void ImageData::Initialize(ImageFormat format, uint32_t levels, ImagePlane* planes, uint32_t count, bool perLevel) {
  Clear();
  Format = format;
  Levels = uint8_t(levels);
  PlaneCount = uint16_t(count);
  if (planes) {
    Planes = planes;
    if (count == 1) InlinePlane = *planes;
  }
  if (perLevel) Flags |= Flag_PerLevelPlanes;
}

bool ImageData::InitializeView(const ImageData& source, uint32_t firstLevel, uint32_t levelCount) {
  if (firstLevel > 0 && firstLevel >= source.Levels) return false;
  // A zero or too large count takes the rest: 4 levels from level 2 gives 2.
  if (levelCount == 0 || firstLevel + levelCount > source.Levels) levelCount = source.Levels - firstLevel;
  const uint32_t perFormat = GetPlaneCount(source.Format);
  const bool perLevel = source.HasPerLevelPlanes();
  if (firstLevel == 0 || perLevel) {
    const uint32_t start = perLevel ? firstLevel * perFormat : 0;
    const uint32_t count = perFormat * (perLevel ? levelCount : 1);
    if (start + count > source.PlaneCount) return false;
    // Keep the source's palette and use with the view: the pixels they describe are the same.
    Palette* palette = source.Pal;
    // The count is taken before Initialize, whose Clear releases the old palette, which may be
    // this same one. That count then passes to Pal, and Use is set after because Clear zeroes it.
    if (palette) palette->AddRef();
    Initialize(source.Format, levelCount, source.Planes + start, count, perLevel);
    Pal = palette;
    Use = source.Use;
    return true;
  }
  // Here each level 0 entry holds every level, so the view gets its own entries starting at
  // firstLevel. For RGBA 8 x 8 from level 2, that is pixels + 320 with 20 bytes left.
  Palette* palette = source.Pal;
  if (palette) palette->AddRef();
  Clear();
  Pal = palette;
  if (!Allocate(source.Format, levelCount, false)) return false;
  Use = source.Use;
  for (uint32_t p = 0; p < PlaneCount && p < source.PlaneCount; ++p) {
    source.Planes[p].GetMipLevel(source.Format, firstLevel, &Planes[p]);
  }
  return true;
}

// Past the entries the index wraps: with 3 entries, index 5 is level 1 of entry 2.
void ImageData::GetPlane(uint32_t index, ImagePlane* out) const {
  if (index < PlaneCount) {
    *out = Planes[index];
    return;
  }
  Planes[index % PlaneCount].GetMipLevel(Format, index / PlaneCount, out);
}

void ImageData::GetPlane(uint32_t level, uint32_t plane, ImagePlane* out) const {
  // For per-level arrays this is the entry index itself. Otherwise it lands past the entries:
  // format 66, level 2 plane 1 gives 5, which is level 2 of entry 1.
  GetPlane(level * GetPlaneCount(Format) + plane, out);
}

}  // namespace Calyxa::Render
