/*
 * Implements the block pool with one of two free lists chosen at construction. A concurrent pool
 * keeps a spin-locked linked list whose links live in the free blocks themselves; a plain pool
 * keeps a growable array of block pointers. mFreeCount counts blocks on the list and is updated
 * atomically in concurrent mode. Allocate takes from the list first and makes a fresh block only
 * when the pool may grow or the free count is below the limit.
 */
#include "sdk/foundation/znx_memory_pool.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_atomic.h"
#include "sdk/foundation/znx_spin_lock.h"

namespace {

// Concurrent free list: the links live in the first bytes of each free block.
struct LinkedList {
  ZnxSpinLock lock;
  std::atomic<void*> head{nullptr};
};

// Plain free list: a stack of block pointers.
struct PointerStack {
  void** items = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

}  // namespace

ZnxMemoryPool::ZnxMemoryPool(size_t blockSize, int64_t blockCount, bool mayGrow, bool concurrent)
    : mLimit(mayGrow ? std::numeric_limits<int64_t>::max() : (blockCount > 0 ? blockCount : 0)),
      mFreeList(nullptr),
      mBlockSize(blockSize),
      mMayGrow(mayGrow),
      mConcurrent(concurrent) {
  if (concurrent) {
    mFreeList = new (ZnxMalloc(sizeof(LinkedList))) LinkedList();
  } else {
    mFreeList = new (ZnxMalloc(sizeof(PointerStack))) PointerStack();
  }
  if (blockSize == 0) return;
  // Each block goes through Release, so the plain array grows and the free count rises. A null
  // from a failed allocation is ignored by Release.
  for (int64_t i = 0; i < blockCount; ++i) Release(NewBlock());
}

ZnxMemoryPool::~ZnxMemoryPool() {
  FreeAll();
  if (mConcurrent) {
    static_cast<LinkedList*>(mFreeList)->~LinkedList();
  } else {
    // The plain array of pointers is freed here; the blocks it held were already freed by FreeAll.
    ZnxFree(static_cast<PointerStack*>(mFreeList)->items);
  }
  ZnxFree(mFreeList);
}

void* ZnxMemoryPool::NewBlock() const {
  // Every block can hold a list link, whatever the block size asked for.
  return ZnxMalloc(mBlockSize < sizeof(void*) ? sizeof(void*) : mBlockSize);
}

void ZnxMemoryPool::Push(void* block) {
  if (mConcurrent) {
    auto* list = static_cast<LinkedList*>(mFreeList);
    // The old head is copied into the new block's first bytes, which NewBlock sizes to hold a
    // pointer. The plain branch relies on Release having made room in the array.
    list->lock.Lock();
    void* head = list->head.load(std::memory_order_relaxed);
    std::memcpy(block, &head, sizeof head);
    list->head.store(block, std::memory_order_release);
    list->lock.Unlock();
    return;
  }
  auto* stack = static_cast<PointerStack*>(mFreeList);
  stack->items[stack->count++] = block;
}

void* ZnxMemoryPool::Pop() {
  if (mConcurrent) {
    auto* list = static_cast<LinkedList*>(mFreeList);
    // An empty list is checked before locking to skip the lock. The head is read again under the
    // lock, since another thread may have emptied the list meanwhile.
    if (list->head.load(std::memory_order_acquire) == nullptr) return nullptr;
    list->lock.Lock();
    void* block = list->head.load(std::memory_order_relaxed);
    if (block) {
      void* next;
      std::memcpy(&next, block, sizeof next);
      list->head.store(next, std::memory_order_relaxed);
    }
    list->lock.Unlock();
    return block;
  }
  auto* stack = static_cast<PointerStack*>(mFreeList);
  return stack->count == 0 ? nullptr : stack->items[--stack->count];
}

void* ZnxMemoryPool::Allocate() {
  void* block = Pop();
  if (block) {
    if (mConcurrent) {
      ZnxAtomicDecrement(&mFreeCount);
    } else {
      --mFreeCount;
    }
    return block;
  }
  // A fixed pool refuses only when its free count is at or above the limit; blocks taken by
  // TakeFree were never subtracted from that count.
  if (mMayGrow || GetFreeCount() < mLimit) return NewBlock();
  return nullptr;
}

void ZnxMemoryPool::Release(void* block) {
  if (!block) return;
  if (!mConcurrent) {
    auto* stack = static_cast<PointerStack*>(mFreeList);
    if (stack->count == stack->capacity) {
      // Capacity starts at 16 and doubles: 16, 32, 64. If growing fails, the block is freed and
      // the free count is left unchanged.
      size_t capacity = stack->capacity ? stack->capacity * 2 : 16;
      void* grown = ZnxRealloc(stack->items, capacity * sizeof(void*));
      if (!grown) {
        // No room to keep it: hand it back to the heap rather than lose it.
        ZnxFree(block);
        return;
      }
      stack->items = static_cast<void**>(grown);
      stack->capacity = capacity;
    }
  }
  Push(block);
  if (mConcurrent) {
    ZnxAtomicIncrement(&mFreeCount);
  } else {
    ++mFreeCount;
  }
}

// The free count stays as it was.
void* ZnxMemoryPool::TakeFree() { return Pop(); }

void ZnxMemoryPool::FreeAll() {
  while (void* block = Pop()) {
    if (mConcurrent) {
      ZnxAtomicDecrement(&mFreeCount);
    } else {
      --mFreeCount;
    }
    ZnxFree(block);
  }
}

int64_t ZnxMemoryPool::GetFreeCount() const {
  return mConcurrent ? ZnxAtomicLoad(&mFreeCount) : mFreeCount;
}
