/*
 * Decodes the zlib-compressed pixel data of lossless bitmap tags, row by row, into a destination
 * image. LosslessBitmap::Decode wraps the bytes in an inflater and hands it to RowDecoder.
 * RowDecoder reads the colour table if there is one, reads each stored row, expands it to RGB or
 * RGBA, and passes rows with alpha through PremultipliedRows. LosslessImageSource and
 * LosslessImage each hold a reference to the zlib support and to the bitmap's bytes, and both
 * decode through the bitmap. The source creates an on-demand LosslessImage only when the requested
 * format matches the bitmap's target.
 */
#include "uikit/orl/image/lossless_image.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/image/premultiplied_rows.h"
#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_convert.h"

#include <bit>
#include <cstring>

namespace Calyxa::Orl {

using namespace Render;

namespace {

bool ReadExactly(File* file, uint8_t* out, uint64_t count) {
  while (count > 0) {
    // File::Read takes an int32_t count, so large reads go in steps of 2^30 bytes.
    const int32_t step = count > 0x40000000 ? 0x40000000 : int32_t(count);
    const int32_t got = file->Read(out, step);
    if (got <= 0) return false;
    out += got;
    count -= uint64_t(got);
  }
  return true;
}

static_assert(std::endian::native == std::endian::little, "the ARGB rotation reads pixels as little-endian words");

// Stored rows are padded to a multiple of 4 bytes. For example, 5 becomes 8.
uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Rows of the variant, one at a time, from the inflater.
class RowDecoder {
 public:
  RowDecoder(const LosslessBitmap& bitmap, File* inflater) : bitmap_(bitmap), in_(inflater) {}

  bool Run(ImageData* dest, ScanlineFunc f, void* arg) {
    const uint32_t w = bitmap_.Width;
    const ImagePlane& plane = dest->Planes[0];
    if (!plane.Data || plane.Width != w || plane.Height != bitmap_.Height) return false;
    const bool mapped = bitmap_.Variant == Lossless_ColorMappedRGB || bitmap_.Variant == Lossless_ColorMappedRGBA;
    const bool alpha = bitmap_.Variant == Lossless_ColorMappedRGBA || bitmap_.Variant == Lossless_ARGB32;
    // Only the colour-mapped RGB variant produces RGB. RGB15 and XRGB rows are produced as RGBA
    // with an alpha of 255.
    const ImageFormat produced = bitmap_.Variant == Lossless_ColorMappedRGB ? Format_R8G8B8 : Format_R8G8B8A8;
    if (mapped && !ReadTable()) return false;

    uint64_t packed = 0;  // the bytes of one stored row
    switch (bitmap_.Variant) {
      case Lossless_ColorMappedRGB:
      // Each row holds one index byte per pixel. For example, w=5 gives 8 bytes.
      case Lossless_ColorMappedRGBA: packed = RoundUp4(w); break;
      // Each row holds two bytes per pixel. For example, w=5 gives 10 bytes, padded to 12.
      case Lossless_RGB15: packed = RoundUp4(uint64_t(w) * 2); break;
      default: packed = uint64_t(w) * 4; break;
    }
    ArrayBuf<uint8_t> stored;
    if (!stored.Resize(size_t(packed))) return false;
    ScanlineBuffer buffer;
    uint8_t stack[4096];
    buffer.Init(produced, w, dest->Format, stack, sizeof(stack));
    if (!buffer.SourceRow) return false;
    PremultipliedRows straight;
    if (alpha && !straight.Init(w)) return false;

    // Rows that need no conversion are written where they belong.
    const bool direct = !buffer.Converter && f == CopyScanline && plane.Pitch >= buffer.SourceBytes;
    uint32_t written = 0;
    auto target = [&]() { return direct ? plane.Data + uint64_t(written) * plane.Pitch : buffer.SourceRow; };
    auto store = [&]() {
      // `written` advances only when a row is released, so target() always points at the next
      // output row.
      if (!direct) buffer.StoreRow(plane.Data + uint64_t(written) * plane.Pitch, nullptr, f, arg);
      ++written;
    };
    for (uint32_t y = 0; y < bitmap_.Height; ++y) {
      if (!ReadExactly(in_, stored.GetData(), packed)) return false;
      if (!alpha) {
        Expand(stored.GetData(), target());
        store();
        continue;
      }
      Expand(stored.GetData(), straight.NextRow());
      // Push writes a finished row to target() when one is ready. Until Finish runs, it may hold
      // the latest row back.
      if (straight.Push(target())) store();
    }
    if (alpha && straight.Finish(target())) store();
    return true;
  }

 private:
  bool ReadTable() {
    // Indices past the table read as transparent black.
    std::memset(table_, 0, sizeof(table_));
    // At most 256 entries are read, since an index byte cannot address more.
    const uint32_t entries = bitmap_.TableSize > 256 ? 256 : bitmap_.TableSize;
    const uint32_t size = bitmap_.Variant == Lossless_ColorMappedRGBA ? 4 : 3;
    uint8_t raw[256 * 4];
    if (!ReadExactly(in_, raw, uint64_t(entries) * size)) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      // Each entry is kept in a 4-byte slot. An RGB entry's fourth byte stays 0, and Expand copies
      // only three bytes for RGB.
      std::memcpy(table_ + i * 4, raw + i * size, size);
    }
    return true;
  }

