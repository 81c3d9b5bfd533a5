/*
 * Keeps the process-wide curve memory: a free list of zeroed key blocks, bounded by a reserve
 * count, and a pool of attribute records. The record pool has a default record that always holds
 * the pool's own reference. Both pools, the default record and the byte, record and core counters
 * live in one global PoolState. Most entry points take its lock and call InitLocked, so they work
 * even before Init has run. ReleaseAttributes takes the lock only when a count reaches zero. The
 * file also holds the weight conversion and the full rebuild of a record.
 */
#include "sdk/animation/curve/curve_core_pools.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_memory_pool.h"
#include "sdk/object/znx_anim_curve_key_impl.h"

namespace {

// Free key blocks are chained through their first word; the link is cleared when a block is
// handed out, so every block handed out is all zero.
struct KeyBlockPool {
  // Each free block's first pointer-sized bytes hold the link to the next free block.
  void* freeList = nullptr;
  // With the default reserve of 1, Fill leaves one block ready after Init.
  int32_t reserve = 1;
  int32_t freeCount = 0;

  void* Take(std::atomic<int64_t>& counter) {
    if (freeList) {
      void* block = freeList;
      std::memcpy(&freeList, block, sizeof(void*));
      // Only the link word can be nonzero here, since Give and Fill store blocks zeroed apart from
      // the link.
      std::memset(block, 0, sizeof(void*));
      --freeCount;
      return block;
    }
    // The counter tracks bytes held from the allocator, so blocks sitting on the free list still
    // count; it falls only when a block is freed.
    counter += CurveCorePools::kBlockSize;
    return ZnxCalloc(1, CurveCorePools::kBlockSize);
  }
  void Give(void* block, std::atomic<int64_t>& counter) {
    // Blocks beyond the reserve go back to the allocator. With reserve 1 and one block already
    // free, a returned block is freed.
    if (freeCount < reserve) {
      std::memset(block, 0, CurveCorePools::kBlockSize);
      std::memcpy(block, &freeList, sizeof(void*));
      freeList = block;
      ++freeCount;
      return;
    }
    ZnxFree(block);
    counter -= CurveCorePools::kBlockSize;
  }
  void Trim(int32_t keep, std::atomic<int64_t>& counter) {
    // Trim(0) empties the list and gives every free block back.
    while (freeCount > keep && freeList) {
      void* block = freeList;
      std::memcpy(&freeList, block, sizeof(void*));
      --freeCount;
      ZnxFree(block);
      counter -= CurveCorePools::kBlockSize;
    }
  }
  void Fill(std::atomic<int64_t>& counter) {
    while (freeCount < reserve) {
      void* block = ZnxCalloc(1, CurveCorePools::kBlockSize);
      counter += CurveCorePools::kBlockSize;
      std::memcpy(block, &freeList, sizeof(void*));
      freeList = block;
      ++freeCount;
    }
  }
};

// The lock guards the two pools and their pointers; the counts are atomic. The pools are made
// under the lock; ready tells the threads that find them made that they need not take it.
struct PoolState {
  std::mutex lock;
  std::atomic<bool> ready{false};
  KeyBlockPool* blocks = nullptr;
  ZnxMemoryPool* records = nullptr;
  CurveKeyAttributes* defaultRecord = nullptr;
  std::atomic<int64_t> liveRecords{0};
  std::atomic<int64_t> keyMemory{0};
  std::atomic<int64_t> liveCores{0};
};

PoolState gPools;

using PoolLock = std::lock_guard<std::mutex>;

// Init's work; the caller holds the lock.
void InitLocked() {
  // Each pool is created on its own check, so a call finds whichever one is missing and makes it.
  if (!gPools.records) {
    gPools.records = ZnxNew<ZnxMemoryPool>(sizeof(CurveKeyAttributes), 0, true, false);
    // The count starts again from zero for the new pool, and the default record is its first
    // entry.
    gPools.liveRecords = 0;
    gPools.defaultRecord = new (gPools.records->Allocate()) CurveKeyAttributes();
    ++gPools.liveRecords;
    gPools.defaultRecord->CopyValues(CurveKeyAttributes::DefaultValues());
    // With this extra reference, keys releasing the default record can bring its count down to 1
    // but never, in balance, to 0.
    gPools.defaultRecord->refCount = 1;  // the pool's own reference
  }
  if (!gPools.blocks) {
    gPools.keyMemory = 0;
    gPools.blocks = ZnxNew<KeyBlockPool>();
    gPools.blocks->Fill(gPools.keyMemory);
  }
  // This release store pairs with the acquire loads in Init and IsInitialized, so a thread that
  // sees ready also sees the pool pointers.
  gPools.ready.store(true, std::memory_order_release);
}

}  // namespace

