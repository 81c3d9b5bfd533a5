/*
 * Serves pages from at most four caller-given memory blocks. Each block is trimmed inward to whole
 * granules, recorded as a region and handed to the free-tree allocator, which does the placement.
 * Free and ResizeInPlace first find the region holding the pointer with a linear scan, so pointers
 * outside every region are refused before the allocator sees them. Regions are added only by the
 * constructor, so the managed size is fixed from then on.
 */
#include "uikit/kernel/sys_alloc_static.h"

#include <cstdint>

namespace Calyxa {

SysAllocStatic::SysAllocStatic(void* mem1, size_t size1, void* mem2, size_t size2, void* mem3, size_t size3,
                               void* mem4, size_t size4) {
  AddRegion(mem1, size1);
  AddRegion(mem2, size2);
  AddRegion(mem3, size3);
  AddRegion(mem4, size4);
}

void SysAllocStatic::AddRegion(void* mem, size_t size) {
  // A null pointer, a zero size or a fifth block is dropped silently, so the region count never
  // exceeds kMaxRegions.
  if (!mem || size == 0 || regionCount_ == kMaxRegions) return;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(mem);
  // Rejects a block whose end would wrap past the top of the address space, so begin + size below
  // cannot overflow.
  if (size > UINTPTR_MAX - begin) return;
  // Rounds the start up and the end down to 4096; for example, a block at 0x1010 of size 0x3000
  // becomes 0x2000..0x4000, which is two granules.
  const uintptr_t start = (begin + kGranule - 1) & ~uintptr_t(kGranule - 1);
  const uintptr_t end = (begin + size) & ~uintptr_t(kGranule - 1);
  // A block that spans no aligned granule leaves nothing and is skipped.
  if (end <= start) return;
  Region& r = regions_[regionCount_++];
  r = {start, end - start};
  totalSize_ += r.size;
  // The Region pointer goes along with the range, and Free and ResizeInPlace later pass that same
  // pointer back.
  allocator_.AddRegion(&r, reinterpret_cast<void*>(start), r.size);
}

SysAllocStatic::Region* SysAllocStatic::RegionOf(const void* ptr) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  for (int i = 0; i < regionCount_; ++i) {
    // Subtracting first avoids computing start + size, which could overflow near the top of
    // memory.
    if (p >= regions_[i].start && p - regions_[i].start < regions_[i].size) return &regions_[i];
  }
  return nullptr;
}

void SysAllocStatic::GetInfo(SysAllocInfo* info) const {
  *info = SysAllocInfo{};
  info->MinAlign = kGranule;
  info->CanResizeInPlace = true;
}

void* SysAllocStatic::Alloc(size_t size, size_t align) { return allocator_.Alloc(size, align, nullptr); }

bool SysAllocStatic::Free(void* ptr, size_t size, size_t align) {
  Region* r = RegionOf(ptr);
  if (!r) return false;
  allocator_.Free(r, ptr, size, align);
  return true;
}

bool SysAllocStatic::ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) {
  Region* r = RegionOf(ptr);
  // Addresses outside every region fail without calling the allocator.
  return r && allocator_.ResizeInPlace(r, ptr, oldSize, newSize, align);
}

size_t SysAllocStatic::GetLowestAddress() const {
  size_t lowest = 0;
  for (int i = 0; i < regionCount_; ++i) {
    // Zero means no region seen yet, and with no regions the result stays 0.
    if (lowest == 0 || regions_[i].start < lowest) lowest = regions_[i].start;
  }
  return lowest;
}

}  // namespace Calyxa
