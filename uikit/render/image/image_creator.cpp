/*
 * Turns image names from movies into images. A name is either fetched over http or https into a
 * memory file, or confined to the movie's base folder and opened through the caller's opener.
 * LoadImageFile chooses an extension, lets the registry detect a reader, and builds the image from
 * the reader's source, rewinding the file and handing it to the registry when the reader produces
 * no source. LoadImage retries with a ".dds" name when the first load fails. The creator holds
 * counted references to its registry and texture manager for its lifetime.
 */
#include "uikit/render/image/image_creator.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/http_request.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/texture.h"

#include <cstring>

namespace Calyxa::Render {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool StartsWith(const String& s, const char* prefix) { return std::strncmp(s.ToCStr(), prefix, std::strlen(prefix)) == 0; }

// No "." after the last separator.
bool LacksExtension(const String& path) {
  const char* text = path.ToCStr();
  const char* name = text;
  // Tracks the text after the last separator, so a dot in a folder name ("dir.v/file") does not
  // count as an extension.
  for (const char* p = text; *p; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  return std::strchr(name, '.') == nullptr;
}

bool HasParentPart(const char* path) {
  // Checks each part between separators, and the text after the last one, for exactly "..". For
  // example, "a/../b" and "a/.." are refused, while "..a" and "a..b" pass.
  const char* part = path;
  for (const char* p = path;; ++p) {
    if (*p == '\0' || IsSeparator(*p)) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == '\0') return false;
      part = p + 1;
    }
  }
}

}  // namespace

String ConfineImagePath(const String& base, const String& name) {
  String path = name;
  if (StartsWith(path, "file://")) {
    const char* rest = path.ToCStr() + 7;
    if (std::strncmp(rest, "localhost/", 10) == 0) rest += 9;
    path = String(rest);
  }
  if (path.IsEmpty() || HasParentPart(path.ToCStr())) return String();
  // With no base folder, every name that has no ".." part is accepted as it stands, absolute names
  // included.
  if (base.IsEmpty()) return path;
  String folder = base;
  if (!IsSeparator(folder.ToCStr()[folder.GetSize() - 1])) folder.AppendChar('/');
  // A name starting with a separator must begin with the folder text byte for byte, trailing
  // separator included. With base "/m", "/m/a.png" passes, while "/mx/a.png" and "/n/a.png" are
  // refused.
  if (IsSeparator(path.ToCStr()[0])) {
    return std::strncmp(path.ToCStr(), folder.ToCStr(), folder.GetSize()) == 0 ? path : String();
  }
  // Absolute forms not starting with a separator are refused, and the remaining relative names are
  // joined to the folder.
  if (String::HasAbsolutePath(path.ToCStr())) return String();
  return folder.Concat(path);
}

ImageCreator::ImageCreator(State* imageFileRegistry, TextureManager* manager)
    : State(State_ImageCreator), registry_(imageFileRegistry), manager_(manager) {
  // Both references are taken here and released in the destructor, so either may be null.
  if (registry_) registry_->AddRef();
  if (manager_) manager_->AddRef();
}

ImageCreator::~ImageCreator() {
  if (registry_) registry_->Release();
  if (manager_) manager_->Release();
}

ImageCreateArgs ImageCreator::MakeArgs(const ImageCreateInfo& info) const {
  ImageCreateArgs args;
  args.Use = info.Use;
  args.Heap = info.Heap;
  args.Manager = manager_;
  // Only Kind 3 sets a format, alpha-only; every other Kind leaves Format 0.
  args.Format = info.Kind == 3 ? ImageFormat(Format_A8) : 0;
  return args;
}

Image* ImageCreator::CreateImage(const ImageCreateInfo& info, ImageSource* source) {
  return source ? source->CreateImage(MakeArgs(info)) : nullptr;
}