CurveKeyAttributes CurveKeyAttributes::DefaultValues() {
  CurveKeyAttributes a;
  a.flags = CurveKeyFlag::kCubic | CurveKeyFlag::kModeAuto | CurveKeyFlag::kTimeIndependent;
  a.data2 = Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  return a;
}

void CurveCorePools::Init() {
  // Lock-free fast path once the pools exist.
  if (gPools.ready.load(std::memory_order_acquire)) return;
  const PoolLock lock(gPools.lock);
  InitLocked();
}

bool CurveCorePools::IsInitialized() { return gPools.ready.load(std::memory_order_acquire); }

bool CurveCorePools::Release() {
  const PoolLock lock(gPools.lock);
  if (gPools.liveCores > 0) {
    // Their keys still point into the pools: freeing now would leave them dangling.
    std::fprintf(stderr, "Curve pools kept: %lld curve cores are still alive.\n",
                 static_cast<long long>(gPools.liveCores.load()));
    return false;
  }
  // Cleared before anything is freed, so the next Init takes the locked path and rebuilds the
  // pools.
  gPools.ready.store(false, std::memory_order_release);
  if (gPools.records) {
    if (gPools.defaultRecord) {
      gPools.defaultRecord->refCount = 0;
      gPools.records->Release(gPools.defaultRecord);
      --gPools.liveRecords;
      gPools.defaultRecord = nullptr;
    }
    ZnxDelete(gPools.records);
    gPools.records = nullptr;
  }
  if (gPools.blocks) {
    gPools.blocks->Trim(0, gPools.keyMemory);
    ZnxDelete(gPools.blocks);
    gPools.blocks = nullptr;
  }
  gPools.keyMemory = 0;
  return true;
}

void CurveCorePools::SetBlockReserve(int32_t count) {
  const PoolLock lock(gPools.lock);
  InitLocked();
  // Trim then Fill leaves exactly count free blocks: with count 3, five free blocks trim to 3 and
  // one free block fills to 3.
  if (count < 0) count = 0;
  gPools.blocks->reserve = count;
  gPools.blocks->Trim(count, gPools.keyMemory);
  gPools.blocks->Fill(gPools.keyMemory);
}

int32_t CurveCorePools::GetBlockReserve() {
  const PoolLock lock(gPools.lock);
  return gPools.blocks ? gPools.blocks->reserve : 0;
}

int32_t CurveCorePools::GetFreeBlockCount() {
  const PoolLock lock(gPools.lock);
  return gPools.blocks ? gPools.blocks->freeCount : 0;
}

void CurveCorePools::FlushBlocks() {
  const PoolLock lock(gPools.lock);
  if (gPools.blocks) gPools.blocks->Trim(0, gPools.keyMemory);
}

int64_t CurveCorePools::GetKeyMemory() { return gPools.keyMemory; }

void* CurveCorePools::AllocKeyMemory(size_t size) {
  // Only a request of exactly 1024 bytes uses the block pool; any other size comes straight from
  // the allocator and is added to the byte count.
  if (size == size_t(kBlockSize)) {
    const PoolLock lock(gPools.lock);
    InitLocked();
    return gPools.blocks->Take(gPools.keyMemory);
  }
  gPools.keyMemory += int64_t(size);
  return ZnxCalloc(1, size);
}

