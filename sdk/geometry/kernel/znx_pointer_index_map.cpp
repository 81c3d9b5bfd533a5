#include "sdk/geometry/kernel/znx_pointer_index_map.h"

#include <cstring>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// A fresh table of at least this many bytes is mapped up front in large pages before it is
// zeroed: the table of a million-corner polygon would otherwise take a fault per small page.
constexpr uint64_t kPointerIndexPrepareBytes = uint64_t(4) << 20;

uint64_t PointerIndexHash(const void* key) {
  uint64_t a = reinterpret_cast<uintptr_t>(key);
  // Each 4 KiB page starts at a scattered slot and keeps its keys' offsets (in 8-byte steps)
  // from there: keys near each other in memory, such as a pool's elements in creation
  // order, land in nearby slots, so a pass over them walks the table in order instead of
  // taking a cache miss per key. Keys of one page stay apart, so probes remain short.
  uint64_t page = a >> 12;
  return ((page * 0x9E3779B97F4A7C15ull) >> 20) + ((a & 0xFFF) >> 3);
}

}  // namespace

ZnxPointerIndexMap::~ZnxPointerIndexMap() { ZnxFree(mSlots); }

void ZnxPointerIndexMap::Allocate(uint64_t capacity) {
  ZnxFree(mSlots);
  mSlots = static_cast<Slot*>(ZnxMalloc(sizeof(Slot) * capacity));
  mCapacity = mSlots ? capacity : 0;
  if (mSlots && sizeof(Slot) * capacity >= kPointerIndexPrepareBytes)
    platform::PrepareForFullWrite(mSlots, sizeof(Slot) * capacity);
  if (mSlots) std::memset(static_cast<void*>(mSlots), 0, sizeof(Slot) * capacity);
  mCount = 0;
}

void ZnxPointerIndexMap::Reset(int32_t expected) {
  uint64_t capacity = 16;
  while (capacity < 2 * static_cast<uint64_t>(expected > 0 ? expected : 0)) capacity *= 2;
  // A table left large by one big polygon would be wiped whole for every small one after it.
  if (capacity > mCapacity || mCapacity > 4 * capacity) {
    Allocate(capacity);
  } else if (mCount > 0) {
    std::memset(static_cast<void*>(mSlots), 0, sizeof(Slot) * mCapacity);
    mCount = 0;
  }
}

ZnxPointerIndexMap::Slot* ZnxPointerIndexMap::SlotOf(const void* key) const {
  const uint64_t mask = mCapacity - 1;
  for (uint64_t at = PointerIndexHash(key) & mask;; at = (at + 1) & mask)
    if (mSlots[at].key == key || !mSlots[at].key) return &mSlots[at];
}

void ZnxPointerIndexMap::Set(const void* key, int32_t index) {
  if (!key) return;
  if (2 * static_cast<uint64_t>(mCount + 1) > mCapacity) {
    Slot* old = mSlots;
    const uint64_t oldCapacity = mCapacity;
    mSlots = nullptr;
    mCapacity = 0;
    Allocate(oldCapacity ? 2 * oldCapacity : 16);
    for (uint64_t i = 0; i < oldCapacity; ++i)
      if (old[i].key) {
        *SlotOf(old[i].key) = old[i];
        ++mCount;
      }
    ZnxFree(old);
    if (!mSlots) return;
  }
  Slot* s = SlotOf(key);
  if (!s->key) {
    s->key = key;
    ++mCount;
  }
  s->index = index;
}

int32_t ZnxPointerIndexMap::Find(const void* key) const {
  if (!key || mCount == 0) return -1;
  const Slot* s = SlotOf(key);
  return s->key ? s->index : -1;
}
