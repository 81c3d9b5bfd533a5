/*
 * Keeps image file handlers in insertion order and refuses a second handler with a format id
 * already present. DetectFormat asks only the readers, in that order, and the first one whose
 * MatchFormat accepts the file wins. ReadImage detects and then reads in one step. PeekHeader lets
 * readers look at the first bytes of a file without moving its position.
 */
#include "uikit/render/image/image_file_handler.h"

#include "uikit/kernel/file.h"

#include <cstring>

namespace Calyxa::Render {

Image* ImageFileReader::Read(File* file, const ImageCreateArgs& args) const {
  // The source is read with default arguments, and the caller's arguments apply only when the
  // image is created from it.
  ImageSource* source = ReadImageSource(file, ImageCreateArgs());
  if (!source) return nullptr;
  Image* image = source->CreateImage(args);
  source->Release();
  return image;
}

const uint8_t* PeekHeader(File* file, const uint8_t* header, uint32_t headerLength, uint8_t* scratch, uint32_t n) {
  if (!file || !file->IsValid()) return nullptr;
  // A header supplied by the caller is used when it holds at least n bytes. Otherwise n bytes are
  // read into scratch, which must hold that many, and the position is restored whatever the read
  // returned.
  if (header && headerLength >= n) return header;
  const int64_t at = file->LTell();
  if (at < 0) return nullptr;
  const int32_t got = file->Read(scratch, int32_t(n));
  file->LSeek(at, File::Seek_Set);
  return got == int32_t(n) ? scratch : nullptr;
}

ImageFileHandlerRegistry::ImageFileHandlerRegistry(bool builtIns) : State(State_ImageFileRegistry) {
  // The built-ins register in the order YIF, TGA, JPEG, PNG, DDS, which is also the order
  // detection tries them.
  if (!builtIns) return;
  for (ImageFileHandler* h : {GetYifReader(), GetTgaReader(), GetJpegReaderHandler(), GetPngReader(), GetDdsReader()}) {
    AddHandler(h);
  }
}

void ImageFileHandlerRegistry::AddHandler(ImageFileHandler* handler) {
  if (!handler) return;
  for (size_t i = 0; i < handlers_.GetSize(); ++i) {
    // The first handler registered for a format id is kept, and later ones with that id are
    // ignored.
    if (handlers_[i]->GetFormatId() == handler->GetFormatId()) return;
  }
  handlers_.PushBack(handler);
}

ImageFileFormat ImageFileHandlerRegistry::DetectFormat(ImageFileReader** out, File* file, const uint8_t* header,
                                                       uint32_t headerLength) const {
  for (size_t i = 0; i < handlers_.GetSize(); ++i) {
    if (!handlers_[i]->IsReader()) continue;
    auto* reader = static_cast<ImageFileReader*>(handlers_[i]);
    if (reader->MatchFormat(file, header, headerLength)) {
      if (out) *out = reader;
      return reader->GetFormatId();
    }
  }
  // With no match, *out is still reset to null, so callers can test it without checking the
  // returned format.
  if (out) *out = nullptr;
  return FileFormat_Unknown;
}

ImageFileReader* ImageFileHandlerRegistry::GetReader(ImageFileFormat format) const {
  for (size_t i = 0; i < handlers_.GetSize(); ++i) {
    if (handlers_[i]->IsReader() && handlers_[i]->GetFormatId() == format) return static_cast<ImageFileReader*>(handlers_[i]);
  }
  return nullptr;
}

Image* ImageFileHandlerRegistry::ReadImage(File* file, const ImageCreateArgs& args) const {
  ImageFileReader* reader = nullptr;
  DetectFormat(&reader, file);
  return reader ? reader->Read(file, args) : nullptr;
}

void AddViewerImageHandlers(ImageFileHandlerRegistry* registry) {
  // Adds the viewer set, which has no YIF reader. The registry must not be null, and handlers
  // already present are skipped by AddHandler.
  for (ImageFileHandler* h : {GetJpegReaderHandler(), GetTgaReader(), GetPngReader(), GetDdsReader()}) registry->AddHandler(h);
}

}  // namespace Calyxa::Render
