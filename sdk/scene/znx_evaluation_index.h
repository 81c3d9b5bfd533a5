#pragma once
// The evaluation cache's lookup of its records: open addressing over a power-of-two table,
// found in one or two probes whatever the size of the scene. An ordered tree here cost a
// cache miss per level for every node and property of every evaluation.

#include <cstdint>
#include <type_traits>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_evaluation_index_pool.h"

// Key: a type with == and a static Hash(const Key&) in Hasher. Values are never null.
template <typename Key, typename Value, typename Hasher>
class ZnxEvaluationIndex {
 public:
  static_assert(std::is_trivially_copyable_v<Key>, "slots are raw memory");

  ZnxEvaluationIndex() = default;
  // The table's first size, a power of two: small for indexes that many small sets fill; their
  // tables then come from the pool, which must outlive the index.
  ZnxEvaluationIndex(uint64_t firstCapacity, ZnxEvaluationTablePool* pool)
      : mPool(pool), mFirstCapacity(firstCapacity) {}
  ~ZnxEvaluationIndex() { Clear(); }
  ZnxEvaluationIndex(const ZnxEvaluationIndex&) = delete;
  ZnxEvaluationIndex& operator=(const ZnxEvaluationIndex&) = delete;

  int64_t GetCount() const { return mCount; }

  Value* Find(const Key& key) const {
    if (mCount == 0) return nullptr;
    for (uint64_t at = Hasher::Hash(key) & mMask;; at = (at + 1) & mMask) {
      const Slot& slot = mSlots[at];
      if (!slot.mValue) return nullptr;
      if (slot.mKey == key) return slot.mValue;
    }
  }

  // The key must not be present yet.
  void Insert(const Key& key, Value* value) {
    if (uint64_t(mCount + 1) * 2 > mCapacity) Grow();
    Place(key, value);
    ++mCount;
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (uint64_t i = 0; i < mCapacity; ++i) {
      if (mSlots[i].mValue) visit(mSlots[i].mValue);
    }
  }

  void Clear() {
    FreeTable(mSlots, mCapacity);
    mSlots = nullptr;
    mCapacity = 0;
    mMask = 0;
    mCount = 0;
  }

 private:
  struct Slot {
    Key mKey;
    Value* mValue;
  };

  void Place(const Key& key, Value* value) {
    uint64_t at = Hasher::Hash(key) & mMask;
    while (mSlots[at].mValue) at = (at + 1) & mMask;
    mSlots[at].mKey = key;
    mSlots[at].mValue = value;
  }

  void Grow() {
    Slot* old = mSlots;
    const uint64_t oldCapacity = mCapacity;
    mCapacity = oldCapacity == 0 ? mFirstCapacity : oldCapacity * 2;
    mMask = mCapacity - 1;
    const size_t bytes = sizeof(Slot) * mCapacity;
    if (mPool) {
      mSlots = static_cast<Slot*>(mPool->Take(bytes));
    } else {
      mSlots = static_cast<Slot*>(ZnxMalloc(bytes));
      // A table of a large scene is filled all over at once: large pages fault it in a page
      // per two megabytes and keep its random probes off the TLB's misses.
      if (bytes >= 2 * platform::LargePageSize()) platform::AdviseLargePages(mSlots, bytes);
    }
    for (uint64_t i = 0; i < mCapacity; ++i) mSlots[i].mValue = nullptr;
    for (uint64_t i = 0; i < oldCapacity; ++i) {
      if (old[i].mValue) Place(old[i].mKey, old[i].mValue);
    }
    FreeTable(old, oldCapacity);
  }

  void FreeTable(Slot* table, uint64_t capacity) {
    if (mPool) {
      mPool->Give(table, sizeof(Slot) * capacity);
    } else {
      ZnxFree(table);
    }
  }

  Slot* mSlots = nullptr;
  ZnxEvaluationTablePool* mPool = nullptr;
  uint64_t mFirstCapacity = 64;
  uint64_t mCapacity = 0;
  uint64_t mMask = 0;
  int64_t mCount = 0;
};

// A 64-bit finalizer: addresses differ mostly in their middle bits.
inline uint64_t ZnxEvaluationIndexMix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}
