#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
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
  mStream->BeginField("MetaData");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  mStream->WriteStringField("Title", info->mTitle.CStr());
  mStream->WriteStringField("Subject", info->mSubject.CStr());
  mStream->WriteStringField("Author", info->mAuthor.CStr());
  mStream->WriteStringField("Keywords", info->mKeywords.CStr());
  mStream->WriteStringField("Revision", info->mRevision.CStr());
  mStream->WriteStringField("Comment", info->mComment.CStr());
  mStream->EndBlock();
  mStream->EndField();
  ProgressStep(info);
  WriteObjectProperties(info);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxNativeWriteContext::WriteThumbnailField(ZnxThumbnail* thumbnail) {
  if (!mStream || !thumbnail || thumbnail->GetSize() == ZnxThumbnail::eNotSet) return;
  const uint8_t* image = thumbnail->GetThumbnailImage();
  const int64_t length = image ? static_cast<int64_t>(thumbnail->GetSizeInBytes()) : 0;
  mStream->BeginField("Thumbnail");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  mStream->WriteIntField("Format", thumbnail->GetDataFormat());
  mStream->WriteIntField("Size", thumbnail->GetSize());
  mStream->WriteIntField("ImageEncoding", 0);
  mStream->BeginField("ImageData");
  if (mSeven) {
    mStream->WriteUnsignedCharArray(length, image);
  } else {
    for (int64_t i = 0; i < length; ++i) mStream->WriteInt(image[i]);
  }
  mStream->EndField();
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
