/*
 * Implements the reading state. The constructor makes the temporary global settings and keeps them
 * out of the manager's lists. Two maps, id to object and object to id, are kept in step by
 * register, forget and clear. ReadDocumentPath reads both forms of a document path from the
 * current stream. The destructor releases everything the context owns: the stream left in mStream,
 * the templates, the takes, the statistics and both document infos.
 */
#include "sdk/io/native/znx_native_read_context.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"

namespace {
// Objects the reading state owns are kept out of the manager's lists, so that the manager
// never destroys them behind the reader's back.
template <typename T>
T* CreateOwned(ZnxManager* manager, const char* name) {
  T* object = manager ? T::Create(manager, name) : nullptr;
  // A null manager gives no object. The destructor destroys the unregistered object itself.
  if (object) manager->UnregisterObject(object);
  return object;
}
}  // namespace

ZnxNativeReadContext::ZnxNativeReadContext(ZnxManager* manager, ZnxImporter* importer,
                                           ZnxNativeReaderB* reader, ZnxStatus* status)
    : mManager(manager), mImporter(importer), mReader(reader), mStatus(status) {
  // "Cube" and "cube" stay two different names.
  mModelsByName.SetCaseSensitive(true);
  mTempGlobalSettings = CreateOwned<ZnxGlobalSettings>(manager, "TempGlobalSettings");
}

ZnxNativeReadContext::~ZnxNativeReadContext() {
  // A stream still in mStream belongs to the context and is closed and deleted here, so whoever
  // lends a stream must null the field first.
  if (mStream) {
    mStream->Close();
    ZnxDelete(mStream);
    mStream = nullptr;
  }
  mTemplates.DestroyTemplates();
  DestroyTakeInfos();
  ZnxDelete(mStatistics);
  // The nullptr path of the setter destroys the current header info.
  SetHeaderDocumentInfo(nullptr);
  if (mCallerDocumentInfo) mCallerDocumentInfo->Destroy();
  if (mTempGlobalSettings) mTempGlobalSettings->Destroy();
}

void ZnxNativeReadContext::RegisterObject(int64_t id, ZnxObject* object) {
  if (!object) return;
  // emplace keeps an existing key, so each map keeps its first entry independently. Registering an
  // object under id 0 makes it indistinguishable from "not registered" in FindId.
  mObjectsById.emplace(id, object);
  mIdsByObject.emplace(object, id);
}

void ZnxNativeReadContext::RegisterAndConnectObject(int64_t id, ZnxObject* object,
                                                    ZnxObject* container) {
  RegisterObject(id, object);
  // The connection is made even when both ids were already taken by earlier entries.
  if (object && container) container->GetRootProperty().ConnectSource(object);
}

void ZnxNativeReadContext::ForgetObject(ZnxObject* object) {
  auto it = mIdsByObject.find(object);
  if (it == mIdsByObject.end()) return;
  auto byId = mObjectsById.find(it->second);
  // The id entry is erased only when it still points at this object. If the id was first given to
  // another object, that object stays findable.
  if (byId != mObjectsById.end() && byId->second == object) mObjectsById.erase(byId);
  mIdsByObject.erase(it);
}

ZnxObject* ZnxNativeReadContext::FindObject(int64_t id) const {
  auto it = mObjectsById.find(id);
  return it == mObjectsById.end() ? nullptr : it->second;
}

int64_t ZnxNativeReadContext::FindId(const ZnxObject* object) const {
  auto it = mIdsByObject.find(object);
  return it == mIdsByObject.end() ? 0 : it->second;
}

void ZnxNativeReadContext::ClearObjectIds() {
  mObjectsById.clear();
  mIdsByObject.clear();
}

void ZnxNativeReadContext::SetHeaderDocumentInfo(ZnxDocumentInfo* info) {
  // Passing the current pointer again keeps it; passing null destroys it.
  if (mHeaderDocumentInfo && mHeaderDocumentInfo != info) mHeaderDocumentInfo->Destroy();
  mHeaderDocumentInfo = info;
}

ZnxNativeStatistics* ZnxNativeReadContext::GetOrCreateStatistics() {
  if (!mStatistics) mStatistics = ZnxNew<ZnxNativeStatistics>();
  return mStatistics;
}

void ZnxNativeReadContext::DestroyTakeInfos() {
  for (ZnxTakeInfo* take : mTakeInfos) ZnxDelete(take);
  mTakeInfos.Clear();
}

void ZnxNativeReadContext::ReadDocumentPath(ZnxString& root, ZnxString& path, ZnxString& last) {
  // All three outputs are cleared first, so a missing stream or path leaves them empty.
  root.Clear();
  path.Clear();
  last.Clear();
  if (!mStream) return;
  auto take = [&](const char* name, bool isFirst) {
    const char* text = name ? name : "";
    if (isFirst) {
      root = text;
      path = text;
    } else {
      path += "::";
      path += text;
    }
    last = text;
  };
  if (mStream->OpenField("DocumentPath")) {
    // A field with no values leaves all three outputs empty.
    for (int32_t i = 0, n = mStream->GetValueCount(); i < n; ++i) take(mStream->ReadString(), i == 0);
    mStream->CloseField();
    return;
  }
  // A chain of "Document" fields, each inside the block of the one before. The depth is
  // bounded by the field stream's own nesting limit.
  int32_t entered = 0;
  bool isFirst = true;
  while (mStream->OpenField("Document")) {
    take(mStream->ReadString(), isFirst);
    isFirst = false;
    // A field whose block cannot be entered ends the chain and is closed at once, without counting
    // toward the unwind.
    if (!mStream->EnterBlock()) {
      mStream->CloseField();
      break;
    }
    ++entered;
  }
  // Each entered block is left and its field closed, which brings the stream back to the depth it
  // had before the call.
  while (entered-- > 0) {
    mStream->LeaveBlock();
    mStream->CloseField();
  }
}
