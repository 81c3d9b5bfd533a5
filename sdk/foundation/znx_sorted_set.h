#pragma once
// Sorted array of 16-byte (key, value) items with binary search, grown in blocks and sorted
// lazily. Keys compare as unsigned 64-bit numbers; keys and values are in practice pointers or
// integers. Equal keys may be added more than once.

#include <cstddef>
#include <cstdint>

#include "sdk/foundation/znx_block_table.h"

struct ZnxSortedSetItem {
  uint64_t mKey;
  uint64_t mValue;
};

class ZnxSortedSet : public ZnxBlockTable {
 public:
  // Items per block; below 2 becomes 1.
  explicit ZnxSortedSet(int32_t blockSize) : ZnxBlockTable(blockSize) {}
  ZnxSortedSet(const ZnxSortedSet& other);
  ZnxSortedSet& operator=(const ZnxSortedSet& other);
  ~ZnxSortedSet() = default;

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
  void Clear() { ReleaseItems(); }

  const ZnxSortedSetItem* GetItems() const { return Items(); }

 private:
  ZnxSortedSetItem* Items() const { return static_cast<ZnxSortedSetItem*>(mItems); }
};
