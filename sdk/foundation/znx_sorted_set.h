#pragma once
// Sorted array of 16-byte (key, value) items with binary search, grown in blocks and sorted
// lazily. Keys compare as unsigned 64-bit numbers; keys and values are in practice pointers or
// integers. Equal keys may be added more than once.

#include <cstddef>
#include <cstdint>

struct ZnxSortedSetItem {
  uint64_t mKey;
  uint64_t mValue;
};

class ZnxSortedSet {
 public:
  // Items per block; below 2 becomes 1.
  explicit ZnxSortedSet(int32_t blockSize);
  ZnxSortedSet(const ZnxSortedSet& other);
  ZnxSortedSet& operator=(const ZnxSortedSet& other);
  ~ZnxSortedSet();

  // Inserts an item at its sorted position, before an equal key that the search meets. False
  // (the set unchanged) only when the storage cannot grow.
  bool Add(uint64_t key, uint64_t value);
  // The value of an item with the key, or 0; index receives its position or -1.
  uint64_t Get(uint64_t key, int32_t* index = nullptr);
  // The value at a position in key order (and its key), or 0 when out of range.
  uint64_t GetFromIndex(int32_t index, uint64_t* key = nullptr);
  bool SetValue(uint64_t key, uint64_t value);
  // Removes the item Get finds; false when Get gives 0 (an item whose value is 0 counts as
  // absent).
  bool Remove(uint64_t key);
  // Removes every item holding the value; true when at least one went.
  bool RemoveValue(uint64_t value);
  // Removes the item at a position as the items stand, without sorting first.
  bool RemoveAt(int32_t index);
  void SwapKeysAndValues();
  void Sort();
  // Binary search without sorting first.
  ZnxSortedSetItem* FindItem(uint64_t key) const;
  // Releases the items; the block size stays.
  void Clear();

  int32_t GetCount() const { return mCount; }
  int32_t GetBlockSize() const { return mBlockSize; }
  int32_t GetBlockCount() const { return mBlockCount; }
  bool NeedsSort() const { return mNeedsSort; }
  const ZnxSortedSetItem* GetItems() const { return mItems; }

  // Binary search over count items of itemWidth bytes for the place of key. On entry
  // *countThenPosition is the item count, on return the position: the first item not below the
  // key, or an equal item that the search met. True when an equal item was found.
  static bool FindInsertPosition(const void* key, const void* items, int32_t* countThenPosition,
                                 size_t itemWidth,
                                 int (*compare)(const void* item, const void* key));

 private:
  void SortIfNeeded();

  ZnxSortedSetItem* mItems = nullptr;
  int32_t mCount = 0;
  int32_t mBlockCount = 0;
  int32_t mBlockSize;
  bool mNeedsSort = false;
};
