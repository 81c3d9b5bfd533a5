/*
 * Writes the scene info, thumbnail and global settings fields of a native file. Each opens a field
 * and its block, writes fixed entries, takes a progress step, writes the object's own properties,
 * and closes block then field. The thumbnail is written inside the scene info block, before the
 * document metadata.
 */
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_scene_info_fields.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_thumbnail.h"

void ZnxNativeWriteContext::WriteSceneInfo(ZnxDocumentInfo* info) {
  if (!mStream || !info) return;
  mStream->BeginField("SceneInfo");
  mStream->WriteString("SceneInfo::GlobalInfo");
  mStream->WriteString("UserData");
  mStream->BeginBlock();
  mStream->WriteStringField("Type", "UserData");
  mStream->WriteIntField("Version", 100);
  if (ZnxThumbnail* thumbnail = info->GetSceneThumbnail()) WriteThumbnailField(thumbnail);
  ZnxWriteDocumentMetaData(mStream, info);
  ProgressStep(info);
  WriteObjectProperties(info);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxNativeWriteContext::WriteThumbnailField(ZnxThumbnail* thumbnail) {
  // A thumbnail whose size is eNotSet writes no field at all.
  if (!mStream || !thumbnail || thumbnail->GetSize() == ZnxThumbnail::eNotSet) return;
  mStream->BeginField("Thumbnail");
  mStream->BeginBlock();
  ZnxWriteThumbnailFields(mStream, thumbnail, mSeven);
  ProgressStep(thumbnail);
  WriteObjectProperties(thumbnail);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxNativeWriteContext::WriteGlobalSettings(ZnxGlobalSettings* settings) {
  if (!mStream || !settings) return;
  mStream->BeginField("GlobalSettings");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 1000);
  ProgressStep(settings);
  WriteObjectProperties(settings);
  mStream->EndBlock();
  mStream->EndField();
}