  void Expand(const uint8_t* s, uint8_t* d) const {
    const uint32_t w = bitmap_.Width;
    switch (bitmap_.Variant) {
      case Lossless_ColorMappedRGB:
        for (uint32_t x = 0; x < w; ++x) std::memcpy(d + x * 3, table_ + s[x] * 4, 3);
        break;
      case Lossless_ColorMappedRGBA:
        for (uint32_t x = 0; x < w; ++x) std::memcpy(d + x * 4, table_ + s[x] * 4, 4);
        break;
      case Lossless_RGB15:
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t v = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8;
          // Red is taken from bits 10 to 14 and scaled by 8, so its range is 0 to 248. For
          // example, 0x7FFF gives 248 in each colour channel.
          d[4 * x] = uint8_t(((v >> 10) & 31) << 3);
          d[4 * x + 1] = uint8_t(((v >> 5) & 31) << 3);
          d[4 * x + 2] = uint8_t((v & 31) << 3);
          d[4 * x + 3] = 255;
        }
        break;
      default: {
        // (A, R, G, B) to (R, G, B, A) is a rotation of the little-endian word by one byte.
        const uint32_t opaque = bitmap_.Variant == Lossless_XRGB32 ? 0xFF000000u : 0;
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t v;
          std::memcpy(&v, s + 4 * x, 4);
          // In memory the bytes are A,R,G,B, which is the word A|R<<8|G<<16|B<<24. Shifting right
          // by 8 and left by 24 gives R|G<<8|B<<16|A<<24, which is R,G,B,A in memory. For XRGB the
          // alpha byte is forced to 255.
          v = ((v >> 8) | (v << 24)) | opaque;
          std::memcpy(d + 4 * x, &v, 4);
        }
        break;
      }
    }
  }

  const LosslessBitmap& bitmap_;
  File* in_;
  uint8_t table_[256 * 4];
};

}  // namespace

int32_t LosslessVariantOf(uint32_t tagType, uint32_t bitmapFormat) {
  // Tag 36 (DefineBitsLossless2) carries alpha. Format 4 gives RGB15 in either tag, and any format
  // other than 3, 4 or 5 gives -1.
  const bool withAlpha = tagType == 36;
  switch (bitmapFormat) {
    case 3: return withAlpha ? Lossless_ColorMappedRGBA : Lossless_ColorMappedRGB;
    case 4: return Lossless_RGB15;
    case 5: return withAlpha ? Lossless_ARGB32 : Lossless_XRGB32;
    default: return -1;
  }
}

bool LosslessBitmap::Decode(ZlibSupport* zlib, ImageData* dest, ScanlineFunc f, void* arg) const {
  // The size limit keeps the byte count within the int32_t length that MemoryFile takes.
  if (!zlib || !Bytes || !dest || Bytes->GetSize() == 0 || Bytes->GetSize() > size_t(INT32_MAX)) return false;
  auto* file = new MemoryFile("", Bytes->GetData(), int32_t(Bytes->GetSize()), Bytes);
  if (!file) return false;
  File* inflater = zlib->CreateZlibFile(file);
  file->Release();
  if (!inflater) return false;
  bool ok = inflater->IsValid();
  if (ok) {
    RowDecoder decoder(*this, inflater);
    ok = decoder.Run(dest, f, arg);
  }
  inflater->Release();
  return ok;
}

LosslessImageSource::LosslessImageSource(ZlibSupport* zlib, const LosslessBitmap& bitmap) : zlib_(zlib), bitmap_(bitmap) {
  if (zlib_) zlib_->AddRef();
  if (bitmap_.Bytes) bitmap_.Bytes->AddRef();
}

LosslessImageSource::~LosslessImageSource() {
  if (bitmap_.Bytes) bitmap_.Bytes->Release();
  if (zlib_) zlib_->Release();
}

bool LosslessImageSource::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  return bitmap_.Decode(zlib_, dest, f, arg);
}

Image* LosslessImageSource::CreateImage(const ImageCreateArgs& args) {
  // The base class handles the request when the image cannot be decoded on demand or a format
  // other than the bitmap's target is asked for.
  if (!CanDecodeOnDemand(args) || (args.Format && args.Format != bitmap_.Target)) return ImageSource::CreateImage(args);
  // Without a heap in the arguments, the image is placed on GlobalHeap.
  MemoryHeap* heap = args.Heap ? args.Heap : GlobalHeap;
  return new (heap) LosslessImage(zlib_, bitmap_, args.Use, QueueFor(args));
}

LosslessImage::LosslessImage(ZlibSupport* zlib, const LosslessBitmap& bitmap, uint32_t use, UpdateQueue* queue)
    : Image(queue), zlib_(zlib), bitmap_(bitmap), use_(use) {
  if (zlib_) zlib_->AddRef();
  if (bitmap_.Bytes) bitmap_.Bytes->AddRef();
}

LosslessImage::~LosslessImage() {
  if (bitmap_.Bytes) bitmap_.Bytes->Release();
  if (zlib_) zlib_->Release();
}

bool LosslessImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const { return bitmap_.Decode(zlib_, dest, f, arg); }

}  // namespace Calyxa::Orl
