#pragma once
// The SDK's default allocator: one global space of boundary-tagged chunks with exact-size bins
// for small chunks, bitwise tries for large ones, a preferred remainder chunk and a top chunk,
// carved from segments mapped from the system; large blocks are mapped one by one so that they
// go back to the system as soon as they are freed. Blocks are 16-byte aligned.
//
// Not safe for concurrent use: it takes no lock. A damaged chunk, or a block that did not come
// from here, ends the process with abort().

#include <cstddef>

void* ZnxDefaultMalloc(size_t size);
// Null when count * size overflows.
void* ZnxDefaultCalloc(size_t count, size_t size);
// A null block allocates; on failure null comes back and the old block stays valid.
void* ZnxDefaultRealloc(void* block, size_t size);
void ZnxDefaultFree(void* block);

// Bytes of a block the caller may use (at least the size asked for); 0 for null.
size_t ZnxDefaultUsableSize(const void* block);
// True when the block was mapped from the system by itself (it then goes back when freed).
bool ZnxDefaultIsMappedBlock(const void* block);
// Bytes the space currently holds from the system: segments and directly mapped blocks.
size_t ZnxDefaultAllocatorFootprint();
// Walks every segment, bin and tree of the space and answers whether they agree.
bool ZnxDefaultAllocatorIsConsistent();
