#pragma once
// Image files reach the renderer through handlers, one per file format. A reader recognises its
// format from the first bytes of an open file without moving it, and makes an ImageSource that
// decodes later. The registry (loader state 15) keeps the handlers in the order they are asked.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa {
class File;
}

namespace Calyxa::Render {

enum ImageFileFormat : uint32_t {
  FileFormat_Unknown = 1,
  FileFormat_JPEG = 2,
  FileFormat_DDS = 3,
  FileFormat_PNG = 4,
  FileFormat_TGA = 5,
  FileFormat_YIF = 11,
};

// Handlers are stateless singletons; any thread may use them.
class ImageFileHandler {
 public:
  virtual ~ImageFileHandler() = default;
  virtual ImageFileFormat GetFormatId() const = 0;
  virtual bool IsReader() const { return false; }
  virtual bool IsWriter() const { return false; }
};

class ImageFileReader : public ImageFileHandler {
 public:
  bool IsReader() const override { return true; }
  // Whether the file holds this format; the file's position is left where it was. `header` may
  // hold bytes the caller already read from the current position.
  virtual bool MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const = 0;
  // A source over the file from its current position, or none.
  virtual ImageSource* ReadImageSource(File* file, const ImageCreateArgs& args) const = 0;
  // The source's image for args, or none.
  virtual Image* Read(File* file, const ImageCreateArgs& args) const;
};

// n header bytes: the caller's when it has enough, else read at the file's position into
// scratch and the file sought back. None when the file is missing, invalid or shorter.
const uint8_t* PeekHeader(File* file, const uint8_t* header, uint32_t headerLength, uint8_t* scratch, uint32_t n);

class ImageFileHandlerRegistry : public State {
 public:
  // With builtIns, the YIF, TGA, JPEG, PNG and DDS readers in that order; else empty.
  explicit ImageFileHandlerRegistry(bool builtIns = false);

  // The first handler of a format id stays; a later one of the same id is ignored.
  void AddHandler(ImageFileHandler* handler);
  // The first reader that accepts the file, stored in `out` (may be null), and its id; none
  // and FileFormat_Unknown when nothing matches.
  ImageFileFormat DetectFormat(ImageFileReader** out, File* file, const uint8_t* header = nullptr,
                               uint32_t headerLength = 0) const;
  ImageFileReader* GetReader(ImageFileFormat format) const;
  // The first matching reader's image, or none.
  Image* ReadImage(File* file, const ImageCreateArgs& args) const;

  size_t GetHandlerCount() const { return handlers_.GetSize(); }
  ImageFileHandler* GetHandler(size_t i) const { return handlers_[i]; }

 private:
  ArrayBuf<ImageFileHandler*> handlers_;
};

// The stateless readers, one instance each.
ImageFileReader* GetPngReader();
ImageFileReader* GetJpegReaderHandler();
ImageFileReader* GetTgaReader();
ImageFileReader* GetDdsReader();
ImageFileReader* GetYifReader();

// The four the viewer installs: JPEG, TGA, PNG and DDS.
void AddViewerImageHandlers(ImageFileHandlerRegistry* registry);

}  // namespace Calyxa::Render
