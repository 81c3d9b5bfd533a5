#pragma once
// The pixels of lossless bitmap tags (DefineBitsLossless and DefineBitsLossless2), kept
// compressed until the image is decoded: colour-mapped, 15-bit or 32-bit rows inflated through
// the loader's zlib support. Decoding may run any number of times; each opens its own inflater.

#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa {
class File;
class MemoryBuffer;
class ZlibSupport;
}  // namespace Calyxa

namespace Calyxa::Orl {

// How the tag's pixels are stored.
enum LosslessVariant : uint32_t {
  Lossless_ColorMappedRGB = 0,   // tag 20, format 3
  Lossless_RGB15 = 1,            // format 4 of either tag
  Lossless_XRGB32 = 2,           // tag 20, format 5: the first byte is unused
  Lossless_ColorMappedRGBA = 3,  // tag 36, format 3
  Lossless_ARGB32 = 4,           // tag 36, format 5
};

// What a lossless bitmap is: its variant, size, colour-table entries and the compressed bytes.
struct LosslessBitmap {
  uint32_t Variant = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t TableSize = 0;       // entries, variants 0 and 3
  Render::ImageFormat Target = 0;  // 3 for tag 20, 1 for tag 36
  MemoryBuffer* Bytes = nullptr;   // counted by its holder

  // Inflates the bytes and writes every row of dest's first plane through f; false on a short
  // read (the rows before it are kept) or when dest does not match.
  bool Decode(ZlibSupport* zlib, Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const;
};

// The decode variant of a tag (20 or 36) and its BitmapFormat, or -1 when the format is unknown.
int32_t LosslessVariantOf(uint32_t tagType, uint32_t bitmapFormat);

class LosslessImageSource : public Render::ImageSource {
 public:
  // Keeps counts of the zlib support and of the bitmap's bytes.
  LosslessImageSource(ZlibSupport* zlib, const LosslessBitmap& bitmap);

  Render::ImageFormat GetFormat() const override { return bitmap_.Target; }
  Render::ImageSize GetSize() const override { return {bitmap_.Width, bitmap_.Height}; }
  uint32_t GetMipmapCount() const override { return 1; }
  bool Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const override;
  // An image that decodes when first needed when the arguments allow it, else decoded now.
  Render::Image* CreateImage(const Render::ImageCreateArgs& args) override;

 protected:
  ~LosslessImageSource() override;

 private:
  ZlibSupport* zlib_;
  LosslessBitmap bitmap_;
};

// An image over a lossless bitmap's compressed bytes (kind 1: decoded on demand).
class LosslessImage : public Render::Image {
 public:
  LosslessImage(ZlibSupport* zlib, const LosslessBitmap& bitmap, uint32_t use, Render::UpdateQueue* queue);

  Render::ImageFormat GetFormat() const override { return bitmap_.Target; }
  Render::ImageSize GetSize() const override { return {bitmap_.Width, bitmap_.Height}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return use_; }
  bool Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const override;
  Render::Image* GetDecodeSource() override { return this; }

 protected:
  ~LosslessImage() override;

 private:
  ZlibSupport* zlib_;
  LosslessBitmap bitmap_;
  uint32_t use_;
};

}  // namespace Calyxa::Orl
