/*
 * Reads the scene-info block of a native file into a document info and keeps it for the file
 * header. ReadNativeSceneInfo enters the block and passes its Type to ReadNativeSceneInfoBlock,
 * which accepts only "UserData" and reads the thumbnail, the metadata and the properties in either
 * layout. ZnxNativeHeaderInfo owns the result until TakeSceneInfo hands it out; Reset and the
 * destructor destroy whatever it still holds.
 */
#include "sdk/io/native/znx_native_header_info.h"

#include <strings.h>

#include <cstring>

#include "sdk/foundation/znx_progress.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_scene_thumbnail.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"

ZnxDocumentInfo* ReadNativeSceneInfo(ZnxFieldStream* stream, ZnxManager* manager, ZnxProgress* progress) {
  if (!stream || !manager || !stream->EnterBlock()) return nullptr;
  const ZnxString type(stream->ReadStringField("Type", ""));
  ZnxDocumentInfo* info = ReadNativeSceneInfoBlock(stream, manager, type.CStr(), progress);
  stream->LeaveBlock();
  return info;
}

ZnxDocumentInfo* ReadNativeSceneInfoBlock(ZnxFieldStream* stream, ZnxManager* manager, const char* type,
                                          ZnxProgress* progress) {
  // The type comparison ignores case; any other type gives null without reading anything.
  if (!stream || !manager || !type || strcasecmp(type, "UserData") != 0) return nullptr;
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(manager, "");
  if (!info) return nullptr;
  // Once unregistered from the manager, the info belongs to the caller, who must Destroy it.
  manager->UnregisterObject(info);
  stream->ReadIntField("Version", 0);  // read and not used
  info->SetSceneThumbnail(ReadNativeSceneThumbnail(stream, manager, progress, IsNativeSixLayout(stream)));
  if (stream->OpenField("MetaData")) {
    if (stream->EnterBlock()) {
      stream->ReadIntField("Version", 0);  // read and not used
      info->mTitle = stream->ReadStringField("Title", "");
      info->mSubject = stream->ReadStringField("Subject", "");
      info->mAuthor = stream->ReadStringField("Author", "");
      info->mKeywords = stream->ReadStringField("Keywords", "");
      info->mRevision = stream->ReadStringField("Revision", "");
      info->mComment = stream->ReadStringField("Comment", "");
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  if (progress) progress->Update(1.0f, info->GetName());
  // The same layout test picks between the six-layout property block and Properties70.
  if (IsNativeSixLayout(stream)) {
    ReadNativeSixPropertiesBlock(stream, info, true);
  } else {
    ReadProperties70(stream, info);
  }
  return info;
}

ZnxNativeHeaderInfo::~ZnxNativeHeaderInfo() { DestroySceneInfo(); }

void ZnxNativeHeaderInfo::DestroySceneInfo() {
  if (mSceneInfo) mSceneInfo->Destroy();
  mSceneInfo = nullptr;
}

void ZnxNativeHeaderInfo::Reset() {
  ZnxFileHeaderInfo::Reset();
  DestroySceneInfo();
}

bool ZnxNativeHeaderInfo::ReadExtraFields(ZnxFieldStream* stream) {
  // An absent SceneInfo field, or one that fails to read, leaves the header as it was and still
  // succeeds.
  if (!stream || !stream->OpenField("SceneInfo")) return true;
  ZnxDocumentInfo* info = ReadNativeSceneInfo(stream, mManager);
  stream->CloseField();
  if (info) {
    // The previous info is destroyed only once a new one has been read.
    DestroySceneInfo();
    mSceneInfo = info;
  }
  return true;
}

ZnxDocumentInfo* ZnxNativeHeaderInfo::TakeSceneInfo() {
  ZnxDocumentInfo* info = mSceneInfo;
  // Clearing the pointer moves ownership to the caller, so Reset and the destructor no longer
  // destroy it.
  mSceneInfo = nullptr;
  return info;
}
