/*
 * Reads DDS images. The reader recognizes a file by its four-byte magic, and ReadImageSource
 * builds a source whose ReadHeader parses the 128-byte header, plus any DX10 extension, into a
 * format, size, level count, channel masks with their shifts, and the offset of the pixel data.
 * Decode then rewinds to that offset and reads each level's rows in turn into the destination
 * planes, halving the size per level. Masked pixels are unpacked to R, G, B, A byte order unless
 * the masks already give it, and rows pass through a scanline buffer for conversion.
 */
#include "uikit/render/image/dds_image_file.h"

#include "uikit/kernel/file.h"
#include "uikit/render/image/file_bytes.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"

#include <cstring>

namespace Calyxa::Render {

namespace {

constexpr uint32_t kDxgiFormatBC7 = 98;

// Four characters read as a little-endian word, to compare with the header's code field read by
// Le32.
uint32_t FourCC(const char* s) { return Le32(reinterpret_cast<const uint8_t*>(s)); }

// The shift that brings a mask's low bit to bit 0: 0xFF00 gives 8; an absent (zero) mask gives 0.
uint8_t TrailingZeros(uint32_t mask) { return mask ? uint8_t(__builtin_ctz(mask)) : 0; }

}  // namespace

bool DdsImageSource::ReadHeader() {
  FieldReader in(File_);
  uint8_t h[128];
  if (!in.Bytes(h, 4) || std::memcmp(h, "DDS ", 4) != 0) return false;
  if (!in.Bytes(h + 4, 4) || Le32(h + 4) != 124) return false;
  if (!in.Bytes(h + 8, 120)) return false;
  const uint32_t flags = Le32(h + 8);
  // Height and width count only when their flag bits are set; otherwise they stay 0.
  uint32_t height = (flags & 0x2) ? Le32(h + 12) : 0;
  uint32_t width = (flags & 0x4) ? Le32(h + 16) : 0;
  if (flags & 0x20000) MipCount = Le32(h + 28);
  // A missing or zero level count reads as one level.
  if (MipCount == 0) MipCount = 1;
  if (!(flags & 0x1000) || Le32(h + 76) != 32) return false;
  const uint32_t pfFlags = Le32(h + 80);
  const uint32_t code = Le32(h + 84);
  BitsPerPixel = Le32(h + 88);
  if (pfFlags & 0x4) {
    if (code == FourCC("DXT5")) {
      DdsFormat = Format_BC3;
    } else if (code == FourCC("DXT3")) {
      DdsFormat = Format_BC2;
    } else if (code == FourCC("DXT1")) {
      DdsFormat = Format_BC1;
    } else if (code == FourCC("DX10")) {
      // The extension names the pixel format; only BC7 is read.
      uint8_t ext[20];
      // The 20-byte extension follows the header and is consumed here, so DataStart lands after
      // it.
      if (!in.Bytes(ext, 20) || Le32(ext) != kDxgiFormatBC7) return false;
      DdsFormat = Format_BC7;
    } else {
      return false;
    }
  } else if (pfFlags & (0x40 | 0x2)) {
    // 8-bit pixels are accepted only with the alpha-only flag; other depths, such as 16, are
    // rejected.
    if (BitsPerPixel == 8 && (pfFlags & 0x2)) {
      DdsFormat = Format_A8;
    } else if (BitsPerPixel == 24) {
      DdsFormat = Format_R8G8B8;
    } else if (BitsPerPixel == 32) {
      DdsFormat = Format_R8G8B8A8;
    } else {
      return false;
    }
    for (int i = 0; i < 3; ++i) Masks[i] = Le32(h + 92 + 4 * i);
    if (pfFlags & 0x1) {
      Masks[3] = Le32(h + 104);
      HasAlphaMask = true;
    }
  } else {
    return false;
  }
  // Sizes and level counts come from the file: bounded before anything is allocated for them.
  if (!WithinImageBudget(width, height) || MipCount > MaxMipLevels(width, height)) return false;
  for (int i = 0; i < 4; ++i) Shifts[i] = TrailingZeros(Masks[i]);
  // A requested format of 0 keeps the file's own format.
  if (TargetFormat == 0) TargetFormat = DdsFormat;
  Width = width;
  Height = height;
  // The position after the header is where the pixel data starts; a negative position fails.
  DataStart = File_->LTell();
  return DataStart >= 0;
}

bool DdsImageSource::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  if (!RewindToData()) return false;
  const bool masked = DdsFormat == Format_R8G8B8 || DdsFormat == Format_R8G8B8A8;
  const uint32_t bytesPerPixel = DdsFormat == Format_R8G8B8 ? 3 : 4;
  // Masks that already give R, G, B (and A) bytes in order need no per-pixel work.
  const bool identity = Masks[0] == 0xFF && Masks[1] == 0xFF00 && Masks[2] == 0xFF0000 &&
                        (bytesPerPixel == 3 || (HasAlphaMask && Masks[3] == 0xFF000000u));
  uint32_t w = Width, h = Height;
  // Each level halves both sides with a floor of 1: 100x60 goes to 50x30, then 25x15, then 12x7.
  for (uint32_t level = 0; level < dest->Levels; ++level) {
    ImagePlane plane;
    dest->GetPlane(level, 0, &plane);
    // Planes must already match these halved sizes; otherwise decoding stops with false.
    if (!plane.Data || plane.Width != w || plane.Height != h) return false;
    uint8_t stack[4096];
    ScanlineBuffer buffer;
    buffer.Init(DdsFormat, w, TargetFormat, stack, sizeof(stack));
    if (!buffer.SourceRow) return false;
    const uint32_t rows = GetRowCount(DdsFormat, h);
    // Rows kept as they are, with no caller's row function, are read into their place.
    const bool direct = !buffer.Converter && f == CopyScanline && (!masked || identity) && plane.Pitch >= buffer.SourceBytes;
    for (uint32_t j = 0; j < rows; ++j) {
      uint8_t* row = direct ? plane.Data + j * plane.Pitch : buffer.SourceRow;
      if (File_->Read(row, int32_t(buffer.SourceBytes)) != int32_t(buffer.SourceBytes)) return false;
      if (direct) continue;
      if (masked && !identity) {
        for (uint32_t x = 0; x < w; ++x) {
          uint8_t* p = row + x * bytesPerPixel;
          // The pixel value is assembled little-endian; 24-bit pixels are built from three bytes.
          const uint32_t v = bytesPerPixel == 3 ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) : Le32(p);
          // Each channel is the low byte of the value shifted by its mask's shift, written back in
          // place: a red mask of 0xFF0000 puts the pixel's third byte into p[0]. Without an alpha
          // mask, alpha is 255.
          p[0] = uint8_t(v >> Shifts[0]), p[1] = uint8_t(v >> Shifts[1]), p[2] = uint8_t(v >> Shifts[2]);
          if (bytesPerPixel == 4) p[3] = HasAlphaMask ? uint8_t(v >> Shifts[3]) : 255;
        }
      }
      buffer.StoreRow(plane.Data + j * plane.Pitch, nullptr, f, arg);
    }
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return true;
}

bool DdsImageFileReader::MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const {
  uint8_t scratch[4];
  const uint8_t* h = PeekHeader(file, header, headerLength, scratch, 4);
  return h && std::memcmp(h, "DDS ", 4) == 0;
}

ImageSource* DdsImageFileReader::ReadImageSource(File* file, const ImageCreateArgs& args) const {
  if (!file || !file->IsValid()) return nullptr;
  auto* source = new DdsImageSource(file, args.Format);
  // A source whose header is rejected is released, so callers get null and have nothing to free.
  if (source && !source->ReadHeader()) {
    source->Release();
    return nullptr;
  }
  return source;
}

ImageFileReader* GetDdsReader() {
  static DdsImageFileReader reader;
  return &reader;
}

}  // namespace Calyxa::Render
