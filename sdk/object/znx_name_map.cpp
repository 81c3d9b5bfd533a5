/*
 * Keeps owned copies of text keys with borrowed values in one ZnxBlockTable array and searches it
 * by binary search. Insert puts each item at its sorted place through InsertSlot, while Sort asks
 * the table to re-sort only when needed. Every lookup sorts first, except FindItem, which expects
 * sorted items. The comparators follow mCaseSensitive: strcmp when it is set, ZnxStricmp
 * otherwise. Keys are duplicated on insertion and freed by RemoveAt and Clear.
 */
#include "sdk/object/znx_name_map.h"

#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"

namespace {

const char* KeyOf(const void* item) { return static_cast<const ZnxNameMapItem*>(item)->mKey; }

int ItemsSensitive(const void* a, const void* b) { return std::strcmp(KeyOf(a), KeyOf(b)); }
int ItemsInsensitive(const void* a, const void* b) { return ZnxStricmp(KeyOf(a), KeyOf(b)); }
int ItemKeySensitive(const void* item, const void* key) {
  return std::strcmp(KeyOf(item), static_cast<const char*>(key));
}
int ItemKeyInsensitive(const void* item, const void* key) {
  return ZnxStricmp(KeyOf(item), static_cast<const char*>(key));
}

// bsearch hands the key first.
int KeyItemSensitive(const void* key, const void* item) { return -ItemKeySensitive(item, key); }
// Negating the swapped call keeps the sign right: key "a" against item "b" gives a positive
// item-to-key result, which is negated to the negative bsearch expects for a key that sorts first.
int KeyItemInsensitive(const void* key, const void* item) {
  return -ItemKeyInsensitive(item, key);
}

// Each call hands out the calling thread's slot reset to null, so an out-of-range read sees null
// and a stray write is wiped by the next such call.
void*& ScratchSlot() {
  thread_local void* slot;
  slot = nullptr;
  return slot;
}

}  // namespace

ZnxNameMap::ZnxNameMap(int32_t blockSize) : ZnxBlockTable(blockSize) {}

ZnxNameMap::~ZnxNameMap() { Clear(); }

ZnxNameMapItem* ZnxNameMap::Equal(const char* key) {
  Sort();
  return FindItem(key);
}

bool ZnxNameMap::Add(const char* key, void* value) {
  if (Equal(key)) return false;
  return Insert(key, value);
}

bool ZnxNameMap::Set(const char* key, void* value, void** previous) {
  if (previous) *previous = nullptr;
  if (ZnxNameMapItem* item = Equal(key)) {
    if (previous) *previous = item->mValue;
    item->mValue = value;
    return true;
  }
  return Insert(key, value);
}

bool ZnxNameMap::Insert(const char* key, void* value) {
  // A null key is stored and searched as empty text. InsertSlot returns null when storage cannot
  // grow, which leaves the map unchanged.
  if (!key) key = "";
  int32_t position = 0;
  void* slot = InsertSlot(key, sizeof(ZnxNameMapItem),
                          mCaseSensitive ? &ItemKeySensitive : &ItemKeyInsensitive, &position);
  if (!slot) return false;
  *static_cast<ZnxNameMapItem*>(slot) = {ZnxStrDup(key), value};
  return true;
}

void ZnxNameMap::Sort() {
  SortIfNeeded(sizeof(ZnxNameMapItem), mCaseSensitive ? &ItemsSensitive : &ItemsInsensitive);
}

ZnxNameMapItem* ZnxNameMap::FindItem(const char* key) const {
  // An empty map returns null before bsearch touches the storage.
  if (mCount <= 0) return nullptr;
  return static_cast<ZnxNameMapItem*>(
      std::bsearch(key ? key : "", mItems, mCount, sizeof(ZnxNameMapItem),
                   mCaseSensitive ? &KeyItemSensitive : &KeyItemInsensitive));
}

void* ZnxNameMap::Find(const char* key, int32_t* index) {
  Sort();
  const ZnxNameMapItem* item = FindItem(key);
  if (!item) {
    if (index) *index = -1;
    return nullptr;
  }
  // The position is the item's offset from the first item.
  if (index) *index = static_cast<int32_t>(item - Items());
  return item->mValue;
}

bool ZnxNameMap::Remove(const char* key) {
  int32_t index = -1;
  if (!Find(key, &index)) return false;
  RemoveAt(index);
  return true;
}

void*& ZnxNameMap::ValueRefAt(int32_t index) {
  Sort();
  // Out of range is a caller's mistake; it gets a slot of its own instead of a stray write.
  if (index < 0 || index >= mCount) return ScratchSlot();
  return Items()[index].mValue;
}

void* ZnxNameMap::GetAt(int32_t index, const char** key) {
  if (index < 0 || index >= mCount) return nullptr;
  Sort();
  if (key) *key = Items()[index].mKey;
  return Items()[index].mValue;
}

void ZnxNameMap::RemoveAt(int32_t index) {
  if (index < 0 || index >= mCount) return;
  Sort();
  ZnxFree(Items()[index].mKey);
  RemoveItemAt(index, sizeof(ZnxNameMapItem));
}

void ZnxNameMap::Clear() {
  for (int32_t i = 0; i < mCount; ++i) {
    ZnxFree(Items()[i].mKey);
    Items()[i].mKey = nullptr;
  }
  ReleaseItems();
}
