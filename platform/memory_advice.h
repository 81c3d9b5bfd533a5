#pragma once
// Hints to the system about how a block of ordinary memory is about to be used. Hints only:
// a block's contents never change and a refusal is ignored. On virtual machines every
// small-page fault is expensive, and the blocks that meet them (evaluation records of a
// million nodes, a mesh's element pools, inflated arrays) are filled densely, so large pages
// and mapping up front pay back at once.

#include <cstddef>

namespace platform {

// The large-page size the advice aims at (the system's transparent huge page size).
size_t LargePageSize();

// Asks the system to back the whole large pages inside [address, address + size) with large
// pages. False when nothing in the span could be advised or the system refused.
bool AdviseLargePages(void* address, size_t size);

// For a block allocated with LargePageSize() bytes beyond size: the first large-page boundary
// inside it, with the size bytes from there advised. Advised from wherever the allocator placed
// it, a block's first and last partial large pages would stay small pages.
char* StartOnLargePage(void* block, size_t size);

// The caller is about to write every byte of [block, block + size) of a fresh, large block:
// map its pages now, in one call, instead of taking one fault per page on first touch. Only the
// whole pages inside the block are touched.
void PrepareForFullWrite(void* block, size_t size);

}  // namespace platform
