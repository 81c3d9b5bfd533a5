#pragma once
// Virtual memory in whole mappings: reserve-and-commit in one call, release of a whole mapping,
// and a query that describes the mapping holding an address, so that callers can check a span
// mapping by mapping before they give it back.

#include <cstddef>

namespace platform {

struct MemoryRegionInfo {
  // Start of the page holding the queried address.
  void* base = nullptr;
  // Start of the mapping holding that page; null when no mapping of this layer holds it.
  void* allocationBase = nullptr;
  // Bytes from `base` to the end of that mapping (0 when unmapped).
  size_t regionSize = 0;
  // True when the page is mapped readable and writable through this layer.
  bool committed = false;
};

// Size of one page of the system.
size_t PageSize();

// Unit in which callers should request mappings.
size_t AllocationGranularity();

// Maps `size` bytes (rounded up to whole pages) of zero-filled, readable and writable memory.
// Returns null when the system refuses.
void* ReserveAndCommit(size_t size);

// Releases the whole mapping that starts at `base`. False, with nothing changed, when no mapping
// of this layer starts there.
bool ReleaseRegion(void* base);

MemoryRegionInfo QueryRegion(const void* address);

// Bytes currently mapped through this layer, and the number of those mappings.
size_t MappedBytes();
size_t MappedRegionCount();

}  // namespace platform
