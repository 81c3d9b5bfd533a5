#include "sdk/io/native/znx_native_header_info.h"

#include <cstring>

#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"

ZnxDocumentInfo* ReadNativeSceneInfo(ZnxFieldStream* stream, ZnxManager* manager) {
  if (!stream || !manager || !stream->HasBlock()) return nullptr;
  // The field names the object as "SceneInfo::<name>"; the type prefix is not part of it.
  ZnxString name(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
  const char* cut = std::strstr(name.CStr(), "::");
  const ZnxString plain(cut ? cut + 2 : name.CStr());
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(manager, plain.CStr());
  if (!info) return nullptr;
  manager->UnregisterObject(info);
  if (stream->EnterBlock()) {
    ReadProperties70(stream, info);
    stream->LeaveBlock();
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
  if (!stream || !stream->OpenField("SceneInfo")) return true;
  ZnxDocumentInfo* info = ReadNativeSceneInfo(stream, mManager);
  stream->CloseField();
  if (info) {
    DestroySceneInfo();
    mSceneInfo = info;
  }
  return true;
}

ZnxDocumentInfo* ZnxNativeHeaderInfo::TakeSceneInfo() {
  ZnxDocumentInfo* info = mSceneInfo;
  mSceneInfo = nullptr;
  return info;
}
