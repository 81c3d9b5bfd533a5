#pragma once
// JPEG files and movie JPEG data through libjpeg: from files and memory, with tables from a
// separate tables-only stream. Rows come out as 8-bit RGB and go through a ScanlineBuffer into
// the caller's format. A stream that ends early is closed with an end-of-image marker, so it
// decodes to its last row instead of failing.

#include "uikit/kernel/image_support.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/image/file_image_source.h"
#include "uikit/render/image/image_file_handler.h"

#include <cstdint>

namespace Calyxa::Orl {
class JPEGTablesData;
}

namespace Calyxa::Render {

using Orl::JPEGTablesData;

struct JpegSource;

// One per JPEG stream. Every library call runs under the decoder's jump point; an error makes
// the step false and the decoder unusable (HasError).
class JpegDecoder : public HeapObject {
 public:
  enum Flags : uint8_t { Flag_Started = 0x1, Flag_Error = 0x2, Flag_HeaderRead = 0x4 };

  // Over a file, started (header read, decompression begun) for rows of the target's layout
  // (see SetOutputFormat).
  static JpegDecoder* CreateFromFile(File* file, ImageFormat target = 0);
  // Over a file with the first header read, which may be tables only.
  static JpegDecoder* CreateFromStream(File* file);
  // Over bytes that outlive the decoder, with the first header read, which may be tables only.
  static JpegDecoder* CreateFromMemory(const uint8_t* bytes, uint64_t length);

  virtual ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  virtual void ResetInput();
  virtual bool StartImage();
  virtual bool ReadHeaderOnly();
  virtual bool FinishImage();
  virtual void Abort();
  virtual ImageSize GetSize() const;
  virtual bool ReadScanline(uint8_t* row);
  virtual jvirt_barray_ptr* ReadCoefficients();
  virtual jpeg_decompress_struct* GetDecompressRecord() { return &info_; }
  virtual bool HasError() const { return (flags_ & Flag_Error) != 0; }

  // The row layout StartImage asks libjpeg for: R8G8B8 unless the target is one of the byte
  // orders the library writes itself (RGBA, BGRA, BGR), so rows need no conversion after it.
  void SetOutputFormat(ImageFormat target);
  ImageFormat GetOutputFormat() const { return outputFormat_; }
  // Reads the rest of the stream from the file from now on (after tables from memory).
  bool SwitchToFile(File* file);
  uint8_t GetFlags() const { return flags_; }
  const char* GetErrorText() const { return error_.message; }

 private:
  JpegDecoder() = default;
  bool Construct();
  bool ReadHeader(bool requireImage);
  void Fail();
  void SetSource(JpegSource* source);

  jpeg_decompress_struct info_{};
  JpegErrorManager error_{};
  jpeg_progress_mgr progress_{};
  JpegSource* source_ = nullptr;
  uint8_t flags_ = 0;
  bool created_ = false;
  ImageFormat outputFormat_ = Format_R8G8B8;
};

// Rows of the decoder into the first plane of data, then the decoder is deleted.
bool DecodeJpegRows(JpegDecoder* decoder, ImageFormat target, ImageData* data, ScanlineFunc f, void* arg);

class JpegImageSource : public FileImageSource {
 public:
  // Takes a count of the tables, which may be none.
  JpegImageSource(File* file, ImageFormat target, JPEGTablesData* tables, bool tablesFirst);
  bool ReadHeader();
  uint32_t GetMipmapCount() const override { return 1; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  Image* CreateImage(const ImageCreateArgs& args) override;

 protected:
  ~JpegImageSource() override;

 private:
  JpegDecoder* MakeDecoder(ImageFormat target) const;

  mutable JpegDecoder* decoder_ = nullptr;
  JPEGTablesData* tables_;
  bool tablesFirst_;
};

// A JPEG stream's bytes, decoded when first needed, with the movie's tables when it has them.
class JpegOnDemandImage : public OnDemandImage {
 public:
  JpegOnDemandImage(ImageFormat format, const ImageSize& size, uint32_t use, UpdateQueue* queue, File* file, int64_t start,
                    uint64_t length, JPEGTablesData* tables);
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  JPEGTablesData* GetTables() const { return tables_; }

 protected:
  ~JpegOnDemandImage() override;

 private:
  JPEGTablesData* tables_;
};

class JpegImageFileReader : public ImageFileReader {
 public:
  ImageFileFormat GetFormatId() const override { return FileFormat_JPEG; }
  bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const override;
  ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const override;

  virtual ImageSource* ReadImageSourceWithTables(File* file, const ImageCreateArgs& args, JPEGTablesData* tables,
                                                 uint64_t byteLength, bool tablesFirst) const;
  // Holds the file's next byteLength bytes; format 0 keeps the decoder's RGB rows.
  virtual Image* CreateOnDemandImage(File* file, const ImageCreateArgs& args, const ImageSize& size,
                                     uint64_t byteLength) const;
  // A source over an on-demand image whose bytes are a JPEG stream; its header read sets the
  // image's size, and its format when 0. None when the header cannot be read.
  virtual ImageSource* CreateSourceForImage(OnDemandImage* image) const;
  virtual JpegDecoder* CreateDecoder(File* file) const;
  virtual JpegDecoder* CreateDecoderFromMemory(const uint8_t* bytes, uint64_t length) const;
  virtual JpegDecoder* CreateDecoderFromStream(File* file) const;
};

JpegImageFileReader* GetJpegReader();

}  // namespace Calyxa::Render
