/*
 * Links cameras and lights to picture files through media names after a document is read. One pass
 * over the document's file textures cleans each file name, fills an empty relative name from the
 * stream, and records one file and media name pair per texture, in order. A second pass runs for
 * scenes only: each camera background, camera foreground and light file name that matches a
 * recorded media name is replaced with that texture's cleaned file.
 */
#include "sdk/io/native/znx_native_media_names.h"

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

struct MediaNamesEntry {
  ZnxString mFile;
  ZnxString mMedia;
};

const ZnxString* MediaNamesFileOf(const std::vector<MediaNamesEntry>& entries, const char* media) {
  // A null or empty media name matches nothing, so a texture with an empty media name never links
  // a camera or light.
  if (!media || !*media) return nullptr;
  // The search runs in texture order and returns the first match, so the first texture with a
  // shared name wins.
  for (const MediaNamesEntry& entry : entries) {
    if (std::strcmp(entry.mMedia.CStr(), media) == 0) return &entry.mFile;
  }
  return nullptr;
}

}  // namespace

void ResolveNativeMediaNames(ZnxDocument* document, const ZnxFieldStream* stream) {
  if (!document) return;
  std::vector<MediaNamesEntry> entries;
  for (int32_t i = 0, n = document->GetSourceObjectCount<ZnxFileTexture>(); i < n; ++i) {
    ZnxFileTexture* texture = document->GetSourceObject<ZnxFileTexture>(i);
    const ZnxString cleaned = ZnxPathUtils::Clean(texture->GetFileName());
    texture->SetFileName(cleaned.CStr());
    // A relative name that is already set is kept, and with no stream an empty one stays empty.
    if (!*texture->GetRelativeFileName() && stream) {
      texture->SetRelativeFileName(stream->GetRelativeToFile(cleaned.CStr()).CStr());
    }
    entries.push_back({cleaned, texture->GetMediaName()});
  }
  auto* scene = ZnxObjectCast<ZnxScene>(document);
  // A document that is not a scene stops here, once its textures are cleaned.
  if (!scene) return;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxCamera>(); i < n; ++i) {
    ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(i);
    if (const ZnxString* file = MediaNamesFileOf(entries, camera->GetBackgroundMediaName())) {
      camera->SetBackgroundTextureName(file->CStr());
    }
    if (const ZnxString* file = MediaNamesFileOf(entries, camera->GetForegroundMediaName())) {
      camera->SetForegroundTextureName(file->CStr());
    }
  }
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxLight>(); i < n; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    // The light's "FileName" holds a media name, and it is replaced only when that name matches a
    // texture; otherwise it is kept.
    const ZnxString name = light->FileName.Get<ZnxString>();
    if (const ZnxString* file = MediaNamesFileOf(entries, name.CStr())) light->FileName.Set<ZnxString>(*file);
  }
}
