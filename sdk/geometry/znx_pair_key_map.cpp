/*
 * Maps 64-bit keys to int32 values in a power-of-two table with linear probing. Slot mixes the
 * key, masks it into the table and steps forward until it reaches the key or an unused slot. Find
 * and Contains read that slot and Insert fills it. Grow doubles the table and places every used
 * entry again.
 */
#include "sdk/geometry/znx_pair_key_map.h"

#include <utility>

namespace {

// Xor-shifts and multiplications spread differences in any key bit over the low bits that the mask
// keeps.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

int32_t ZnxPairKeyMap::Slot(uint64_t key) const {
  // The mask works because sizes start at 16 and only double, so they stay powers of two. The
  // probe ends because Insert keeps at least half the slots unused.
  const uint64_t mask = uint64_t(mKeys.GetCount()) - 1;
  uint64_t i = Mix(key) & mask;
  while (mUsed[int32_t(i)] && mKeys[int32_t(i)] != key) i = (i + 1) & mask;
  return int32_t(i);
}

int32_t ZnxPairKeyMap::Find(uint64_t key) const {
  if (mKeys.GetCount() == 0) return -1;
  const int32_t slot = Slot(key);
  return mUsed[slot] ? mValues[slot] : -1;
}

bool ZnxPairKeyMap::Contains(uint64_t key) const {
  return mKeys.GetCount() != 0 && mUsed[Slot(key)] != 0;
}

bool ZnxPairKeyMap::Grow() {
  const int32_t size = mKeys.GetCount() == 0 ? 16 : mKeys.GetCount() * 2;
  // Past 2^30 slots the table cannot grow, and Insert then returns false.
  if (size <= 0 || size > (1 << 30)) return false;
  ZnxArray<uint64_t> keys = std::move(mKeys);
  ZnxArray<int32_t> values = std::move(mValues);
  ZnxArray<uint8_t> used = std::move(mUsed);
  mKeys.Resize(size);
  mValues.Resize(size);
  mUsed.Resize(size);
  // Entries are placed by their new slots, since the mask has changed.
  for (int32_t i = 0; i < keys.GetCount(); ++i) {
    if (!used[i]) continue;
    const int32_t slot = Slot(keys[i]);
    mKeys[slot] = keys[i];
    mValues[slot] = values[i];
    mUsed[slot] = 1;
  }
  return true;
}

bool ZnxPairKeyMap::Insert(uint64_t key, int32_t value) {
  // Kept at most half full so probes stay short.
  if (int64_t(mCount + 1) * 2 > mKeys.GetCount() && !Grow()) return false;
  const int32_t slot = Slot(key);
  // A duplicate key is refused and its stored value stays.
  if (mUsed[slot]) return false;
  mKeys[slot] = key;
  mValues[slot] = value;
  mUsed[slot] = 1;
  ++mCount;
  return true;
}
