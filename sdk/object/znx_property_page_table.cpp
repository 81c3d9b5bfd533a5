#include "sdk/object/znx_property_page_table.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "sdk/foundation/znx_alloc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZNX_PAGE_TABLE_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define ZNX_PAGE_TABLE_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define ZNX_PAGE_TABLE_POISON(at, size) ((void)(at), (void)(size))
#define ZNX_PAGE_TABLE_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace {

// Guards the free list and the growth of the table; finding a page never takes it.
std::mutex& PageTableLock() {
  static std::mutex lock;
  return lock;
}

// Slot 0 is never handed out, so that reference 0 names no page.
uint32_t gPageTableNextUnused = 1;
uint32_t gPageTableFreeHead = 0;

}  // namespace

void* ZnxPropertyPageTable::Allocate() {
  std::lock_guard<std::mutex> guard(PageTableLock());
  uint32_t index = gPageTableFreeHead;
  Slot* slot = nullptr;
  if (index != 0) {
    slot = &sChunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kChunkSlots - 1)];
    gPageTableFreeHead = slot->mLink;
  } else {
    index = gPageTableNextUnused;
    if (index > kSlotMask) {
      std::fprintf(stderr, "ZNX SDK: no room for another property page (%u pages live)\n",
                   kSlotMask);
      std::abort();
    }
    std::atomic<Slot*>& chunkAt = sChunks[index >> kChunkBits];
    Slot* chunk = chunkAt.load(std::memory_order_relaxed);
    if (!chunk) {
      // Chunks stay for the life of the process: handles anywhere may still look into them.
      chunk = static_cast<Slot*>(ZnxMalloc(sizeof(Slot) * kChunkSlots));
      for (uint32_t i = 0; i < kChunkSlots; ++i) {
        new (&chunk[i]) Slot();
        ZNX_PAGE_TABLE_POISON(chunk[i].mStorage, kPageBytes);
      }
      chunkAt.store(chunk, std::memory_order_release);
    }
    slot = &chunk[index & (kChunkSlots - 1)];
    ++gPageTableNextUnused;
  }
  slot->mLink = index;
  ZNX_PAGE_TABLE_UNPOISON(slot->mStorage, kPageBytes);
  return slot->mStorage;
}

void ZnxPropertyPageTable::Free(void* storage) {
  if (!storage) return;
  Slot* slot = const_cast<Slot*>(SlotOf(storage));
  std::lock_guard<std::mutex> guard(PageTableLock());
  // The next generation first, so that no handle of the old page finds the storage again.
  const uint32_t generation = slot->mGeneration.load(std::memory_order_relaxed);
  slot->mGeneration.store((generation + 1) & kGenerationMask, std::memory_order_relaxed);
  ZNX_PAGE_TABLE_POISON(slot->mStorage, kPageBytes);
  const uint32_t index = slot->mLink;
  slot->mLink = gPageTableFreeHead;
  gPageTableFreeHead = index;
}
