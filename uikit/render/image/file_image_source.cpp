/*
 * Holds the counted file behind a reader's image source and the position where its data starts.
 * Also builds images that copy a stretch of a file into memory, to be decoded later through a
 * memory file. The source takes a reference in its constructor and drops it in its destructor.
 */
#include "uikit/render/image/file_image_source.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/render/image/texture.h"

namespace Calyxa::Render {

UpdateQueue* QueueFor(const ImageCreateArgs& args) { return args.Queue ? args.Queue : static_cast<UpdateQueue*>(args.Manager); }

FileImageSource::FileImageSource(File* file, ImageFormat target) : TargetFormat(target), File_(file) {
  if (File_) {
    File_->AddRef();
    DataStart = File_->LTell();
  }
}

FileImageSource::~FileImageSource() {
  if (File_) File_->Release();
}

bool FileImageSource::RewindToData() const { return File_ && DataStart >= 0 && File_->LSeek(DataStart, File::Seek_Set) == DataStart; }

OnDemandImage::OnDemandImage(ImageFormat format, const ImageSize& size, uint32_t use, UpdateQueue* queue, File* file,
                             int64_t start, uint64_t length)
    : Image(queue), Format(format), Width(size.Width), Height(size.Height), Use(use) {
  if (!file) return;
  Format = 0;
  const int64_t fileLength = file->LGetLength();
  if (start < 0 || fileLength < start) return;
  // With start 100 in a 1000-byte file and length 0, the copy is the last 900 bytes.
  if (length == 0) length = uint64_t(fileLength - start);
  if (length == 0 || length > kMaxBytes || !FileBytes.Resize(size_t(length))) return;
  if (file->LSeek(start, File::Seek_Set) != start) return;
  if (file->Read(FileBytes.GetData(), int32_t(length)) != int32_t(length)) return;
  FilePath = file->GetFilePath();
  Format = format;
}

MemoryFile* OnDemandImage::OpenBytes() const {
  // An image whose copy failed holds no bytes and so opens nothing.
  if (FileBytes.GetSize() == 0) return nullptr;
  return new MemoryFile(FilePath.IsEmpty() ? "memory" : FilePath.ToCStr(), FileBytes.GetData(), int32_t(FileBytes.GetSize()));
}

}  // namespace Calyxa::Render
