#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The kernel has no call that answers "where does the mapping holding this address begin"
// for anonymous memory, so every mapping made here is recorded in a table sorted by address.
// The table lives in memory mapped for it (never in the C heap) and is never destroyed, so it
// stays usable while other static objects are torn down at exit.
struct Region {
  uintptr_t base;
  size_t size;
};

std::mutex gLock;
Region* gRegions = nullptr;
size_t gCount = 0;
size_t gCapacity = 0;
size_t gMappedBytes = 0;

// Index of the first region whose base is above `address`.
size_t UpperBound(uintptr_t address) {
  size_t lo = 0, hi = gCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (gRegions[mid].base <= address) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool GrowTable() {
  size_t capacity = gCapacity ? gCapacity * 2 : PageSize() / sizeof(Region);
  void* table = mmap(nullptr, capacity * sizeof(Region), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (table == MAP_FAILED) return false;
  if (gRegions) {
    std::memcpy(table, gRegions, gCount * sizeof(Region));
    munmap(gRegions, gCapacity * sizeof(Region));
  }
  gRegions = static_cast<Region*>(table);
  gCapacity = capacity;
  return true;
}

size_t RoundToPages(size_t size) {
  size_t page = PageSize();
  return (size + page - 1) & ~(page - 1);
}

}  // namespace

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// The allocation unit is 64 KiB, the unit the SDK's allocator was tuned for, so that segment
// and large-block sizes come out the same on every system; mmap itself needs only pages.
size_t AllocationGranularity() {
  constexpr size_t kGranularity = 64 * 1024;
  return PageSize() > kGranularity ? PageSize() : kGranularity;
}

void* ReserveAndCommit(size_t size) {
  if (size == 0) return nullptr;
  size_t rounded = RoundToPages(size);
  if (rounded < size) return nullptr;  // wrapped around
  std::lock_guard<std::mutex> hold(gLock);
  if (gCount == gCapacity && !GrowTable()) return nullptr;
  void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  uintptr_t base = reinterpret_cast<uintptr_t>(block);
  size_t at = UpperBound(base);
  std::memmove(gRegions + at + 1, gRegions + at, (gCount - at) * sizeof(Region));
  gRegions[at] = Region{base, rounded};
  ++gCount;
  gMappedBytes += rounded;
  return block;
}

bool ReleaseRegion(void* base) {
  uintptr_t address = reinterpret_cast<uintptr_t>(base);
  std::lock_guard<std::mutex> hold(gLock);
  size_t at = UpperBound(address);
  if (at == 0 || gRegions[at - 1].base != address) return false;
  Region region = gRegions[at - 1];
  if (munmap(base, region.size) != 0) return false;
  std::memmove(gRegions + at - 1, gRegions + at, (gCount - at) * sizeof(Region));
  --gCount;
  gMappedBytes -= region.size;
  return true;
}

MemoryRegionInfo QueryRegion(const void* address) {
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  MemoryRegionInfo info;
  info.base = reinterpret_cast<void*>(a & ~(PageSize() - 1));
  std::lock_guard<std::mutex> hold(gLock);
  size_t at = UpperBound(a);
  if (at == 0) return info;
  const Region& region = gRegions[at - 1];
  if (a - region.base >= region.size) return info;
  uintptr_t page = reinterpret_cast<uintptr_t>(info.base);
  info.allocationBase = reinterpret_cast<void*>(region.base);
  info.regionSize = region.base + region.size - page;
  info.committed = true;
  return info;
}

size_t MappedBytes() {
  std::lock_guard<std::mutex> hold(gLock);
  return gMappedBytes;
}

size_t MappedRegionCount() {
  std::lock_guard<std::mutex> hold(gLock);
  return gCount;
}

}  // namespace platform
