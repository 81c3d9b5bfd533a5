/*
 * Holds the state of one read. It keeps two maps between ids and objects, which are kept in step,
 * along with the property templates, the take infos, the document information and its copy, and a
 * temporary global settings object, all destroyed with the state. Its helpers read document paths
 * and number or byte arrays from the current field of the stream. Wherever a field supplies fewer
 * values than asked for, the rest are filled with zeros.
 */
#include "sdk/io/native/znx_native_reader_b_state.h"

#include <algorithm>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_statistics.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"

ZnxNativeReaderBState::ZnxNativeReaderBState(ZnxManager* manager, ZnxImporter* importer,
                                             ZnxNativeReaderB* reader, ZnxStatus* status)
    : mManager(manager), mImporter(importer), mReader(reader), mStatus(status), mNodesByName(20) {
  // Names are compared case-sensitively, and the temporary settings object is made only when there
  // is a manager.
  mNodesByName.SetCaseSensitive(true);
  mTempGlobalSettings = manager ? ZnxGlobalSettings::Create(manager, "TempGlobalSettings") : nullptr;
}

ZnxNativeReaderBState::~ZnxNativeReaderBState() {
  ZnxDelete(mStatistics);
  mStatistics = nullptr;
  if (mTempGlobalSettings) mTempGlobalSettings->Destroy();
  if (mDocumentInfoCopy) mDocumentInfoCopy->Destroy();
  for (ZnxTakeInfo* info : mTakeInfos) ZnxDelete(info);
  mTakeInfos.Clear();
  DestroyTemplates();
  mCameraResolutionMode.Clear();
  mCameraName.Clear();
  if (mDocumentInfo) mDocumentInfo->Destroy();
  mIdsByObject.Clear();
  mObjectsById.Clear();
}

void ZnxNativeReaderBState::DestroyTemplates() {
  for (auto& entry : mTemplates) {
    if (entry.GetValue()) entry.GetValue()->Destroy();
  }
  mTemplates.Clear();
}

// Each call destroys the previous copy, so at most one copy exists and the state keeps it. Null is
// returned when there is no document info or no manager. The scene thumbnail is set from the
// original after Copy.
ZnxDocumentInfo* ZnxNativeReaderBState::MakeDocumentInfoCopy() {
  if (mDocumentInfoCopy) mDocumentInfoCopy->Destroy();
  mDocumentInfoCopy = nullptr;
  if (!mDocumentInfo || !mManager) return nullptr;
  mDocumentInfoCopy = ZnxDocumentInfo::Create(mManager, mDocumentInfo->GetName());
  if (!mDocumentInfoCopy) return nullptr;
  mDocumentInfoCopy->Copy(*mDocumentInfo);
  mDocumentInfoCopy->SetSceneThumbnail(mDocumentInfo->GetSceneThumbnail());
  return mDocumentInfoCopy;
}

// ---- identification ----------------------------------------------------------------------------

void ZnxNativeReaderBState::RegisterObject(int64_t id, ZnxObject* object) {
  // Both directions are written together so that FindObject and FindId stay consistent.
  mObjectsById.Insert(id, object);
  mIdsByObject.Insert(object, id);
}

bool ZnxNativeReaderBState::RegisterDocumentObject(int64_t id, ZnxObject* object,
                                                   ZnxDocument* document) {
  RegisterObject(id, object);
  // The id is registered even when the connection is not made. The result is false when the
  // document or object is null or the connection fails.
  return document && object && document->GetRootProperty().ConnectSource(object);
}

// Removes the object from both maps; an object that was never registered is ignored.
void ZnxNativeReaderBState::ForgetObject(ZnxObject* object) {
  auto* entry = mIdsByObject.Find(object);
  if (!entry) return;
  mObjectsById.Remove(entry->GetValue());
  mIdsByObject.Remove(entry);
}

ZnxObject* ZnxNativeReaderBState::FindObject(int64_t id) const {
  const auto* entry = mObjectsById.Find(id);
  return entry ? entry->GetValue() : nullptr;
}

// The id pointer may be null to just test whether the object is registered.
bool ZnxNativeReaderBState::FindId(ZnxObject* object, int64_t* id) const {
  const auto* entry = mIdsByObject.Find(object);
  if (!entry) return false;
  if (id) *id = entry->GetValue();
  return true;
}

// ---- references --------------------------------------------------------------------------------

void ZnxNativeReaderBState::ReadDocumentPath(ZnxString& first, ZnxString& path, ZnxString& last) {
  // Without a stream, all three outputs are left unchanged.
  if (!mStream) return;
  auto take = [&](const char* name, bool isFirst) {
    const char* text = name ? name : "";
    if (isFirst) {
      first = text;
      path = text;
    } else {
      path += "::";
      path += text;
    }
    last = text;
  };
  if (mStream->OpenField("DocumentPath")) {
    // Values "A", "B", "C" give first "A", path "A::B::C" and last "C".
    for (int32_t i = 0, n = mStream->GetValueCount(); i < n; ++i) take(mStream->ReadString(), i == 0);
    mStream->CloseField();
    return;
  }
  // A chain of "Document" fields, each inside the block of the one before. The depth is
  // bounded by the field stream's own nesting limit.
  int32_t entered = 0;
  bool isFirst = true;
  // A Document without a block still contributes its name and ends the chain. The blocks that were
  // entered are left afterwards, innermost first.
  while (mStream->OpenField("Document")) {
    take(mStream->ReadString(), isFirst);
    isFirst = false;
    if (!mStream->EnterBlock()) {
      mStream->CloseField();
      break;
    }
    ++entered;
  }
  while (entered-- > 0) mStream->LeaveBlock();
}

// ---- arrays of the current field ---------------------------------------------------------------

void ZnxNativeReaderBState::ReadBytes(int32_t length, uint8_t* buffer) {
  // At most length bytes are copied and the rest zeroed. For length 8 with 5 values, 5 bytes are
  // copied and 3 are zeroed; with no stream or no values, all 8 are zero.
  if (length <= 0 || !buffer) return;
  int32_t count = 0;
  const uint8_t* values = mStream ? mStream->ReadUnsignedCharArray(&count) : nullptr;
  const int32_t copied = values ? std::clamp(count, 0, length) : 0;
  if (copied > 0) std::memcpy(buffer, values, static_cast<size_t>(copied));
  std::memset(buffer + copied, 0, static_cast<size_t>(length - copied));
}

void ZnxNativeReaderBState::ReadDoubles(int32_t count, double* buffer) {
  if (count <= 0 || !buffer) return;
  int32_t available = 0;
  // Works like ReadBytes: at most count values are copied and the remainder is set to 0.0.
  const double* values = mStream ? mStream->ReadDoubleArray(&available) : nullptr;
  const int32_t copied = values ? std::clamp(available, 0, count) : 0;
  for (int32_t i = 0; i < copied; ++i) buffer[i] = values[i];
  for (int32_t i = copied; i < count; ++i) buffer[i] = 0.0;
}

void ZnxNativeReaderBState::ReadIntsInto(ZnxLayerElementArray& array) {
  int32_t count = 0;
  const int32_t* values = mStream ? mStream->ReadIntArray(&count) : nullptr;
  // A missing stream, missing values or a negative count leaves the array resized to zero.
  if (!values || count < 0) count = 0;
  array.Resize(count);
  for (int32_t i = 0; i < count; ++i) array.SetAt(i, &values[i], 10);
}
