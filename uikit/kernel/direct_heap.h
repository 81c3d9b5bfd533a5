#pragma once
// The direct heap engine: MemoryHeap on an aligned system allocator. Blocks of up to 512 bytes
// are carved from 4096-byte pages that belong to one heap and carry no per-block header (a
// 2-bit granule map records sizes, page headers at the 4 KiB boundary name the owner); larger
// blocks come one by one from the system allocator and are found again through an address
// trie of nodes written right after each block.

#include "uikit/kernel/memory_heap.h"

#include <cstddef>

namespace Calyxa {

class SysAllocAligned;

namespace DirectHeapEngine {

// Builds the root the first time and creates the global heap "Global" (id 1); false, with no
// root left behind that this call built, when a global heap exists or memory is short.
bool Init(SysAllocAligned* sysAlloc, const HeapDesc& desc);
// Destroys the global heap with its children, the descriptor tables and the root.
bool Shutdown();
bool IsRunning();

// Page-descriptor tables in use, for tests of the descriptor directory.
unsigned GetDescriptorTableCount();

}  // namespace DirectHeapEngine

}  // namespace Calyxa
