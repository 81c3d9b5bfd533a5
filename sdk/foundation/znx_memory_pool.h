#pragma once
// A pool of fixed-size blocks. Released blocks are kept in a free list and handed out again
// (the one released last first in plain mode); the pool returns them to the heap only in
// FreeAll and its destructor. Blocks handed out and never released stay with their holders.
//
// A plain pool serves one thread at a time; a concurrent pool may be shared by any number.

#include <cstddef>
#include <cstdint>

class ZnxMemoryPool {
 public:
  // Allocates blockCount blocks up front (none when blockSize is 0). A pool that may not grow
  // refuses a fresh block only once its free count has reached the block count given here.
  ZnxMemoryPool(size_t blockSize, int64_t blockCount, bool mayGrow, bool concurrent);
  ~ZnxMemoryPool();

  ZnxMemoryPool(const ZnxMemoryPool&) = delete;
  ZnxMemoryPool& operator=(const ZnxMemoryPool&) = delete;

  void* Allocate();
  // Null is ignored.
  void Release(void* block);
  // Takes a block from the free list without counting it; null when the list is empty.
  void* TakeFree();
  void FreeAll();

  int64_t GetFreeCount() const;
  size_t GetBlockSize() const { return mBlockSize; }

 private:
  void Push(void* block);
  void* Pop();
  void* NewBlock() const;

  int64_t mLimit;
  int64_t mFreeCount = 0;
  void* mFreeList;
  size_t mBlockSize;
  bool mMayGrow;
  bool mConcurrent;
};
