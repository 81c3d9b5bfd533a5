#pragma once
// Uncompressed TGA files: colour-mapped (8-bit indices, 24- or 32-bit entries) and true colour
// (16, 24 and 32 bits), first row at the bottom or at the top. Run-length encoded and grey files
// are not read.

#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_file_handler.h"

namespace Calyxa::Render {

class TgaImageSource : public FileImageSource {
 public:
  TgaImageSource(File* file, ImageFormat target) : FileImageSource(file, target) {}
  bool ReadHeader(MemoryHeap* heap);
  uint32_t GetMipmapCount() const override { return 1; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;

  ImageFormat SourceFormat = 0;
  uint8_t Descriptor = 0;
  Palette* Pal = nullptr;

 protected:
  ~TgaImageSource() override;
};

class TgaImageFileReader : public ImageFileReader {
 public:
  ImageFileFormat GetFormatId() const override { return FileFormat_TGA; }
  bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const override;
  ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const override;
};

}  // namespace Calyxa::Render
