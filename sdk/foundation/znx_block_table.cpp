/*
 * Implements the storage behind ZnxBlockTable. InsertSlot grows the item block by one block when
 * it is full, finds the key's place with FindInsertPosition, shifts the tail up and counts the new
 * slot, which the caller then fills. RemoveItemAt closes a gap. SortIfNeeded runs qsort only when
 * mNeedsSort is set. ReleaseItems and CopyItems free or duplicate the whole block together with
 * its counters.
 */
#include "sdk/foundation/znx_block_table.h"

#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"

bool ZnxBlockTable::FindInsertPosition(const void* key, const void* items,
                                       int32_t* countThenPosition, size_t itemWidth,
                                       ItemKeyCompare compare) {
  const int32_t count = *countThenPosition;
  bool found = false;
  int32_t lo = 0;
  int32_t hi = count - 1;
  // When an equal item is met, hi becomes mid - 1 and lo becomes mid, which ends the loop at once,
  // so the position is that item. For items 10, 20, 30 and key 25: mid 1 gives lo 2, mid 2 gives
  // hi 1, and the position is 2.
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

void* ZnxBlockTable::InsertSlot(const void* key, size_t itemWidth, ItemKeyCompare compare,
                                int32_t* position) {
  const int64_t capacity = static_cast<int64_t>(mBlockCount) * mBlockSize;
  if (mCount >= capacity) {
    const int64_t grown = capacity + mBlockSize;
    // The block is replaced only after a successful realloc, so on failure the items and block
    // count stay as they were.
    if (mCount == INT32_MAX || grown > INT32_MAX) return nullptr;
    void* items = ZnxRealloc(mItems, static_cast<size_t>(grown) * itemWidth);
    if (!items) return nullptr;
    mItems = items;
    ++mBlockCount;
  }
  int32_t at = mCount;
  // The position is preset to mCount because FindInsertPosition reads the item count from it.
  FindInsertPosition(key, mItems, &at, itemWidth, compare);
  char* slot = static_cast<char*>(mItems) + static_cast<size_t>(at) * itemWidth;
  // A key equal to an existing item is still inserted, before the item the search met. At position
  // mCount the slot is appended and nothing moves.
  if (at < mCount) std::memmove(slot + itemWidth, slot, static_cast<size_t>(mCount - at) * itemWidth);
  ++mCount;
  *position = at;
  return slot;
}

void ZnxBlockTable::RemoveItemAt(int32_t index, size_t itemWidth) {
  char* at = static_cast<char*>(mItems) + static_cast<size_t>(index) * itemWidth;
  std::memmove(at, at + itemWidth, static_cast<size_t>(mCount - index - 1) * itemWidth);
  --mCount;
}

void ZnxBlockTable::SortIfNeeded(size_t itemWidth, ItemCompare compare) {
  if (!mNeedsSort) return;
  // qsort runs only for two or more items, but the flag clears in every case.
  if (mCount > 1) std::qsort(mItems, mCount, itemWidth, compare);
  mNeedsSort = false;
}

void ZnxBlockTable::ReleaseItems() {
  if (mItems) ZnxFree(mItems);
  mItems = nullptr;
  mCount = 0;
  mBlockCount = 0;
  mNeedsSort = false;
}

void ZnxBlockTable::CopyItems(const ZnxBlockTable& other, size_t itemWidth) {
  ReleaseItems();
  // The new block keeps other's full block capacity, while only the mCount items in use are
  // copied.
  const size_t capacity = static_cast<size_t>(other.mBlockCount) * other.mBlockSize;
  if (other.mItems && capacity > 0) {
    mItems = ZnxMalloc(capacity * itemWidth);
    std::memcpy(mItems, other.mItems, static_cast<size_t>(other.mCount) * itemWidth);
    mBlockCount = other.mBlockCount;
    mCount = other.mCount;
  }
  // The block size and sort flag are copied even when other holds no items.
  mBlockSize = other.mBlockSize;
  mNeedsSort = other.mNeedsSort;
}
