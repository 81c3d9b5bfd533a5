#pragma once
// The paged heap engine: MemoryHeap on a paged system allocator. Each heap takes page-granular
// segments from its arena's allocator and carves them three ways: tiny blocks from per-size
// pools, general blocks from bin segments, and blocks at or above the heap's threshold in a
// segment of their own. A page map from every 4 KiB page to its segment finds the owner of any
// address. The engine's own records come from its bookkeeping allocator, never from a heap.

#include "uikit/kernel/memory_heap.h"

#include <cstddef>

namespace Calyxa {

class SysAllocPaged;

namespace PagedHeapEngine {

// Builds the root the first time and creates the global heap "Global" (id 1); false, with no
// root left behind that this call built, when a global heap exists or memory is short.
bool Init(SysAllocPaged* sysAlloc, const HeapDesc& desc);
// Destroys the global heap with its children, the empty arenas and the root; true when no leak
// was reported.
bool Shutdown();
bool IsRunning();

// Page-map tables in use, for tests.
size_t GetPageMapTableCount();

}  // namespace PagedHeapEngine

}  // namespace Calyxa
