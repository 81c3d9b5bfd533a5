#pragma once
// A hash map from 64-bit keys to int32 values (open addressing), for the pair lookups of mesh
// processing that must stay linear on meshes with millions of corners.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxPairKeyMap {
 public:
  // True when the key was not there before; an existing key keeps its first value.
  bool Insert(uint64_t key, int32_t value = 0);
  // The key's value, or -1 when the key is absent.
  int32_t Find(uint64_t key) const;
  bool Contains(uint64_t key) const;
  int32_t GetCount() const { return mCount; }

 private:
  bool Grow();
  int32_t Slot(uint64_t key) const;

  ZnxArray<uint64_t> mKeys;
  ZnxArray<int32_t> mValues;
  ZnxArray<uint8_t> mUsed;
  int32_t mCount = 0;
};
