/*
 * Parses a DDS file held in memory into a texture layout and builds a GPU texture from it.
 * ReadDdsLayout checks the 128-byte header, and the 148-byte extended one when the FourCC asks for
 * it. It then picks a format, dimension and array size, and walks every array item and mip level
 * to record each kept level's offset and pitches. CreateDdsTextureFromMemory passes that layout to
 * DdsCreate, which expands the two packed 4:2:2 formats to RGBA and hands every other format to
 * the device as stored. If creation fails with no size limit and more than one level, the layout
 * is read again under a smaller limit and creation is tried once more.
 */
#include "viewer/dds_texture_loader.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "viewer/dxgi_formats.h"
#include "viewer/texture_result_codes.h"

namespace {

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdsHeaderBytes = 128;   // magic and header
constexpr uint32_t kDdsExtendedBytes = 148;
constexpr uint32_t kDdsFourCcFlag = 0x4;
constexpr uint32_t kDdsRgbFlag = 0x40;
constexpr uint32_t kDdsLuminanceFlag = 0x20000;
constexpr uint32_t kDdsAlphaFlag = 0x2;
constexpr uint32_t kDdsHeightFlag = 0x2;
constexpr uint32_t kDdsVolumeFlag = 0x800000;
constexpr uint32_t kDdsCubeMapCaps = 0x200;
constexpr uint32_t kDdsAllFacesCaps = 0xFE00;
constexpr uint32_t kDdsMiscTextureCube = 0x4;

// Assembles a little-endian value byte by byte, so host byte order and alignment do not matter;
// the caller must already know that offset+4 lies within the data.
uint32_t DdsRead32(const uint8_t* data, uint32_t offset) {
  return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
         uint32_t(data[offset + 3]) << 24;
}

// Packs characters in the same byte order DdsRead32 uses, so a FourCC read from the file compares
// equal to a constant built here.
constexpr uint32_t DdsFourCc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The header's pixel-format block as read from offsets 80 to 104: flags, FourCC, bit count and the
// four channel masks.
struct DdsPixelFormat {
  uint32_t flags, fourCc, bits, r, g, b, a;
  // All four masks must match exactly; a mask with extra bits matches no case.
  bool Masks(uint32_t rr, uint32_t gg, uint32_t bb, uint32_t aa) const { return r == rr && g == gg && b == bb && a == aa; }
};

// The RGB, luminance, alpha and FourCC flags are tried in that order and the first one set
// decides, so an RGB format with unmatched masks returns unknown without its FourCC being
// consulted.
uint32_t DdsLegacyFormat(const DdsPixelFormat& pf) {
  if (pf.flags & kDdsRgbFlag) {
    if (pf.bits == 32) {
      if (pf.Masks(0xFF, 0xFF00, 0xFF0000, 0xFF000000)) return kDxgiR8G8B8A8Unorm;
      if (pf.Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return kDxgiB8G8R8A8Unorm;
      if (pf.Masks(0xFF0000, 0xFF00, 0xFF, 0)) return kDxgiB8G8R8X8Unorm;
      if (pf.Masks(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)) return kDxgiR10G10B10A2Unorm;
      if (pf.Masks(0xFFFF, 0xFFFF0000, 0, 0)) return kDxgiR16G16Unorm;
      if (pf.Masks(0xFFFFFFFF, 0, 0, 0)) return kDxgiR32Float;
    } else if (pf.bits == 16) {
      if (pf.Masks(0x7C00, 0x3E0, 0x1F, 0x8000)) return kDxgiB5G5R5A1Unorm;
      if (pf.Masks(0xF800, 0x7E0, 0x1F, 0)) return kDxgiB5G6R5Unorm;
    }
    return kDxgiUnknown;
  }
  if (pf.flags & kDdsLuminanceFlag) {
    if (pf.bits == 8 && pf.Masks(0xFF, 0, 0, 0)) return kDxgiR8Unorm;
    if (pf.bits == 16 && pf.Masks(0xFFFF, 0, 0, 0)) return kDxgiR16Unorm;
    if (pf.bits == 16 && pf.Masks(0xFF, 0, 0, 0xFF00)) return kDxgiR8G8Unorm;
    return kDxgiUnknown;
  }
  // An alpha-only format is accepted only at 8 bits.
  if (pf.flags & kDdsAlphaFlag) return pf.bits == 8 ? kDxgiA8Unorm : kDxgiUnknown;
  if (!(pf.flags & kDdsFourCcFlag)) return kDxgiUnknown;
  switch (pf.fourCc) {
    case DdsFourCc('D', 'X', 'T', '1'): return kDxgiBc1Unorm;
    case DdsFourCc('D', 'X', 'T', '2'):
    case DdsFourCc('D', 'X', 'T', '3'): return kDxgiBc2Unorm;
    case DdsFourCc('D', 'X', 'T', '4'):
    case DdsFourCc('D', 'X', 'T', '5'): return kDxgiBc3Unorm;
    case DdsFourCc('A', 'T', 'I', '1'):
    case DdsFourCc('B', 'C', '4', 'U'): return kDxgiBc4Unorm;
    case DdsFourCc('B', 'C', '4', 'S'): return kDxgiBc4Snorm;
    case DdsFourCc('A', 'T', 'I', '2'):
    case DdsFourCc('B', 'C', '5', 'U'): return kDxgiBc5Unorm;
    case DdsFourCc('B', 'C', '5', 'S'): return kDxgiBc5Snorm;
    case DdsFourCc('R', 'G', 'B', 'G'): return kDxgiR8G8B8G8Unorm;
    case DdsFourCc('G', 'R', 'G', 'B'): return kDxgiG8R8G8B8Unorm;
    // Numeric FourCC values are matched as written; any value not listed gives unknown, which the
    // caller reports as not supported.
    case 36: return kDxgiR16G16B16A16Unorm;
    case 110: return kDxgiR16G16B16A16Snorm;
    case 111: return kDxgiR16Float;
    case 112: return kDxgiR16G16Float;
    case 113: return kDxgiR16G16B16A16Float;
    case 114: return kDxgiR32Float;
    case 115: return kDxgiR32G32Float;
    case 116: return kDxgiR32G32B32A32Float;
    default: return kDxgiUnknown;
  }
}

// The bytes of one row and one slice of a level, in 64 bits.
void DdsSurfaceBytes(uint32_t format, uint64_t width, uint64_t height, uint64_t& row, uint64_t& slice) {
  // Block-compressed formats store 4x4 pixel blocks of 8 or 16 bytes; blockBytes stays 0 for every
  // other format.
  uint32_t blockBytes = 0;
  switch (format) {
    case kDxgiBc1Unorm: case kDxgiBc4Unorm: case kDxgiBc4Snorm: blockBytes = 8; break;
    case kDxgiBc2Unorm: case kDxgiBc3Unorm: case kDxgiBc5Unorm: case kDxgiBc5Snorm: case kDxgiBc7Unorm:
      blockBytes = 16;
      break;
    default: break;
  }
  if (blockBytes) {
    // Sides round up to whole blocks and never drop below one: a 5x3 BC1 level is 2x1 blocks, so
    // row 16 and slice 16 bytes, and a 1x1 level still takes one 8-byte block.
    uint64_t blocksWide = std::max<uint64_t>(1, (width + 3) / 4);
    uint64_t blocksHigh = std::max<uint64_t>(1, (height + 3) / 4);
    row = blocksWide * blockBytes;
    slice = row * blocksHigh;
  } else if (format == kDxgiR8G8B8G8Unorm || format == kDxgiG8R8G8B8Unorm) {
    // Two pixels share four bytes, so an odd width rounds up: width 5 gives a 12-byte row.
    row = ((width + 1) / 2) * 4;
    slice = row * height;
  } else {
    // Bits round up to whole bytes; a 16384-wide level at 128 bits per pixel gives a 262144-byte
    // row.
    row = (width * DxgiBitsPerPixel(format) + 7) / 8;
    slice = row * height;
  }
}

}  // namespace

// On failure the returned code gives the reason and the subresource list is empty.
int32_t ReadDdsLayout(const uint8_t* data, uint64_t size, uint32_t maxSize, DdsTextureLayout* layout) {
  if (!data || !layout) return kTextureInvalidArg;
  *layout = DdsTextureLayout();
  // The file must hold a full header, the magic, a header size field of 124 and a pixel-format
  // size field of 32.
  if (size < kDdsHeaderBytes || DdsRead32(data, 0) != kDdsMagic || DdsRead32(data, 4) != 124 ||
      DdsRead32(data, 76) != 32) {
    return kTextureFail;
  }
  const uint32_t headerFlags = DdsRead32(data, 8);
  DdsPixelFormat pf{DdsRead32(data, 80), DdsRead32(data, 84), DdsRead32(data, 88), DdsRead32(data, 92),
                    DdsRead32(data, 96), DdsRead32(data, 100), DdsRead32(data, 104)};
  // With the extended header, pixel data starts at 148 instead of 128.
  const bool extended = (pf.flags & kDdsFourCcFlag) && pf.fourCc == DdsFourCc('D', 'X', '1', '0');
  if (extended && size < kDdsExtendedBytes) return kTextureFail;
  uint64_t offset = extended ? kDdsExtendedBytes : kDdsHeaderBytes;
  // Header values are unsigned 32-bit; anything above the limits below is refused, so the
  // narrowing after the checks is safe.
  uint64_t width = DdsRead32(data, 16), height = DdsRead32(data, 12), depth = DdsRead32(data, 24);
  uint64_t mipCount = DdsRead32(data, 28);
  // A level count of zero in the header means a single level.
  if (mipCount == 0) mipCount = 1;
  uint64_t arraySize = 1;
  // Dimension 2 is one-dimensional, 3 two-dimensional or cube, and 4 volume; the legacy branch
  // sets the same values so later code handles both headers alike.
  uint32_t format = kDxgiUnknown, dimension = 3;
  bool cube = false;
  bool luminance = false;
  if (extended) {
    format = DdsRead32(data, 128);
    dimension = DdsRead32(data, 132);
    const uint32_t misc = DdsRead32(data, 136);
    arraySize = DdsRead32(data, 140);
    if (arraySize == 0) return kTextureInvalidData;
    if (DxgiBitsPerPixel(format) == 0) return kTextureNotSupported;
    switch (dimension) {
      case 2:
        if ((headerFlags & kDdsHeightFlag) && height != 1) return kTextureInvalidData;
        height = depth = 1;
        break;
      case 3:
        if (misc & kDdsMiscTextureCube) {
          // A cube array counts faces, so 2 cubes become 12 array items.
          arraySize *= 6;
          cube = true;
        }
        depth = 1;
        break;
      case 4:
        if (!(headerFlags & kDdsVolumeFlag)) return kTextureInvalidData;
        if (arraySize > 1) return kTextureNotSupported;
        break;
      default: return kTextureNotSupported;
    }
  } else {
    format = DdsLegacyFormat(pf);
    if (format == kDxgiUnknown) return kTextureNotSupported;
    // Only the single-channel luminance formats are marked for grey display; luminance with alpha
    // maps to R8G8 and is not marked.
    luminance = (pf.flags & kDdsLuminanceFlag) && (format == kDxgiR8Unorm || format == kDxgiR16Unorm);
    const uint32_t caps2 = DdsRead32(data, 112);
    if (headerFlags & kDdsVolumeFlag) {
      dimension = 4;
    } else {
      if (caps2 & kDdsCubeMapCaps) {
        // A legacy cube map must list all six faces.
        if ((caps2 & kDdsAllFacesCaps) != kDdsAllFacesCaps) return kTextureNotSupported;
        arraySize = 6;
        cube = true;
      }
      depth = 1;
      dimension = 3;
    }
  }
  // Fifteen levels are enough for a 16384 side, which halves 14 times down to 1.
  if (mipCount > 15) return kTextureNotSupported;
  switch (dimension) {
    case 2:
      if (arraySize > 2048 || width > 16384) return kTextureNotSupported;
      break;
    case 3:
      if (arraySize > 2048 || width > 16384 || height > 16384) return kTextureNotSupported;
      break;
    default:
      if (width > 2048 || height > 2048 || depth > 2048) return kTextureNotSupported;
      break;
  }
  // A header with a zero side describes no pixels.
  if (width == 0 || height == 0 || depth == 0) return kTextureFail;

  layout->format = format;
  layout->dimension = dimension;
  layout->cube = cube;
  layout->luminance = luminance;
  // The limits above keep arraySize at most 2048 and mipCount at most 15, so both fit in 32 bits.
  layout->arraySize = static_cast<int32_t>(arraySize);
  layout->mipCount = static_cast<int32_t>(mipCount);
  layout->subresources.reserve(static_cast<size_t>(arraySize * mipCount));
  // Items lie one after another, each followed by its full chain of levels, so offset runs through
  // every level of item 0 before item 1 begins.
  for (uint64_t item = 0; item < arraySize; ++item) {
    uint64_t w = width, h = height, d = depth;
    int32_t kept = 0;
    for (uint64_t mip = 0; mip < mipCount; ++mip) {
      uint64_t row = 0, slice = 0;
      DdsSurfaceBytes(format, w, h, row, slice);
      const uint64_t bytes = slice * d;
      // The pixel data must cover every level, kept or skipped.
      if (bytes > size || offset > size - bytes) {
        layout->subresources.clear();
        return kTextureEndOfFile;
      }
      // For example, 4096x4096 with 13 levels and maxSize 1024 skips 4096 and 2048 and keeps 1024
      // down to 1, so 11 levels.
      if (mipCount <= 1 || maxSize == 0 || (w <= maxSize && h <= maxSize && d <= maxSize)) {
        // The first kept level of the first item sets the texture's size, so skipped levels shrink
        // the reported width, height and depth.
        if (kept == 0 && item == 0) {
          layout->width = static_cast<int32_t>(w);
          layout->height = static_cast<int32_t>(h);
          layout->depth = static_cast<int32_t>(d);
        }
        layout->subresources.push_back(DdsSubresource{offset, static_cast<uint32_t>(row), slice, static_cast<int32_t>(w),
                                                      static_cast<int32_t>(h), static_cast<int32_t>(d)});
        ++kept;
      }
      // Skipped levels still occupy the file, so offset moves past them as well.
      offset += bytes;
      // Halving rounds down and stops at 1: a width of 5 runs 5, 2, 1.
      w = std::max<uint64_t>(w / 2, 1);
      h = std::max<uint64_t>(h / 2, 1);
      d = std::max<uint64_t>(d / 2, 1);
    }
    // Every item has the same sides and limit, so each keeps the same count and overwriting it is
    // harmless.
    layout->keptMips = kept;
  }
  if (layout->subresources.empty() || layout->keptMips == 0) return kTextureFail;
  return kTextureOk;
}

namespace {

// R8G8_B8G8 and G8R8_G8B8 hold two pixels in four bytes sharing red and blue; GL has no such
// format, so they become RGBA.
std::vector<uint8_t> DdsUnpack422(const uint8_t* source, const DdsSubresource& sub, bool greenFirst) {
  // The output is tightly packed at four bytes per pixel, whatever the source row pitch.
  std::vector<uint8_t> out(size_t(sub.width) * size_t(sub.height) * 4);
  for (int32_t y = 0; y < sub.height; ++y) {
    const uint8_t* row = source + size_t(y) * sub.rowPitch;
    for (int32_t x = 0; x < sub.width; ++x) {
      // Pixel x shares the four-byte group x/2; even pixels take the first green byte and odd
      // pixels the second, while red and blue are shared.
      const uint8_t* pair = row + size_t(x / 2) * 4;
      uint8_t r = greenFirst ? pair[1] : pair[0];
      uint8_t g = greenFirst ? pair[(x & 1) ? 2 : 0] : pair[(x & 1) ? 3 : 1];
      uint8_t b = greenFirst ? pair[3] : pair[2];
      uint8_t* p = &out[(size_t(y) * sub.width + x) * 4];
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  }
  return out;
}

// Builds one initial-data entry per kept subresource, in the item-major order the layout recorded.
int32_t DdsCreate(GpuDevice* device, const uint8_t* data, const DdsTextureLayout& layout, GpuTexture** created) {
  const bool packed = layout.format == kDxgiR8G8B8G8Unorm || layout.format == kDxgiG8R8G8B8Unorm;
  GpuTextureDesc desc;
  desc.format = packed ? GpuFormat::kRgba8 : DxgiToGpuFormat(layout.format);
  if (desc.format == GpuFormat::kUnknown) return kTextureNotSupported;
  // Dimension 2 becomes 1D and 4 becomes 3D; dimension 3 becomes a cube when the layout is marked
  // as one, else 2D.
  desc.dimension = layout.dimension == 2 ? GpuTextureDimension::k1D
                   : layout.dimension == 4 ? GpuTextureDimension::k3D
                   : layout.cube ? GpuTextureDimension::kCube : GpuTextureDimension::k2D;
  desc.width = layout.width;
  desc.height = layout.height;
  desc.depth = layout.depth;
  desc.arraySize = layout.arraySize;
  // The level count is the kept count, so arraySize times keptMips lines up with the initial
  // entries.
  desc.mipLevels = layout.keptMips;
  // Luminance files are grey images; stored as one red channel, they would show red.
  desc.greyFromRed = layout.luminance;
  std::vector<GpuSubresourceData> initial(layout.subresources.size());
  // Converted levels must outlive CreateTexture, because initial holds only pointers into these
  // buffers.
  std::vector<std::vector<uint8_t>> unpacked;
  if (packed) unpacked.reserve(layout.subresources.size());
  for (size_t i = 0; i < layout.subresources.size(); ++i) {
    const DdsSubresource& sub = layout.subresources[i];
    if (packed) {
      unpacked.push_back(DdsUnpack422(data + sub.offset, sub, layout.format == kDxgiG8R8G8B8Unorm));
      // Expanded data has no padding, so the row pitch is width*4 and the slice pitch is row times
      // height.
      initial[i] = GpuSubresourceData{unpacked.back().data(), uint32_t(sub.width) * 4, uint32_t(sub.width) * 4u * uint32_t(sub.height)};
    } else {
      initial[i] = GpuSubresourceData{data + sub.offset, sub.rowPitch, static_cast<uint32_t>(sub.slicePitch)};
    }
  }
  return device->CreateTexture(desc, initial.data(), created) ? kTextureOk : kTextureFail;
}

}  // namespace

// When both texture and view are requested, both receive the same object with an extra reference
// taken; the outputs are cleared first, so on failure they stay null.
int32_t CreateDdsTextureFromMemory(GpuDevice* device, const uint8_t* data, uint64_t size, GpuTexture** texture,
                                   GpuTexture** view, uint32_t maxSize) {
  if (texture) *texture = nullptr;
  if (view) *view = nullptr;
  if (!device || !data || (!texture && !view)) return kTextureInvalidArg;
  DdsTextureLayout layout;
  int32_t result = ReadDdsLayout(data, size, maxSize, &layout);
  if (result != kTextureOk) return result;
  // GL takes slices of at most 4 GiB per call; the limits above keep them well below.
  GpuTexture* created = nullptr;
  result = DdsCreate(device, data, layout, &created);
  // A retry happens only when no limit was given and there are levels to drop: 8192 for 1D and 2D
  // textures, 2048 for volumes.
  if (result != kTextureOk && maxSize == 0 && layout.mipCount > 1) {
    // Too large for the device: again with the levels a 11_0 device takes.
    uint32_t retrySize = layout.dimension == 4 ? 2048 : 8192;
    if (ReadDdsLayout(data, size, retrySize, &layout) == kTextureOk) result = DdsCreate(device, data, layout, &created);
  }
  if (result != kTextureOk) return result;
  if (texture) {
    *texture = created;
    // The second reference lets the holder of each output release it on its own.
    if (view) created->AddRef();
  }
  if (view) *view = created;
  return kTextureOk;
}
