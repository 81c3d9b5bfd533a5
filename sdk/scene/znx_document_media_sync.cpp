// Videos that stand for the files textures and light gobos use: writers call this so that a
// file carries one video object per image file.

#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// Looks through the document's videos in order and returns the first whose file name matches
// exactly; null entries are skipped.
ZnxVideo* MediaSyncFindVideo(ZnxDocument* document, const ZnxString& fileName) {
  const int32_t count = document->GetSourceObjectCount<ZnxVideo>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxVideo* video = document->GetSourceObject<ZnxVideo>(i);
    if (video && video->GetFileName() == fileName) return video;
  }
  return nullptr;
}

// The video of the file, found or made, connected to the user; true when one was made.
bool MediaSyncConnect(ZnxDocument* document, ZnxObject* user, const ZnxString& fileName, const char* relative,
                      const char* name, ZnxArray<ZnxObject*>* created, ZnxArray<ZnxObject*>* connections) {
  // A user that already has any video is left alone. So is a user with neither a file name nor a
  // relative name. Both cases count as nothing made.
  if (user->GetSourceObjectCount<ZnxVideo>() > 0 || (fileName.IsEmpty() && (!relative || !*relative))) return false;
  // With only a relative name there is no lookup, so each such user gets a video of its own.
  ZnxVideo* video = fileName.IsEmpty() ? nullptr : MediaSyncFindVideo(document, fileName);
  bool made = false;
  if (!video) {
    // The cast picks the overload that creates the video inside the document, so a later
    // MediaSyncFindVideo in the same pass can find and share it.
    video = ZnxVideo::Create(static_cast<ZnxObject*>(document), name);
    if (!video) return false;
    if (!fileName.IsEmpty()) video->SetFileName(fileName.CStr());
    if (relative && *relative) video->SetRelativeFileName(relative);
    made = true;
    // Only new videos go into created; a video that was found is reported through connections
    // alone.
    if (created) created->Add(video);
  }
  // The pair is recorded only when the connection succeeds, and always as two entries, video
  // first.
  if (user->GetRootProperty().ConnectSource(video) && connections) {
    connections->Add(video);
    connections->Add(user);
  }
  // A made video still counts when its connection failed.
  return made;
}

}  // namespace

int32_t ZnxDocument::SyncMediaObjects(ZnxArray<ZnxObject*>* created, ZnxArray<ZnxObject*>* connections) {
  int32_t made = 0;
  const int32_t textures = GetSourceObjectCount<ZnxFileTexture>();
  for (int32_t i = 0; i < textures; ++i) {
    ZnxFileTexture* texture = GetSourceObject<ZnxFileTexture>(i);
    const ZnxString fileName = texture->GetFileName();
    const ZnxString mediaName = texture->GetMediaName();
    const char* relative = texture->GetRelativeFileName();
    // A texture with only a media name passes this check. MediaSyncConnect then returns false for
    // it, because it has no file name and no relative name.
    if (fileName.IsEmpty() && mediaName.IsEmpty() && (!relative || !*relative)) continue;
    // The media name wins; without one, the new video is named after the file-name part of the
    // path.
    const ZnxString name = !mediaName.IsEmpty() ? mediaName : ZnxPathUtils::GetFileName(fileName.CStr());
    made += MediaSyncConnect(this, texture, fileName, relative, name.CStr(), created, connections) ? 1 : 0;
  }
  const int32_t lights = GetSourceObjectCount<ZnxLight>();
  for (int32_t i = 0; i < lights; ++i) {
    ZnxLight* light = GetSourceObject<ZnxLight>(i);
    const ZnxString gobo = light->FileName.GetString();
    // Gobos carry no relative name, so an empty FileName leaves nothing to match.
    if (gobo.IsEmpty()) continue;
    made += MediaSyncConnect(this, light, gobo, nullptr, ZnxPathUtils::GetFileName(gobo.CStr()).CStr(), created,
                             connections) ? 1 : 0;
  }
  return made;
}
