/*
 * Implements a layer element whose direct array holds one entry per user-defined channel. The
 * constructor stores the channel types and makes owned strings from the names. AllocateArrays
 * fills each entry with a new element array for types 9 through 12 and null for the rest, and
 * Clear deletes those arrays before emptying names, types and both base arrays. Accessors read a
 * channel's type, name and array by index and give a default or null outside the range. Streaming
 * writes only placeholders for the channel entries, so a reader must already hold an element with
 * the same channel count.
 */
#include "sdk/scene/znx_layer_element_user_data.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/object/znx_data_types.h"

namespace {

// True for type codes 9 through 12 inclusive, the only types that AllocateArrays gives a value
// array; channels of any other type keep a null entry, which callers of GetChannelArray must allow
// for.
bool HasChannelArray(int32_t type) { return type >= 9 && type <= 12; }

}  // namespace

ZnxLayerElementUserData::ZnxLayerElementUserData(int32_t id,
                                                 const ZnxArray<ZnxDataType>& dataTypes,
                                                 const ZnxArray<const char*>& dataNames)
    : ZnxLayerElementTemplate<ZnxLayerElementArray*>(eUserData), mId(id), mDataTypes(dataTypes) {
  // A null name becomes an empty string, so each entry of mDataNames is non-null; its count
  // follows dataNames, not dataTypes, so the name count and channel count can differ.
  for (const char* name : dataNames) mDataNames.Add(ZnxNew<ZnxString>(name ? name : ""));
}

// Runs Clear so the channel arrays and name strings held by the element are freed with it.
ZnxLayerElementUserData::~ZnxLayerElementUserData() { Clear(); }

ZnxLayerElementUserData* ZnxLayerElementUserData::Create(ZnxLayerContainer* owner,
                                                         const char* name, int32_t id,
                                                         const ZnxArray<ZnxDataType>& dataTypes,
                                                         const ZnxArray<const char*>& dataNames) {
  // Placement new into ZnxMalloc storage; Finish then receives the object with its owner, name and
  // data type, and its result is cast back.
  auto* element = new (ZnxMalloc(sizeof(ZnxLayerElementUserData)))
      ZnxLayerElementUserData(id, dataTypes, dataNames);
  return static_cast<ZnxLayerElementUserData*>(
      Finish(element, owner, name, ZnxLayerElementUserDataDT));
}

ZnxLayerElementUserData* ZnxLayerElementUserData::Clone(ZnxLayerContainer* owner,
                                                        const ZnxLayerElementUserData* source) {
  // A null source gives null and creates nothing.
  if (!source) return nullptr;
  ZnxArray<const char*> names;
  // Passes the raw buffers of the source's strings; the constructor makes new strings from them,
  // so the clone holds its own names.
  for (const ZnxString* name : source->mDataNames) names.Add(name ? name->Buffer() : "");
  ZnxLayerElementUserData* clone =
      Create(owner, "", source->mId, source->mDataTypes, names);
  // GetChannelArray is non-const, so the source's channels are reached through a pointer with
  // const removed.
  auto* from = const_cast<ZnxLayerElementUserData*>(source);
  const int32_t count = from->mDirectArray->GetCount();
  // Bounded by both counts: with 3 source entries and 2 clone channels, only indices 0 and 1 are
  // copied.
  for (int32_t i = 0; i < count && i < clone->GetChannelCount(); ++i) {
    ZnxLayerElementArray* source_channel = from->GetChannelArray(i);
    ZnxLayerElementArray* channel = clone->GetChannelArray(i);
    // Channels of types without values have no array on either side.
    if (source_channel && channel) channel->Assign(*source_channel);
  }
  // The copy keeps how the values map and the indices that select them.
  clone->mIndexArray->Assign(*from->mIndexArray);
  clone->mMappingMode = source->mMappingMode;
  clone->mReferenceMode = source->mReferenceMode;
  return clone;
}

void ZnxLayerElementUserData::AllocateArrays() {
  // The base allocation runs first because the resize below works on mDirectArray.
  ZnxLayerElementTemplate<ZnxLayerElementArray*>::AllocateArrays();
  const int32_t count = mDataTypes.GetCount();
  // One direct entry per channel type, e.g. two types give two entries; with no types the array is
  // left empty and nothing is locked.
  mDirectArray->Resize(count);
  if (count == 0) return;
  auto** channels = static_cast<ZnxLayerElementArray**>(
      mDirectArray->GetLocked(ZnxLayerElementArray::eReadWriteLock, 20));
  // A failed lock leaves the entries as the resize made them, with no channel arrays allocated.
  if (!channels) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = mDataTypes[i].GetType();
    channels[i] = HasChannelArray(type) ? ZnxNew<ZnxLayerElementArray>(type) : nullptr;
  }
  // Each successful lock in this file is paired with a Release taking the address of the same
  // pointer.
  mDirectArray->Release(reinterpret_cast<void**>(&channels), 20);
}

