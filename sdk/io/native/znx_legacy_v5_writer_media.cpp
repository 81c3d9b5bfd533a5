// The Media section of a version-5 file: every file texture's file and every camera's
// background file, each once under a unique media name, embedded when asked. The names are
// kept by the writer for the texture and camera sections; the scene's objects keep theirs.

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/writer/znx_native_embedded_collector.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

struct MediaList {
  std::vector<ZnxString> mPaths;
  std::vector<ZnxString> mNames;

  // The name of the path, listed on first sight under a name no earlier entry has.
  ZnxString Enter(const ZnxString& path, const ZnxString& base) {
    const int32_t known = FindNameInList(path.CStr(), mPaths);
    if (known >= 0) return mNames[static_cast<size_t>(known)];
    ZnxString name = base;
    for (int32_t n = 1; FindNameInList(name.CStr(), mNames) >= 0; ++n) name = base + std::to_string(n).c_str();
    mPaths.push_back(path);
    mNames.push_back(name);
    return name;
  }
};

// The part after the last '/' (else the last '\\'), with or without its extension.
ZnxString MediaBaseName(const ZnxString& path, bool withExtension) {
  const char* text = path.CStr();
  const char* slash = std::strrchr(text, '/');
  if (!slash) slash = std::strrchr(text, '\\');
  std::string base(slash ? slash + 1 : text);
  if (!withExtension) {
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
  }
  return ZnxString(base.c_str());
}

}  // namespace

ZnxString ZnxLegacyV5Writer::GetMediaName(const ZnxObject* object) const {
  const auto found = mMediaNames.find(object);
  return found == mMediaNames.end() ? ZnxString() : found->second;
}

bool ZnxLegacyV5Writer::WriteMedia(ZnxScene* scene, bool embed, int32_t* count) {
  MediaList media;
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxTexture>(); ++i) {
    auto* texture = ZnxObjectCast<ZnxFileTexture>(scene->GetSourceObject<ZnxTexture>(i));
    if (!texture) continue;
    const ZnxString path = ZnxPathUtils::Clean(texture->GetFileName());
    const ZnxString base = MediaBaseName(path, false);
    mMediaNames[texture] = path.IsEmpty() || base.IsEmpty() ? base : media.Enter(path, base);
  }
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxCamera>(); ++i) {
    ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(i);
    if (!camera) continue;
    const char* file = camera->GetBackgroundFileName();
    const ZnxString path = ZnxPathUtils::Clean(file ? file : "");
    const ZnxString base = MediaBaseName(path, true);
    mMediaNames[camera] = path.IsEmpty() || base.IsEmpty() ? base : media.Enter(path, base);
  }
  mStream->BeginField("Media");
  mStream->BeginBlock();
  mStream->BeginField("Video");
  mStream->BeginBlock();
  for (size_t i = 0; i < media.mPaths.size(); ++i) {
    mStream->BeginField("Video");
    mStream->WriteZnxString(media.mNames[i]);
    mStream->BeginBlock();
    mStream->WriteStringField("Type", "Clip");
    WriteMediaContent(media.mPaths[i], embed);
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();
  if (count) *count = static_cast<int32_t>(media.mPaths.size());
  return true;
}

bool ZnxLegacyV5Writer::WriteMediaContent(const ZnxString& path, bool embed) {
  const ZnxString output = mStream->GetFileName();
  const ZnxString outputFolder = ZnxPathUtils::GetFolderName(output.CStr());
  ZnxString relative = path;
  if (!outputFolder.IsEmpty()) relative = ZnxPathUtils::GetRelativeFilePath((outputFolder + "/").CStr(), path.CStr());
  // Only files from the output's and the scene's folders are copied into the file: a scene
  // from an untrusted import cannot make the writer copy any readable file.
  bool allowed = false;
  if (embed && mStream->IsBinary() && !output.IsEmpty()) {
    const ZnxString full = ZnxPathUtils::Resolve(output.CStr());
    std::vector<std::string> folders{ZnxPathUtils::GetFolderName(full.CStr()).CStr(),
                                     ZnxPathUtils::ChangeExtension(full.CStr(), ".znm").CStr()};
    const ZnxXRefDocumentFolders scene = ZnxXRefDocumentFolders::FromDocument(mCurrentScene);
    for (const ZnxString* folder : {&scene.mDocument, &scene.mDocumentMedia, &scene.mSource, &scene.mSourceMedia})
      if (!folder->IsEmpty()) folders.emplace_back(folder->CStr());
    allowed = ZnxEmbeddedFileCollector::IsInsideFolders(ZnxPathUtils::Resolve(path.CStr()).CStr(), folders);
  }
  if (allowed) {
    mStream->WriteIntField("Version", 101);
    mStream->WriteIntField("OriginalFormat", 1);
    mStream->WriteStringField("OriginalFilename", path.CStr());
  }
  mStream->WriteStringField("Filename", path.CStr());
  mStream->WriteStringField("RelativeFilename", relative.CStr());
  if (!allowed) return true;
  mStream->BeginField("Content");
  const bool embedded = mStream->EmbedFile(path.CStr(), relative.CStr());
  mStream->EndField();
  return embedded;
}

void ZnxLegacyV5Writer::WriteLiveVideo() {
  mStream->BeginField("Video");
  mStream->WriteString("Video input 1");
  mStream->BeginBlock();
  mStream->WriteStringField("Type", "Live");
  mStream->WriteIntField("Input", 0);
  mStream->WriteIntField("Format", 0);
  mStream->WriteIntField("Interleave", 0);
  mStream->WriteIntField("Delay", 0);
  mStream->WriteIntField("Online", 0);
  mStream->EndBlock();
  mStream->EndField();
}
