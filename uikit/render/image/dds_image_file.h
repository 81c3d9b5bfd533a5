#pragma once
// DDS files: BC1/2/3 (DXT1/3/5), BC7 (DX10 extension), and uncompressed 8-bit alpha, 24- and
// 32-bit pixels laid out by channel masks, with their mip levels.

#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_file_handler.h"

namespace Calyxa::Render {

class DdsImageSource : public FileImageSource {
 public:
  DdsImageSource(File* file, ImageFormat target) : FileImageSource(file, target) {}
  bool ReadHeader();
  uint32_t GetMipmapCount() const override { return MipCount; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;

  ImageFormat DdsFormat = 0;
  uint32_t MipCount = 1;
  uint32_t BitsPerPixel = 0;
  uint32_t Masks[4] = {};  // red, green, blue, alpha
  uint8_t Shifts[4] = {};
  bool HasAlphaMask = false;
};

class DdsImageFileReader : public ImageFileReader {
 public:
  ImageFileFormat GetFormatId() const override { return FileFormat_DDS; }
  bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const override;
  ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const override;
};

}  // namespace Calyxa::Render
