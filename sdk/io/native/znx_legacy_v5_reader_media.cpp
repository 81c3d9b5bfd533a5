// The old layout's "Media" section: video clips, with their embedded bytes extracted into the
// scene's media folder, and the textures, camera backgrounds and light gobos that name them.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_blocks.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_media_paths.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

constexpr const char* kV5MediaExtractOption = "Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData";

using V5ClipTable = std::vector<std::pair<ZnxString, ZnxString>>;

// The last part of a name from the file, either separator; empty when it names no file.
std::string V5MediaPlainName(const char* path) {
  const std::string text = path ? path : "";
  const size_t cut = text.find_last_of("/\\");
  std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
  if (name == "." || name == ".." || name.find(':') != std::string::npos) name.clear();
  return name;
}

// The media folder and its numbered sub-folders, in the order a medium of that name takes them.
std::string V5MediaCandidate(const std::string& folder, int k) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  return k == 0 ? base : base + std::to_string(k) + "/";
}

// The first of those folders where the name is free: a file that is already there is never
// replaced by a medium of the scene. -1 when none is.
int V5MediaFreeFolder(const std::string& folder, const std::string& name) {
  for (int k = 0; k < 1000; ++k) {
    if (name.empty() || !ZnxFileUtils::Exist((V5MediaCandidate(folder, k) + name).c_str())) return k;
  }
  return -1;
}

bool V5MediaSameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) return false;
  std::istreambuf_iterator<char> end;
  return std::equal(std::istreambuf_iterator<char>(first), end, std::istreambuf_iterator<char>(second), end);
}

const ZnxString* V5MediaFindClip(const V5ClipTable& clips, const char* name) {
  for (const auto& clip : clips) {
    if (clip.first == name) return &clip.second;
  }
  return nullptr;
}

}  // namespace

ZnxString ZnxLegacyV5Reader::ResolveClipPath() {
  ZnxFieldStream* stream = mStream;
  if (stream->ReadIntField("Version", 100) > 100) {
    stream->ReadBoolField("OriginalFormat", true);     // read and not used
    stream->ReadStringField("OriginalFilename", "");  // read and not used
  }
  ZnxString fileName(stream->ReadStringField("Filename", ""));
  ZnxString relative(stream->ReadStringField("RelativeFilename", ""));
  const bool extract = Option(kV5MediaExtractOption, true);
  if (stream->OpenField("Content")) {
    bool extracted = false;
    if (extract) {
      // The stream writes under a plain name inside the media folder only; a different file
      // already at that name stays, and the medium goes to a free name beside it.
      const std::string name = V5MediaPlainName(fileName.CStr());
      const std::string media = ZnxNativeMediaFolder(stream, GetIOSettings()).CStr();
      const int free = media.empty() ? 0 : V5MediaFreeFolder(media, name);
      if (free < 0) {
        stream->CloseField();
        return ResolveMediaPath(fileName.CStr(), relative.CStr());
      }
      const std::string folder = media.empty() ? media : V5MediaCandidate(media, free);
      extracted = stream->ExtractEmbeddedFile(fileName, relative, folder.c_str(), nullptr);
      const std::string written = folder + name;
      for (int k = 0; extracted && !media.empty() && k < free && fileName == written.c_str(); ++k) {
        // The same medium read again: the copy an earlier read left serves.
        const std::string earlier = V5MediaCandidate(media, k) + name;
        if (!V5MediaSameBytes(earlier, written)) continue;
        std::remove(written.c_str());
        fileName = earlier.c_str();
        relative = stream->GetRelativeToFile(earlier.c_str());
      }
    }
    stream->CloseField();
    if (extracted || !extract) return fileName;
  }
  return extract ? ResolveMediaPath(fileName.CStr(), relative.CStr()) : fileName;
}

void ZnxLegacyV5Reader::ReadMedia(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  V5ClipTable clips;
  // "Media" holds a "Video" block of one "Video" field per medium.
  if (IsOldLayout()) {
    ZnxLegacyV5InBlock(stream, "Media", [&] {
      ZnxLegacyV5InBlock(stream, "Video", [&] {
        const int32_t count = stream->GetFieldCount("Video");
        for (int32_t i = 0; i < count; ++i) {
          if (!stream->OpenFieldOccurrence("Video", i)) continue;
          const ZnxString name(StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : ""));
          if (!name.IsEmpty() && !V5MediaFindClip(clips, name.CStr()) && stream->EnterBlock()) {
            if (ZnxString(stream->ReadStringField("Type", "")) == "Clip") {
              const ZnxString path = ResolveClipPath();
              if (!path.IsEmpty()) clips.emplace_back(name, path);
            }
            stream->LeaveBlock();
          }
          stream->CloseField();
        }
      });
    });
  }
  if (clips.empty()) return;
  const bool extract = Option(kV5MediaExtractOption, true);
  for (ZnxFileTexture* texture : CollectFileTextures(scene)) {
    const ZnxString* path = V5MediaFindClip(clips, texture->GetMediaName().CStr());
    if (!path) continue;
    texture->SetFileName(ZnxPathUtils::Clean(path->CStr()).CStr());
    if (!*texture->GetRelativeFileName()) {
      texture->SetRelativeFileName(stream->GetRelativeToFile(texture->GetFileName()).CStr());
    }
    if (extract && !ZnxFileUtils::Exist(texture->GetFileName())) {
      const ZnxString beside = ZnxNativeFindBesideScene(stream, texture->GetRelativeFileName());
      if (!beside.IsEmpty()) texture->SetFileName(beside.CStr());
    }
  }
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxCamera>(); i < n; ++i) {
    ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(i);
    const char* media = camera->GetBackgroundMediaName();
    const ZnxString* path = media ? V5MediaFindClip(clips, StripTypePrefix(media)) : nullptr;
    if (path) camera->SetBackgroundFileName(ZnxPathUtils::Clean(path->CStr()).CStr());
  }
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxLight>(); i < n; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    const ZnxString* path = V5MediaFindClip(clips, light->FileName.Get<ZnxString>().CStr());
    if (path) light->FileName.Set<ZnxString>(ZnxPathUtils::Clean(path->CStr()));
  }
}