void CurveCorePools::FreeKeyMemory(void* block, size_t size) {
  if (!block) return;
  if (size == size_t(kBlockSize)) {
    const PoolLock lock(gPools.lock);
    // Once the pools are released, a block goes straight to the allocator and is taken off the
    // byte count.
    if (gPools.blocks) {
      gPools.blocks->Give(block, gPools.keyMemory);
      return;
    }
  }
  ZnxFree(block);
  gPools.keyMemory -= int64_t(size);
}

CurveKeyAttributes* CurveCorePools::DefaultAttributes() {
  Init();
  return gPools.defaultRecord;
}

CurveKeyAttributes* CurveCorePools::TakeAttributes() {
  const PoolLock lock(gPools.lock);
  InitLocked();
  void* block = gPools.records->Allocate();
  ++gPools.liveRecords;
  return new (block) CurveKeyAttributes();
}

void CurveCorePools::ReleaseAttributes(CurveKeyAttributes* record) {
  if (!record) return;
  // fetch_sub returns the count before the drop: from 2 it returns 2 and the record stays, and
  // from 1 it returns 1 and the record is freed below.
  if (std::atomic_ref<int32_t>(record->refCount).fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  const PoolLock lock(gPools.lock);
  if (record == gPools.defaultRecord) {
    // Only an unbalanced release can get here; the pool's own reference stays.
    std::atomic_ref<int32_t>(record->refCount).store(1, std::memory_order_release);
    return;
  }
  // Once the pools are released there is no pool to return the record to, and the live count stays
  // as it is.
  if (gPools.records) {
    gPools.records->Release(record);
    --gPools.liveRecords;
  }
}

int64_t CurveCorePools::GetLiveAttributeCount() { return gPools.liveRecords; }

void CurveCorePools::CoreCreated() {
  Init();
  // Init here means a core made before any manager still finds the default record.
  ++gPools.liveCores;
}

void CurveCorePools::CoreDestroyed() { --gPools.liveCores; }

int64_t CurveCorePools::GetLiveCoreCount() { return gPools.liveCores; }

int16_t CurveWeightToStored(float weight) {
  if (!(weight >= kCurveMinWeight)) weight = kCurveMinWeight;  // NaN too
  if (weight > kCurveMaxWeight) weight = kCurveMaxWeight;
  // Truncates toward zero: 0.5 becomes 4999.5, stored as 4999. The minimum weight gives about
  // 0.99999, which truncates to 0 and is raised to 1.
  int32_t stored = int32_t(weight * kCurveWeightUnit);
  return int16_t(stored < 1 ? 1 : stored);
}

void CurveKeyAttributes::Build(uint32_t interpolation, uint32_t tangentMode, float d0, float d1,
                               uint32_t weightedBits, float rightWeight, float nextLeftWeight,
                               float rightVelocity, float nextLeftVelocity) {
  using namespace CurveKeyFlag;
  interpolation &= kInterpolationMask;
  if ((flags & kInterpolationMask) != kCubic && interpolation == kCubic) {
    flags &= ~(kWeightedMask | kVelocityMask);
    data2 = Pack(kCurveDefaultWeight, kCurveDefaultWeight);
    data3 = 0;
  }
  flags = (flags & ~kInterpolationMask) | interpolation;
  uint32_t field = tangentMode & kTangentFieldMask;
  // An automatic cubic key always gets the time-independent bit, so a kModeAuto field of 0x100 is
  // stored as 0x2100.
  if (interpolation == kCubic && (field & kTangentAuto)) field |= kTimeIndependent;
  flags = (flags & ~kTangentFieldMask) | field;
  data0 = d0;
  data1 = d1;
  flags = (flags & ~kWeightedMask) | (weightedBits & kWeightedMask);
  data2 = Pack(CurveWeightToStored(rightWeight), CurveWeightToStored(nextLeftWeight));
  data3 = Pack(ZnxAnimCurveKeyRecord::VelocityToFixed(rightVelocity),
               ZnxAnimCurveKeyRecord::VelocityToFixed(nextLeftVelocity));
  // Show bits are cleared from every rebuilt record.
  flags &= ~kShowMask;
}
