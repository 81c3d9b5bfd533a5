#pragma once
// What every file reader's source shares (the file, where the image's bytes start, the size
// the header gave), and images that keep a copy of a file's bytes and decode them when first
// needed.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa {
class File;
class MemoryFile;
}  // namespace Calyxa

namespace Calyxa::Render {

// The queue images made for args update through: the args' own, else the texture manager.
UpdateQueue* QueueFor(const ImageCreateArgs& args);

class FileImageSource : public ImageSource {
 public:
  ImageFormat GetFormat() const override { return TargetFormat; }
  ImageSize GetSize() const override { return {Width, Height}; }
  uint32_t GetHint() const override { return Hint; }

  // Seeks the file to DataStart; false when it cannot get there.
  bool RewindToData() const;
  File* GetFile() const { return File_; }

  // The format asked for, 0 for the reader's own until the header sets it.
  ImageFormat TargetFormat;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Hint = 0;
  // The first byte of the image; the TGA, DDS and YIF readers move it to the first pixel byte.
  int64_t DataStart = 0;
  // The bytes that belong to the image, 0 for all up to the end of the file.
  uint64_t ByteLength = 0;

 protected:
  // Takes a count of the file; DataStart is its current position.
  FileImageSource(File* file, ImageFormat target);
  ~FileImageSource() override;

  File* File_;
};

// An image of kind 1 holding a file's bytes; the format's subclass decodes them.
class OnDemandImage : public Image {
 public:
  // The bytes most one image may keep: its decoder reads them through a 32-bit memory file.
  static constexpr uint64_t kMaxBytes = 0x7FFFFFFF;

  uint32_t GetImageType() const override { return ImageKind_Base; }
  ImageFormat GetFormat() const override { return Format; }
  ImageSize GetSize() const override { return {Width, Height}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return Use; }
  Image* GetDecodeSource() override { return this; }

  // A memory file over the stored bytes under the stored path, or none.
  MemoryFile* OpenBytes() const;

  ImageFormat Format;
  uint32_t Width;
  uint32_t Height;
  uint32_t Use;
  ArrayBuf<uint8_t> FileBytes;
  String FilePath;

 protected:
  // Copies `length` bytes of the file from `start` (0: to its end). Format stays 0 when the
  // bytes cannot all be had, or are more than kMaxBytes.
  OnDemandImage(ImageFormat format, const ImageSize& size, uint32_t use, UpdateQueue* queue, File* file, int64_t start,
                uint64_t length);
};

}  // namespace Calyxa::Render
