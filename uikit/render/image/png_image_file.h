#pragma once
// PNG files through libpng: every colour type and depth becomes 8-bit RGB or RGBA rows (grey
// and palettes expanded, transparency chunks to alpha, 16-bit samples cut to their high byte,
// gamma to 2.2), which go row by row through a ScanlineBuffer into the caller's format.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_file_handler.h"

#include <png.h>

#include <cstdint>

namespace Calyxa::Render {

// One per PNG stream, good for one decode. Errors never leave it: each becomes false, with the
// library's text in GetErrorText.
class PngDecoder : public HeapObject {
 public:
  // Reads the signature at the file's position and the header after it.
  explicit PngDecoder(File* file);
  virtual ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  virtual bool ReadAllRows(png_bytepp rows);
  virtual bool ReadRow(png_bytep row);
  // Writes the rows into the first plane of data through f; false on a library error or when
  // the plane is not the image's size.
  virtual bool Decode(ImageFormat target, ImageData* data, ScanlineFunc f, void* arg);
  virtual ImageSize GetSize() const { return {Width, Height}; }

  bool IsValid() const { return Valid; }
  const char* GetErrorText() const { return errorText_; }

  uint32_t Width = 0;
  uint32_t Height = 0;
  int32_t BitDepth = 0;
  int32_t ColorType = 0;
  int32_t Interlace = 0;
  int32_t RowBytes = 0;
  bool Valid = false;

 private:
  bool Initialize();
  void Destroy();
  bool ReadRows(uint8_t* block, uint64_t pitch, ImageFormat natural, ImageFormat target, ImageData* data, ScanlineFunc f,
                void* arg);
  static void ReadData(png_structp png, png_bytep data, size_t length);
  [[noreturn]] static void OnError(png_structp png, png_const_charp message);

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  File* file_;
  int64_t start_ = 0;
  bool initialized_ = false;
  char errorText_[100] = {};
  char path_[256] = {};
};

class PngImageSource : public FileImageSource {
 public:
  PngImageSource(File* file, ImageFormat target) : FileImageSource(file, target) {}
  // Builds the decoder; false when the file is no readable PNG.
  bool ReadHeader();
  uint32_t GetMipmapCount() const override { return 1; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  Image* CreateImage(const ImageCreateArgs& args) override;

 protected:
  ~PngImageSource() override;

 private:
  mutable PngDecoder* decoder_ = nullptr;
};

// A PNG file's bytes, decoded when first needed.
class PngOnDemandImage : public OnDemandImage {
 public:
  PngOnDemandImage(ImageFormat format, const ImageSize& size, uint32_t use, UpdateQueue* queue, File* file, int64_t start)
      : OnDemandImage(format, size, use, queue, file, start, 0) {}
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
};

class PngImageFileReader : public ImageFileReader {
 public:
  ImageFileFormat GetFormatId() const override { return FileFormat_PNG; }
  bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const override;
  ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const override;
  // A decoder over the file, or none unless it is valid.
  virtual PngDecoder* CreateDecoder(File* file) const;
};

}  // namespace Calyxa::Render
