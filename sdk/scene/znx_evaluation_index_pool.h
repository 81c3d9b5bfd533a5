#pragma once
// Memory for the small tables of the evaluation cache's region index. A million-node scene
// makes a thousand region tables, each grown by doubling; from the general heap their fresh
// small pages cost a page fault each (some ten thousand per first evaluation, each slow on a
// virtual machine), where one large table had taken a few large pages. Tables are carved from
// blocks that grow to large pages, and a table given back is reused for the next of its size.

#include <cstddef>
#include <cstdint>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"

class ZnxEvaluationTablePool {
 public:
  ZnxEvaluationTablePool() = default;
  ~ZnxEvaluationTablePool() { Release(); }
  ZnxEvaluationTablePool(const ZnxEvaluationTablePool&) = delete;
  ZnxEvaluationTablePool& operator=(const ZnxEvaluationTablePool&) = delete;

  // A table of bytes (a power of two), aligned to 16 bytes.
  void* Take(size_t bytes) {
    if (bytes > kLargestPooled) return ZnxMalloc(bytes);
    const int size = SizeClass(bytes);
    if (void* table = mFree[size]) {
      mFree[size] = *static_cast<void**>(table);
      return table;
    }
    if (bytes > mLeft) NewBlock(bytes);
    void* table = mNext;
    mNext += bytes;
    mLeft -= bytes;
    return table;
  }

  // Back for reuse; bytes as it was taken.
  void Give(void* table, size_t bytes) {
    if (!table) return;
    if (bytes > kLargestPooled) {
      ZnxFree(table);
      return;
    }
    const int size = SizeClass(bytes);
    *static_cast<void**>(table) = mFree[size];
    mFree[size] = table;
  }

  // Frees every block: no table taken may be used afterwards.
  void Release() {
    for (void* block : mBlocks) ZnxFree(block);
    mBlocks.Clear();
    for (void*& list : mFree) list = nullptr;
    mNext = nullptr;
    mLeft = 0;
    mNextBlockBytes = kFirstBlockBytes;
  }

 private:
  static constexpr size_t kLargestPooled = size_t{1} << 20;
  static constexpr size_t kFirstBlockBytes = size_t{64} << 10;
  static constexpr size_t kLargestBlockBytes = size_t{8} << 20;
  static constexpr int kSizeClasses = 21;  // up to kLargestPooled

  static int SizeClass(size_t bytes) {
    int size = 0;
    while ((size_t{1} << size) < bytes) ++size;
    return size;
  }

  // What is left of the current block is dropped: at most one table's worth per block, and
  // blocks double up to whole large pages.
  void NewBlock(size_t bytes) {
    size_t blockBytes = mNextBlockBytes;
    while (blockBytes < bytes) blockBytes *= 2;
    if (mNextBlockBytes < kLargestBlockBytes) mNextBlockBytes *= 2;
    const size_t page = platform::LargePageSize();
    const bool large = blockBytes >= 2 * page;
    void* block = ZnxMalloc(blockBytes + (large ? page : 16));
    mBlocks.Add(block);
    if (large) {
      mNext = platform::StartOnLargePage(block, blockBytes);
    } else {
      const uintptr_t start = reinterpret_cast<uintptr_t>(block);
      mNext = static_cast<char*>(block) + (((start + 15) & ~uintptr_t{15}) - start);
    }
    mLeft = blockBytes;
  }

  void* mFree[kSizeClasses] = {};
  ZnxArray<void*> mBlocks;
  char* mNext = nullptr;
  size_t mLeft = 0;
  size_t mNextBlockBytes = kFirstBlockBytes;
};
