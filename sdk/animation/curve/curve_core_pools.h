#pragma once
// Process-wide memory of the key-frame curves: a pool of zeroed 1024-byte key blocks (also
// used for block tables of that size) and a pool of shared attribute records with the one
// default record that keys created without attributes point to.
//
// The pools live from Init (first manager) to Release (last manager). Managers on several
// threads share them: the pools take a lock, and the counts are atomic. Release keeps the
// pools while any curve core is still alive, since its keys point into them.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sdk/animation/curve/curve_key_attributes.h"

class CurveCorePools {
 public:
  static constexpr int32_t kBlockSize = 1024;

  static void Init();
  // False (pools kept) while curve cores are alive.
  static bool Release();
  static bool IsInitialized();

  static void SetBlockReserve(int32_t count);
  static int32_t GetBlockReserve();
  static int32_t GetFreeBlockCount();
  static int32_t GetBlockSize() { return kBlockSize; }
  static void FlushBlocks();
  // Bytes of key memory currently taken from the allocator (blocks and block tables).
  static int64_t GetKeyMemory();

  // Zeroed memory for keys: a request of exactly the block size comes from the block pool.
  static void* AllocKeyMemory(size_t size);
  static void FreeKeyMemory(void* block, size_t size);

  static CurveKeyAttributes* DefaultAttributes();
  // A fresh record with zero values and a count of 0; the caller sets both.
  static CurveKeyAttributes* TakeAttributes();
  static void AddRef(CurveKeyAttributes* record) {
    if (record) std::atomic_ref<int32_t>(record->refCount).fetch_add(1, std::memory_order_relaxed);
  }
  // Drops one reference; the record goes back to the pool with its last one. Null is ignored.
  static void ReleaseAttributes(CurveKeyAttributes* record);
  static int64_t GetLiveAttributeCount();

  // Kept by every core's constructor and destructor.
  static void CoreCreated();
  static void CoreDestroyed();
  static int64_t GetLiveCoreCount();
};
