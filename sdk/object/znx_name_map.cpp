#include "sdk/object/znx_name_map.h"

#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_block_storage.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_string.h"

namespace {

const char* KeyOf(const void* item) { return static_cast<const ZnxNameMapItem*>(item)->mKey; }

int ItemsSensitive(const void* a, const void* b) { return std::strcmp(KeyOf(a), KeyOf(b)); }
int ItemsInsensitive(const void* a, const void* b) { return ZnxStricmp(KeyOf(a), KeyOf(b)); }
int KeyItemSensitive(const void* key, const void* item) {
  return std::strcmp(static_cast<const char*>(key), KeyOf(item));
}
int KeyItemInsensitive(const void* key, const void* item) {
  return ZnxStricmp(static_cast<const char*>(key), KeyOf(item));
}
int ItemKeySensitive(const void* item, const void* key) {
  return std::strcmp(KeyOf(item), static_cast<const char*>(key));
}
int ItemKeyInsensitive(const void* item, const void* key) {
  return ZnxStricmp(KeyOf(item), static_cast<const char*>(key));
}

void*& ScratchSlot() {
  thread_local void* slot;
  slot = nullptr;
  return slot;
}

}  // namespace

ZnxNameMap::ZnxNameMap(int32_t blockSize) : mBlockSize(blockSize < 1 ? 1 : blockSize) {}

ZnxNameMap::~ZnxNameMap() { Clear(); }

bool ZnxNameMap::Add(const char* key, void* value) {
  if (!key) key = "";
  void* items = mItems;
  if (!ZnxBlockStorageReserveOne(&items, mCount, &mBlockCount, mBlockSize,
                                 sizeof(ZnxNameMapItem))) {
    return false;
  }
  mItems = static_cast<ZnxNameMapItem*>(items);
  int32_t position = mCount;
  ZnxSortedSet::FindInsertPosition(key, mItems, &position, sizeof(ZnxNameMapItem),
                                   mCaseSensitive ? &ItemKeySensitive : &ItemKeyInsensitive);
  ZnxBlockStorageOpenAt(mItems, mCount, position, sizeof(ZnxNameMapItem));
  mItems[position] = {ZnxStrDup(key), value};
  ++mCount;
  return true;
}

void ZnxNameMap::SortIfNeeded() {
  if (!mNeedsSort) return;
  if (mCount > 1) {
    std::qsort(mItems, mCount, sizeof(ZnxNameMapItem),
               mCaseSensitive ? &ItemsSensitive : &ItemsInsensitive);
  }
  mNeedsSort = false;
}

void ZnxNameMap::Sort() { SortIfNeeded(); }

ZnxNameMapItem* ZnxNameMap::FindItem(const char* key) const {
  if (mCount <= 0) return nullptr;
  return static_cast<ZnxNameMapItem*>(
      std::bsearch(key ? key : "", mItems, mCount, sizeof(ZnxNameMapItem),
                   mCaseSensitive ? &KeyItemSensitive : &KeyItemInsensitive));
}

void* ZnxNameMap::Find(const char* key, int32_t* index) {
  SortIfNeeded();
  const ZnxNameMapItem* item = FindItem(key);
  if (!item) {
    if (index) *index = -1;
    return nullptr;
  }
  if (index) *index = static_cast<int32_t>(item - mItems);
  return item->mValue;
}

bool ZnxNameMap::Remove(const char* key) {
  int32_t index = -1;
  if (!Find(key, &index)) return false;
  RemoveAt(index);
  return true;
}

void*& ZnxNameMap::ValueRefAt(int32_t index) {
  SortIfNeeded();
  // Out of range is a caller's mistake; it gets a slot of its own instead of a stray write.
  if (index < 0 || index >= mCount) return ScratchSlot();
  return mItems[index].mValue;
}

void* ZnxNameMap::GetAt(int32_t index, const char** key) {
  if (index < 0 || index >= mCount) return nullptr;
  SortIfNeeded();
  if (key) *key = mItems[index].mKey;
  return mItems[index].mValue;
}

void ZnxNameMap::RemoveAt(int32_t index) {
  if (index < 0 || index >= mCount) return;
  SortIfNeeded();
  ZnxFree(mItems[index].mKey);
  ZnxBlockStorageRemoveAt(mItems, &mCount, index, sizeof(ZnxNameMapItem));
}

void ZnxNameMap::Clear() {
  for (int32_t i = 0; i < mCount; ++i) {
    ZnxFree(mItems[i].mKey);
    mItems[i].mKey = nullptr;
  }
  if (mItems) ZnxFree(mItems);
  mItems = nullptr;
  mCount = 0;
  mBlockCount = 0;
  mNeedsSort = false;
}