File* ImageCreator::OpenByName(const ImageCreateInfo& info, const String& name) const {
  if (StartsWith(name, "http://") || StartsWith(name, "https://")) {
    auto* buffer = new MemoryBuffer;
    if (!buffer) return nullptr;
    File* file = nullptr;
    // Web names bypass ConfineImagePath. The fetched body must be non-empty and fit the int32 size
    // MemoryFile takes; otherwise no file is returned. This function's reference to the buffer is
    // dropped either way.
    if (HttpRequest(&buffer->Bytes, name) && buffer->GetSize() > 0 && buffer->GetSize() <= size_t(INT32_MAX)) {
      file = new MemoryFile(name.ToCStr(), buffer->GetData(), int32_t(buffer->GetSize()), buffer);
    }
    buffer->Release();
    return file;
  }
  const String path = ConfineImagePath(info.BaseFolder, name);
  if (path.IsEmpty()) return nullptr;
  File* file = info.Opener->OpenFile(path.ToCStr(), File::Open_Read | File::Open_Buffered, 0666);
  // A file that opened but is not valid is released here, so callers only get null or a valid
  // file.
  if (file && !file->IsValid()) {
    file->Release();
    return nullptr;
  }
  return file;
}

Image* ImageCreator::LoadImageFile(const ImageCreateInfo& info, const String& path) {
  if (!info.Registry || !info.Opener) return nullptr;
  String name = path;
  if (LacksExtension(name)) {
    const uint32_t formats = manager_ ? manager_->GetSupportedFileFormats() : 0;
    static constexpr struct {
      uint32_t bit;
      const char* extension;
    } kTwins[] = {{0x1, ".dds"}, {0x10, ".yif"}, {0x8, ".pvr"}};
    bool found = false;
    // Twins are tried in the order dds, yif, pvr, each only when the manager reports its bit, and
    // the first whose confined path has a modify time of at least zero wins. For example, "logo"
    // with bit 0x10 set and "logo.yif" present loads "logo.yif". When none is found, ".tga" is
    // appended without any check.
    for (const auto& twin : kTwins) {
      if (!(formats & twin.bit)) continue;
      const String candidate = name.ConcatText(twin.extension);
      const String local = ConfineImagePath(info.BaseFolder, candidate);
      if (!local.IsEmpty() && info.Opener->GetFileModifyTime(local.ToCStr()) >= 0) {
        name = candidate;
        found = true;
        break;
      }
    }
    if (!found) name.AppendText(".tga");
  }
  File* file = OpenByName(info, name);
  if (!file) return nullptr;
  const ImageCreateArgs args = MakeArgs(info);
  // The start position lets the fallback rewind after a reader has consumed bytes. If the seek
  // fails, no image is made.
  const int64_t start = file->LTell();
  Image* image = nullptr;
  ImageFileReader* reader = nullptr;
  ImageSource* source = nullptr;
  info.Registry->DetectFormat(&reader, file);
  if (reader) source = reader->ReadImageSource(file, args);
  if (source) {
    // Goes through the virtual CreateImage, so a derived creator also decides how detected sources
    // become images.
    image = CreateImage(info, source);
    source->Release();
  } else if (file->LSeek(start, File::Seek_Set) == start) {
    image = info.Registry->ReadImage(file, args);
  }
  file->Release();
  return image;
}

Image* ImageCreator::LoadImage(const ImageCreateInfo& info, const String& path) {
  Image* image = LoadImageFile(info, path);
  if (image) return image;
  const String extension = path.GetExtension();
  // Names without an extension already had their twins tried, and a failed ".dds" name (matched in
  // any case) is not retried. For example, a failing "a.png" is retried as "a.dds".
  if (extension.IsEmpty() || std::strcmp(extension.ToLower().ToCStr(), ".dds") == 0) return nullptr;
  String twin = path;
  twin.StripExtension();
  twin.AppendText(".dds");
  return LoadImageFile(info, twin);
}

}  // namespace Calyxa::Render
