#pragma once
// Text keys to borrowed pointers, held as an array of items sorted by key: binary-search
// insertion, binary-search lookup. Keys compare without regard to ASCII case unless the owner
// switches the map to case-sensitive keys right after construction, before the first Add.
// A map names each item once (Add refuses a key it holds, Set replaces its value), so that a
// lookup and a removal mean the same item; lists walked by position in which several items may
// share a key use Insert.

#include <cstdint>

#include "sdk/foundation/znx_block_table.h"

struct ZnxNameMapItem {
  char* mKey;    // owned copy
  void* mValue;  // borrowed
};

class ZnxNameMap : public ZnxBlockTable {
 public:
  // Items per block of storage; below 1 becomes 1.
  explicit ZnxNameMap(int32_t blockSize = 20);
  ZnxNameMap(const ZnxNameMap&) = delete;
  ZnxNameMap& operator=(const ZnxNameMap&) = delete;
  ~ZnxNameMap();

  void SetCaseSensitive(bool caseSensitive) { mCaseSensitive = caseSensitive; }
  bool IsCaseSensitive() const { return mCaseSensitive; }

  // Inserts a copy of the key with the value at its sorted place. False, with the map
  // unchanged, when an item has an equal key or the storage cannot grow. A null key is the
  // empty text (so in Set and Insert).
  bool Add(const char* key, void* value);
  // Gives the item with an equal key the value, or adds the key as Add does; previous, when
  // given, receives the value replaced (null for a new key). False, with the map unchanged,
  // when the storage cannot grow.
  bool Set(const char* key, void* value, void** previous = nullptr);
  // Inserts a copy of the key with the value at its sorted place, before an equal key the
  // search meets: for lists walked by position, where Find gives one of the equal items.
  bool Insert(const char* key, void* value);
  // The value of an item whose key equals key, or null; index receives its position or -1.
  void* Find(const char* key, int32_t* index = nullptr);
  // Removes the item Find finds; false when Find gives null (an item whose value is null
  // counts as absent).
  bool Remove(const char* key);
  // The value slot at a position in [0, count).
  void*& ValueRefAt(int32_t index);
  // The value at a position and its key, or null (key untouched) out of range.
  void* GetAt(int32_t index, const char** key = nullptr);
  // Frees the key at a position and removes the item; out of range does nothing.
  void RemoveAt(int32_t index);
  void Sort();
  // Binary search without sorting first.
  ZnxNameMapItem* FindItem(const char* key) const;
  // Frees every key and the storage; block size and key order stay.
  void Clear();

 private:
  ZnxNameMapItem* Items() const { return static_cast<ZnxNameMapItem*>(mItems); }
  // The item with a key equal to key, found on the sorted items, or null.
  ZnxNameMapItem* Equal(const char* key);

  bool mCaseSensitive = false;
};
