#pragma once
// Address -> index map by open addressing: one short probe sequence in one flat table, where
// an ordered tree takes a cache miss per level for each of a million vertices.

#include <cstdint>

class ZnxPointerIndexMap {
 public:
  ZnxPointerIndexMap() = default;
  ~ZnxPointerIndexMap();
  ZnxPointerIndexMap(const ZnxPointerIndexMap&) = delete;
  ZnxPointerIndexMap& operator=(const ZnxPointerIndexMap&) = delete;

  // Empties the map, keeping room for at least expected entries without growing.
  void Reset(int32_t expected);
  // Maps key (non-null) to index, replacing an earlier index of the same key.
  void Set(const void* key, int32_t index);
  // The index of key, -1 when it has none.
  int32_t Find(const void* key) const;
  int32_t Count() const { return mCount; }

 private:
  struct Slot {
    const void* key;
    int32_t index;
  };
  void Allocate(uint64_t capacity);
  Slot* SlotOf(const void* key) const;

  // Null keys mark free slots; the capacity is a power of two, at most half full.
  Slot* mSlots = nullptr;
  uint64_t mCapacity = 0;
  int32_t mCount = 0;
};
