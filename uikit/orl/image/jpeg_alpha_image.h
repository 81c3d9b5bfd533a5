#pragma once
// The image of a JPEG-with-alpha tag (DefineBitsJPEG3 and DefineBitsJPEG4): a JPEG stream
// followed by a zlib-compressed plane of one alpha byte per pixel. The tag's bytes are kept and
// decoded when the image is first needed; each decode opens its own decoder and inflater.

#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa {
class MemoryBuffer;
class ZlibSupport;
}  // namespace Calyxa

namespace Calyxa::Orl {

class JpegAlphaImage : public Render::Image {
 public:
  // Over the tag's JPEG and alpha bytes (counted), the alpha plane from `alphaOffset` (at most
  // the byte count). Check GetSize: it is empty when the JPEG header cannot be read.
  JpegAlphaImage(ZlibSupport* zlib, MemoryBuffer* bytes, uint32_t alphaOffset, uint32_t use,
                 Render::UpdateQueue* queue = nullptr);

  Render::ImageFormat GetFormat() const override { return Render::Format_R8G8B8A8; }
  Render::ImageSize GetSize() const override { return size_; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return use_; }
  bool Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const override;
  Render::Image* GetDecodeSource() override { return this; }
  uint32_t GetAlphaOffset() const { return alphaOffset_; }

 protected:
  ~JpegAlphaImage() override;

 private:
  ZlibSupport* zlib_;
  MemoryBuffer* bytes_;
  uint32_t alphaOffset_;
  uint32_t use_;
  Render::ImageSize size_;
};

}  // namespace Calyxa::Orl
