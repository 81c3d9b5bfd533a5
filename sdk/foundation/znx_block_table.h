#pragma once
// The storage and search shared by the sorted tables (ZnxSortedSet, ZnxNameMap): an array of
// fixed-width items in a ZnxRealloc block that grows by whole blocks of items, so that adding
// reallocates once per block, kept sorted by binary-search insertion, with a flag that asks for
// a full sort before the next lookup.

#include <cstddef>
#include <cstdint>

class ZnxBlockTable {
 public:
  using ItemKeyCompare = int (*)(const void* item, const void* key);
  using ItemCompare = int (*)(const void* a, const void* b);

  int32_t GetCount() const { return mCount; }
  int32_t GetBlockSize() const { return mBlockSize; }
  int32_t GetBlockCount() const { return mBlockCount; }
  bool NeedsSort() const { return mNeedsSort; }

  // Binary search over count items of itemWidth bytes for the place of key. On entry
  // *countThenPosition is the item count, on return the position: the first item not below the
  // key, or an equal item that the search met. True when an equal item was found.
  static bool FindInsertPosition(const void* key, const void* items, int32_t* countThenPosition,
                                 size_t itemWidth, ItemKeyCompare compare);

 protected:
  explicit ZnxBlockTable(int32_t blockSize) : mBlockSize(blockSize < 1 ? 1 : blockSize) {}
  ~ZnxBlockTable() { ReleaseItems(); }

  // Opens a slot at the sorted place of key and counts it; the caller fills it. Null, with the
  // table unchanged, when the storage cannot grow (allocation refused, or a capacity past what
  // a signed 32-bit count holds).
  void* InsertSlot(const void* key, size_t itemWidth, ItemKeyCompare compare,
                   int32_t* position);
  // Moves the items after index down by one place and uncounts one. index must be in range.
  void RemoveItemAt(int32_t index, size_t itemWidth);
  void SortIfNeeded(size_t itemWidth, ItemCompare compare);
  // Frees the storage; count and block count become 0 and the sort flag clears.
  void ReleaseItems();
  // Gives this table a copy of other's items, counters and flag.
  void CopyItems(const ZnxBlockTable& other, size_t itemWidth);

  void* mItems = nullptr;
  int32_t mCount = 0;
  int32_t mBlockCount = 0;
  int32_t mBlockSize;
  bool mNeedsSort = false;
};
