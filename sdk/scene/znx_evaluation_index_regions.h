#pragma once
// The evaluation cache's lookup of node records by the node's address, in two levels: the
// megabyte of address space the node lies in, then the node inside it. Nodes are made one
// after the other and evaluated in about that order, so consecutive lookups stay inside one
// region's small table, which stays in the caches while the region's nodes are visited. One
// table over all nodes of a million-node scene (32 MB) cost a cache miss for every node, and
// its growth moved every record once more to random places.

#include <cstdint>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_evaluation_index.h"
#include "sdk/scene/znx_evaluation_index_pool.h"

// Key: a pointer type. Values are never null.
template <typename Key, typename Value>
class ZnxEvaluationRegionIndex {
 public:
  ZnxEvaluationRegionIndex() = default;
  ~ZnxEvaluationRegionIndex() { Clear(); }
  ZnxEvaluationRegionIndex(const ZnxEvaluationRegionIndex&) = delete;
  ZnxEvaluationRegionIndex& operator=(const ZnxEvaluationRegionIndex&) = delete;

  int64_t GetCount() const { return mCount; }

  Value* Find(Key key) const {
    const Region* region = RegionOf(RegionKey(key));
    return region ? region->Find(key) : nullptr;
  }

  // The key must not be present yet.
  void Insert(Key key, Value* value) {
    const uintptr_t at = RegionKey(key);
    Region* region = RegionOf(at);
    if (!region) {
      region = ZnxNew<Region>(kRegionFirstCapacity, &mTables);
      mRegions.Insert(at, region);
      Remember(at, region);
    }
    region->Insert(key, value);
    ++mCount;
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    mRegions.ForEach([&visit](Region* region) { region->ForEach(visit); });
  }

  void Clear() {
    mRegions.ForEach([](Region* region) { ZnxDelete(region); });
    mRegions.Clear();
    mTables.Release();
    for (int i = 0; i < 2; ++i) {
      mLastKey[i] = kNoRegion;
      mLast[i] = nullptr;
    }
    mCount = 0;
  }

 private:
  struct KeyHasher {
    static uint64_t Hash(Key key) {
      return ZnxEvaluationIndexMix(reinterpret_cast<uintptr_t>(key));
    }
  };
  struct RegionHasher {
    static uint64_t Hash(uintptr_t region) { return ZnxEvaluationIndexMix(region); }
  };
  using Region = ZnxEvaluationIndex<Key, Value, KeyHasher>;

  // A megabyte holds several hundred nodes; a region that holds only a few wastes little with
  // a first table of 16 slots.
  static constexpr int kRegionShift = 20;
  static constexpr uint64_t kRegionFirstCapacity = 16;
  // No pointer's region: the top bits of an address shifted right are never all set.
  static constexpr uintptr_t kNoRegion = ~uintptr_t{0};

  static uintptr_t RegionKey(Key key) { return reinterpret_cast<uintptr_t>(key) >> kRegionShift; }

  // The region's table, or null. The last two found are kept: the next key mostly lies in one
  // of them, a node's or its parent's.
  Region* RegionOf(uintptr_t at) const {
    if (at == mLastKey[0]) return mLast[0];
    if (at == mLastKey[1]) return mLast[1];
    Region* region = mRegions.Find(at);
    if (region) Remember(at, region);
    return region;
  }

  void Remember(uintptr_t at, Region* region) const {
    mLastKey[1] = mLastKey[0];
    mLast[1] = mLast[0];
    mLastKey[0] = at;
    mLast[0] = region;
  }

  // Before the regions: their tables go back to it when they are destroyed.
  ZnxEvaluationTablePool mTables;
  ZnxEvaluationIndex<uintptr_t, Region, RegionHasher> mRegions;
  mutable uintptr_t mLastKey[2] = {kNoRegion, kNoRegion};
  mutable Region* mLast[2] = {nullptr, nullptr};
  int64_t mCount = 0;
};
