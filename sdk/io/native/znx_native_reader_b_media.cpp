// The media and shading objects of a native file, in either layout, that carry more than
// properties: videos (with their embedded content and the relative-name fallback), layered
// textures, containers with their embedded template files and the files a 6.x binding table
// embeds.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_field_values.h"
#include "sdk/io/native/znx_native_media_paths.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_container_template.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

constexpr const char* kMediaExtractOption = "Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData";
// Blend modes a layered texture knows; any other value from the file becomes the default.
constexpr int32_t kMediaLastBlendMode = 30;
constexpr int32_t kMediaDefaultBlendMode = 5;

bool MediaExtractOn(const ZnxIOSettings* settings) {
  return settings ? settings->GetBoolProp(kMediaExtractOption, true) : true;
}

// The file name of a template: the last dotted part of its name, which may come from the
// file and so never chooses a folder.
ZnxString MediaTemplateFileName(const ZnxString& templateName) {
  const int32_t dot = templateName.ReverseFind('.');
  std::string part = dot >= 0 ? templateName.Mid(static_cast<uint64_t>(dot) + 1).CStr() : templateName.CStr();
  for (char& c : part) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return ZnxString(part.c_str()) + ".template";
}

}  // namespace

bool ZnxNativeReaderB::ReadVideo(ZnxVideo* video) {
  ZnxFieldStream* stream = GetStream();
  if (!video || !stream) return false;
  if (ZnxObjectCast<ZnxVideo>(video->GetPageSource())) {
    // A reference clone takes its names from the video it refers to.
    ReadPropertiesOnly(video);
    return !video->GetFileName().IsEmpty();
  }
  ReadPropertiesOnly(video);
  video->SetUseMipMap(stream->ReadIntField("UseMipMap", 0) != 0);
  ZnxString fileName = video->GetFileName();
  if (IsNativeSixLayout(stream)) {
    // 6.x files from version 101 on say themselves whether the video kept its original form.
    if (stream->ReadIntField("Version", 0) > 100) {
      video->SetOriginalFormat(stream->ReadIntField("OriginalFormat", 0) != 0);
      video->SetOriginalFilename(stream->ReadStringField("OriginalFilename", ""));
    }
  }
  stream->ReadStringField("Filename", "");  // read, not used: the "Path" property names the file
  ZnxString relative = stream->ReadStringField("RelativeFilename", "");
  if (!IsNativeSixLayout(stream)) {
    video->SetOriginalFormat(true);
    video->SetOriginalFilename(fileName.CStr());
  }
  const ZnxIOSettings* settings = mContext->mIOSettings;
  ZnxNativePlaceVideoFile(stream, settings, MediaExtractOn(settings), video, fileName, relative);
  return !video->GetFileName().IsEmpty();
}

bool ZnxNativeReaderB::ReadLayeredTexture(ZnxLayeredTexture* texture) {
  ZnxFieldStream* stream = GetStream();
  if (!texture || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  std::vector<int32_t> modes;
  if (stream->OpenField("BlendModes")) {
    modes = ZnxNativeReadIntValues(stream);
    stream->CloseField();
  }
  const int32_t layers = static_cast<int32_t>(modes.size());
  texture->SetInputCount(layers);
  for (int32_t i = 0; i < layers; ++i) {
    const int32_t mode = modes[static_cast<size_t>(i)];
    texture->SetTextureBlendMode(i, mode >= 0 && mode <= kMediaLastBlendMode ? mode : kMediaDefaultBlendMode);
    texture->SetTextureAlpha(i, 1.0);
  }
  // 6.x layered textures keep no alphas of their own: the scene's fix-ups take them from the
  // textures.
  if (!IsNativeSixLayout(stream) && stream->OpenField("Alphas")) {
    const std::vector<double> alphas = ZnxNativeReadDoubleValues(stream);
    stream->CloseField();
    if (static_cast<int32_t>(alphas.size()) > layers && mStatus) {
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Invalid parameter while reading layered texture Alphas");
    }
    const int32_t used = std::min(layers, static_cast<int32_t>(alphas.size()));
    for (int32_t i = 0; i < used; ++i) {
      const double alpha = alphas[static_cast<size_t>(i)];
      texture->SetTextureAlpha(i, alpha > 0.0 ? (alpha < 1.0 ? alpha : 1.0) : 0.0);
    }
  }
  return ReadPropertiesOnly(texture);
}

bool ZnxNativeReaderB::ReadContainer(ZnxContainer* container) {
  ZnxFieldStream* stream = GetStream();
  if (!container || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(container);
  if (!MediaExtractOn(mContext->mIOSettings)) return true;
  const int32_t contents = stream->GetFieldCount("Content");
  if (contents == 0) return true;
  ZnxContainerTemplate* containerTemplate = container->GetTemplate();
  int32_t next = 0;
  // Extracts the next "Content" field as the template file of the dotted name; `written`
  // gets the path of the file.
  auto extract = [&](const ZnxString& templateName, ZnxString* written) {
    if (next >= contents || !stream->OpenFieldOccurrence("Content", next++)) return false;
    ZnxString folder = stream->GetTemplatesFolder(templateName.CStr(), true);
    if (!folder.IsEmpty() && folder.CStr()[std::strlen(folder.CStr()) - 1] != '/') folder += "/";
    const ZnxString name = MediaTemplateFileName(templateName);
    ZnxString path = name;
    ZnxString relative = name;
    bool wrote = false;
    const bool ok = stream->ExtractEmbeddedFile(path, relative, folder.CStr(), &wrote);
    stream->CloseField();
    // The file as written: the stream may have had to give it another name.
    if (written) *written = ok ? path : folder + name;
    return ok;
  };
  ZnxString templatePath;
  bool result = extract(container->TemplateName.Get<ZnxString>(), &templatePath);
  if (!containerTemplate) return result;
  containerTemplate->ContainerTemplatePath.Set<ZnxString>(templatePath);
  ZnxArray<ZnxString*> extends;
  containerTemplate->ParseTemplate(templatePath.CStr(), extends);
  for (int32_t i = 0; i < extends.GetCount(); ++i) {
    if (next < contents) result = extract(*extends[i], nullptr);
  }
  for (int32_t i = 0; i < extends.GetCount(); ++i) ZnxDelete(extends[i]);
  return result;
}

void ZnxNativeReaderB::ReadBindingTableFiles(ZnxBindingTable* table) {
  ZnxFieldStream* stream = GetStream();
  const ZnxIOSettings* settings = mContext->mIOSettings;
  if (!table || !stream || !MediaExtractOn(settings)) return;
  ZnxString absolute;
  ZnxString relative;
  bool extracted = false;
  for (int32_t i = 0, n = stream->GetFieldCount("File"); i < n; ++i) {
    if (!stream->OpenFieldOccurrence("File", i)) continue;
    if (stream->HasBlock() && stream->EnterBlock()) {
      ZnxString name = stream->ReadStringField("Filename", "");
      ZnxString rel = stream->ReadStringField("RelativeFilename", "");
      if (stream->OpenField("Content")) {
        const ZnxString folder = ZnxNativeMediaFolder(stream, settings);
        bool written = false;
        const bool ok = stream->ExtractEmbeddedFile(name, rel, folder.CStr(), &written);
        stream->CloseField();
        if (ok) {
          absolute += extracted ? "|" : "";
          relative += extracted ? "|" : "";
          absolute += name;
          relative += rel;
          extracted = true;
        }
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  if (!extracted) return;
  table->DescAbsoluteURL.Set<ZnxString>(absolute);
  table->DescRelativeURL.Set<ZnxString>(relative);
}
