#pragma once
// YIF, the kit's own image file: pixel data already in a raw image's memory layout (any format,
// every plane with its whole mip chain), so reading it is a copy.
//
// Layout, little-endian: "YIF ", version 17, format (4), hint (4), data flags (1), mip levels
// (1, 0 read as 1), plane count (2), width (4), height (4); per plane [two 4-byte values for
// every plane after the first], pitch (4), data size (4), the data; then the palette colour
// count (2) and, when not 0, has-alpha (1) and the 0xAARRGGBB colours.

#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_file_handler.h"

namespace Calyxa::Render {

class YifImageSource : public FileImageSource {
 public:
  explicit YifImageSource(File* file) : FileImageSource(file, 0) {}
  bool ReadHeader();
  ImageFormat GetFormat() const override { return FileFormat; }
  uint32_t GetMipmapCount() const override { return MipLevels ? MipLevels : 1; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  // A raw image of the file's own format, whatever format args ask for.
  Image* CreateImage(const ImageCreateArgs& args) override {
    ImageCreateArgs own = args;
    own.Format = 0;
    return ImageSource::CreateImage(own);
  }

  ImageFormat FileFormat = 0;
  uint16_t PlaneCount = 0;
  uint8_t MipLevels = 0;
  // Kept as the file says, never applied: they describe how a destination's memory is owned,
  // which a file cannot know.
  uint8_t DataFlags = 0;
};

class YifImageFileReader : public ImageFileReader {
 public:
  ImageFileFormat GetFormatId() const override { return FileFormat_YIF; }
  bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const override;
  ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const override;
};

}  // namespace Calyxa::Render
