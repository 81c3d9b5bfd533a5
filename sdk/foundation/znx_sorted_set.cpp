/*
 * Implements the sorted set on the block table's raw storage, passing the 16-byte item size and
 * C-style comparators to its slot, sort and remove helpers. Add inserts and may leave the array
 * flagged as needing a sort. Get, GetFromIndex, SetValue, RemoveValue and SwapKeysAndValues call
 * Sort first. FindItem and RemoveAt work on the items as they stand. Every comparison goes through
 * CompareKeys, so keys order as unsigned 64-bit numbers.
 */
#include "sdk/foundation/znx_sorted_set.h"

#include <cstdlib>

namespace {

// A three-way result without subtraction, which would wrap for unsigned 64-bit keys and could not
// be narrowed to int.
int CompareKeys(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareItems(const void* a, const void* b) {
  return CompareKeys(static_cast<const ZnxSortedSetItem*>(a)->mKey,
                     static_cast<const ZnxSortedSetItem*>(b)->mKey);
}

int CompareItemWithKey(const void* item, const void* key) {
  return CompareKeys(static_cast<const ZnxSortedSetItem*>(item)->mKey,
                     *static_cast<const uint64_t*>(key));
}

// bsearch passes the key first and the element second, so the item-first comparison is negated.
int CompareKeyWithItem(const void* key, const void* item) {
  return -CompareItemWithKey(item, key);
}

}  // namespace

ZnxSortedSet::ZnxSortedSet(const ZnxSortedSet& other) : ZnxBlockTable(other.mBlockSize) {
  CopyItems(other, sizeof(ZnxSortedSetItem));
}

ZnxSortedSet& ZnxSortedSet::operator=(const ZnxSortedSet& other) {
  if (this != &other) CopyItems(other, sizeof(ZnxSortedSetItem));
  return *this;
}

bool ZnxSortedSet::Add(uint64_t key, uint64_t value) {
  int32_t position = 0;
  void* slot = InsertSlot(&key, sizeof(ZnxSortedSetItem), &CompareItemWithKey, &position);
  if (!slot) return false;
  *static_cast<ZnxSortedSetItem*>(slot) = {key, value};
  if (position == mCount - 1) mNeedsSort = true;  // appended: sorted at the next lookup
  return true;
}

void ZnxSortedSet::Sort() { SortIfNeeded(sizeof(ZnxSortedSetItem), &CompareItems); }

uint64_t ZnxSortedSet::Get(uint64_t key, int32_t* index) {
  Sort();
  const ZnxSortedSetItem* item = FindItem(key);
  if (!item) {
    if (index) *index = -1;
    return 0;
  }
  // The pointer difference from the array start gives the index; with duplicate keys, bsearch may
  // land on any of them.
  if (index) *index = static_cast<int32_t>(item - Items());
  return item->mValue;
}

uint64_t ZnxSortedSet::GetFromIndex(int32_t index, uint64_t* key) {
  if (index < 0 || index >= mCount) return 0;
  Sort();
  if (key) *key = Items()[index].mKey;
  return Items()[index].mValue;
}

bool ZnxSortedSet::SetValue(uint64_t key, uint64_t value) {
  Sort();
  ZnxSortedSetItem* item = FindItem(key);
  if (!item) return false;
  item->mValue = value;
  return true;
}

bool ZnxSortedSet::Remove(uint64_t key) {
  int32_t index = -1;
  if (Get(key, &index) == 0) return false;
  return RemoveAt(index);
}

bool ZnxSortedSet::RemoveValue(uint64_t value) {
  Sort();
  bool removed = false;
  // Walks backward, so removing item i shifts only items that were already checked.
  for (int32_t i = mCount - 1; i >= 0; --i) {
    if (Items()[i].mValue != value) continue;
    RemoveItemAt(i, sizeof(ZnxSortedSetItem));
    removed = true;
  }
  return removed;
}

bool ZnxSortedSet::RemoveAt(int32_t index) {
  if (index < 0 || index >= mCount) return false;
  RemoveItemAt(index, sizeof(ZnxSortedSetItem));
  return true;
}

void ZnxSortedSet::SwapKeysAndValues() {
  for (int32_t i = 0; i < mCount; ++i) {
    ZnxSortedSetItem& item = Items()[i];
    const uint64_t key = item.mKey;
    item.mKey = item.mValue;
    item.mValue = key;
  }
  // Swapped keys are generally out of order, so the flag forces a full sort.
  mNeedsSort = true;
  Sort();
}

ZnxSortedSetItem* ZnxSortedSet::FindItem(uint64_t key) const {
  // Skips bsearch when there are no items, where mItems may be null.
  if (mCount <= 0) return nullptr;
  return static_cast<ZnxSortedSetItem*>(
      std::bsearch(&key, mItems, mCount, sizeof(ZnxSortedSetItem), &CompareKeyWithItem));
}
