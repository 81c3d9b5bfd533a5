#include "sdk/foundation/znx_sorted_set.h"

#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_block_storage.h"

namespace {

int CompareKeys(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareItems(const void* a, const void* b) {
  return CompareKeys(static_cast<const ZnxSortedSetItem*>(a)->mKey,
                     static_cast<const ZnxSortedSetItem*>(b)->mKey);
}

int CompareItemWithKey(const void* item, const void* key) {
  return CompareKeys(static_cast<const ZnxSortedSetItem*>(item)->mKey,
                     *static_cast<const uint64_t*>(key));
}

int CompareKeyWithItem(const void* key, const void* item) {
  return CompareKeys(*static_cast<const uint64_t*>(key),
                     static_cast<const ZnxSortedSetItem*>(item)->mKey);
}

}  // namespace

ZnxSortedSet::ZnxSortedSet(int32_t blockSize) : mBlockSize(blockSize < 2 ? 1 : blockSize) {}

ZnxSortedSet::ZnxSortedSet(const ZnxSortedSet& other)
    : mBlockSize(other.mBlockSize < 1 ? 1 : other.mBlockSize) {
  *this = other;
}

ZnxSortedSet& ZnxSortedSet::operator=(const ZnxSortedSet& other) {
  if (this == &other) return *this;
  Clear();
  const size_t capacity = static_cast<size_t>(other.mBlockCount) * other.mBlockSize;
  if (other.mItems && capacity > 0) {
    mItems = static_cast<ZnxSortedSetItem*>(ZnxMalloc(capacity * sizeof(ZnxSortedSetItem)));
    std::memcpy(mItems, other.mItems, static_cast<size_t>(other.mCount) * sizeof(ZnxSortedSetItem));
    mBlockCount = other.mBlockCount;
    mCount = other.mCount;
  }
  mBlockSize = other.mBlockSize;
  mNeedsSort = other.mNeedsSort;
  return *this;
}

ZnxSortedSet::~ZnxSortedSet() { Clear(); }

bool ZnxSortedSet::Add(uint64_t key, uint64_t value) {
  void* items = mItems;
  if (!ZnxBlockStorageReserveOne(&items, mCount, &mBlockCount, mBlockSize,
                                 sizeof(ZnxSortedSetItem))) {
    return false;
  }
  mItems = static_cast<ZnxSortedSetItem*>(items);
  int32_t position = mCount;
  FindInsertPosition(&key, mItems, &position, sizeof(ZnxSortedSetItem), &CompareItemWithKey);
  if (position == mCount) {
    mNeedsSort = true;
  } else {
    ZnxBlockStorageOpenAt(mItems, mCount, position, sizeof(ZnxSortedSetItem));
  }
  mItems[position] = {key, value};
  ++mCount;
  return true;
}

void ZnxSortedSet::SortIfNeeded() {
  if (!mNeedsSort) return;
  if (mCount > 1) std::qsort(mItems, mCount, sizeof(ZnxSortedSetItem), &CompareItems);
  mNeedsSort = false;
}

void ZnxSortedSet::Sort() { SortIfNeeded(); }

uint64_t ZnxSortedSet::Get(uint64_t key, int32_t* index) {
  SortIfNeeded();
  const ZnxSortedSetItem* item = FindItem(key);
  if (!item) {
    if (index) *index = -1;
    return 0;
  }
  if (index) *index = static_cast<int32_t>(item - mItems);
  return item->mValue;
}

uint64_t ZnxSortedSet::GetFromIndex(int32_t index, uint64_t* key) {
  if (index < 0 || index >= mCount) return 0;
  SortIfNeeded();
  if (key) *key = mItems[index].mKey;
  return mItems[index].mValue;
}

bool ZnxSortedSet::SetValue(uint64_t key, uint64_t value) {
  SortIfNeeded();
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
  SortIfNeeded();
  bool removed = false;
  for (int32_t i = mCount - 1; i >= 0; --i) {
    if (mItems[i].mValue != value) continue;
    ZnxBlockStorageRemoveAt(mItems, &mCount, i, sizeof(ZnxSortedSetItem));
    removed = true;
  }
  return removed;
}

bool ZnxSortedSet::RemoveAt(int32_t index) {
  if (index < 0 || index >= mCount) return false;
  ZnxBlockStorageRemoveAt(mItems, &mCount, index, sizeof(ZnxSortedSetItem));
  return true;
}

void ZnxSortedSet::SwapKeysAndValues() {
  for (int32_t i = 0; i < mCount; ++i) {
    const uint64_t key = mItems[i].mKey;
    mItems[i].mKey = mItems[i].mValue;
    mItems[i].mValue = key;
  }
  mNeedsSort = true;
  SortIfNeeded();
}

ZnxSortedSetItem* ZnxSortedSet::FindItem(uint64_t key) const {
  if (mCount <= 0) return nullptr;
  return static_cast<ZnxSortedSetItem*>(
      std::bsearch(&key, mItems, mCount, sizeof(ZnxSortedSetItem), &CompareKeyWithItem));
}

void ZnxSortedSet::Clear() {
  if (mItems) ZnxFree(mItems);
  mItems = nullptr;
  mCount = 0;
  mBlockCount = 0;
  mNeedsSort = false;
}

bool ZnxSortedSet::FindInsertPosition(const void* key, const void* items,
                                      int32_t* countThenPosition, size_t itemWidth,
                                      int (*compare)(const void* item, const void* key)) {
  const int32_t count = *countThenPosition;
  bool found = false;
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (hi >= lo) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = compare(static_cast<const char*>(items) + static_cast<size_t>(mid) * itemWidth,
                          key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        lo = mid;
      }
    }
  }
  *countThenPosition = count > 0 ? lo : 0;
  return found;
}