// Frees the channel arrays before emptying the direct array, since after mDirectArray->Clear() the
// pointers to them are gone; returns true in every case.
bool ZnxLayerElementUserData::Clear() {
  if (mDirectArray) {
    const int32_t count = mDirectArray->GetCount();
    if (count > 0) {
      auto** channels = static_cast<ZnxLayerElementArray**>(
          mDirectArray->GetLocked(ZnxLayerElementArray::eReadWriteLock, 20));
      if (channels) {
        for (int32_t i = 0; i < count; ++i) {
          ZnxDelete(channels[i]);
          channels[i] = nullptr;
        }
        mDirectArray->Release(reinterpret_cast<void**>(&channels), 20);
      }
    }
  }
  mDataNames.Clear();  // a string-pointer array frees its strings
  // Emptying mDataTypes also drops GetChannelCount to zero.
  mDataTypes.Clear();
  if (mDirectArray) mDirectArray->Clear();
  if (mIndexArray) mIndexArray->Clear();
  return true;
}

// An out-of-range index gives a default-constructed ZnxDataType instead of failing.
ZnxDataType ZnxLayerElementUserData::GetChannelDataType(int32_t index) const {
  return (index >= 0 && index < mDataTypes.GetCount()) ? mDataTypes[index] : ZnxDataType();
}

const char* ZnxLayerElementUserData::GetChannelName(int32_t index) const {
  // Checked against mDataNames, whose count can differ from the channel count.
  if (index < 0 || index >= mDataNames.GetCount() || !mDataNames[index]) return nullptr;
  return mDataNames[index]->Buffer();
}

ZnxLayerElementArray* ZnxLayerElementUserData::GetChannelArray(int32_t index) {
  if (!mDirectArray || index < 0) return nullptr;
  ZnxLayerElementArray* channel = nullptr;
  // Checked against the direct array's count, not mDataTypes, so with no direct array or an
  // emptied one every index gives null.
  if (index >= mDirectArray->GetCount()) return nullptr;
  // GetAt copies the stored pointer out; the array stays owned by the element.
  mDirectArray->GetAt(index, &channel, 20);
  return channel;
}

int64_t ZnxLayerElementUserData::MemorySize() {
  // An estimate from counts: e.g. two types and two names give ArraysMemorySize(8) + 4 + 32 + 16.
  int64_t size = ArraysMemorySize(8) + 4;
  if (mDataTypes.GetCount() > 0) size += 16 * int64_t(mDataTypes.GetCount());
  size += 8 * int64_t(mDataNames.GetCount());
  return size;
}

// The channel arrays belong to the element and are not part of the content: the direct
// entries go out as placeholders and a reader only checks that they match its channels.
bool ZnxLayerElementUserData::ContentWriteTo(ZnxObjectContentStream& stream) {
  // A missing direct array is written as a count of zero.
  const int32_t count = mDirectArray ? mDirectArray->GetCount() : 0;
  if (count < 0 || !stream.WriteInt32(count)) return false;
  const int64_t placeholder = 0;
  for (int32_t i = 0; i < count; ++i) {
    // One 8-byte zero per channel entry, matching the 8-byte reads in ContentReadFrom.
    if (!stream.WriteBytes(&placeholder, 8)) return false;
  }
  // Index arrays and modes follow, in the same order ContentReadFrom reads them.
  return WriteArrays(stream, 1) && WriteModes(stream);
}

bool ZnxLayerElementUserData::ContentReadFrom(ZnxObjectContentStream& stream) {
  int32_t count = 0;
  if (!stream.ReadCount(&count, 8)) return false;
  const int32_t own = mDirectArray ? mDirectArray->GetCount() : 0;
  // The stream cannot create channels, so any count mismatch fails, including a nonzero count read
  // by an element with no direct array.
  if (count != own) return false;
  for (int32_t i = 0; i < count; ++i) {
    int64_t placeholder;
    // The values are discarded; only their presence is checked, so a cut-short placeholder run
    // fails.
    if (!stream.ReadBytes(&placeholder, 8)) return false;
  }
  return ReadArrays(stream, 1) && ReadModes(stream);
}

void ZnxLayerElementUserData::ResizeAllDirectArrays(int32_t count) {
  // Channels without an array are skipped, so only value channels are resized.
  for (int32_t i = 0; i < GetChannelCount(); ++i) {
    if (ZnxLayerElementArray* channel = GetChannelArray(i)) channel->Resize(count);
  }
}
