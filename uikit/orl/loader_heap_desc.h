#pragma once
// The description of the heaps the loader makes (a library's image heap, a movie's heap and its
// image heap): fixed granularity, no reserve, no threshold, no limit; a debug heap is reported
// apart from its parent.

#include "uikit/kernel/memory_heap.h"

#include <cstddef>

namespace Calyxa::Orl {

inline MemoryHeap::HeapDesc LoaderHeapDesc(bool debugHeap, size_t minAlign, size_t granularity, size_t heapId,
                                           size_t arena = 0) {
  MemoryHeap::HeapDesc desc;
  desc.Flags = MemoryHeap::Heap_FixedGranularity | (debugHeap ? unsigned(MemoryHeap::Heap_UserDebug) : 0u);
  desc.MinAlign = minAlign;
  desc.Granularity = granularity;
  desc.Reserve = 0;
  desc.Threshold = ~size_t(0);
  desc.Limit = 0;
  desc.HeapId = heapId;
  desc.Arena = arena;
  return desc;
}

}  // namespace Calyxa::Orl
