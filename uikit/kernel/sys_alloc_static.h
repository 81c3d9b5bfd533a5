#pragma once
// A paged system allocator over up to four memory blocks the host hands over, cut to whole
// 4096-byte granules and managed by a free-tree allocator.

#include "uikit/kernel/free_tree_allocator.h"
#include "uikit/kernel/sys_alloc.h"

#include <cstddef>

namespace Calyxa {

class SysAllocStatic : public SysAllocPaged {
 public:
  static constexpr size_t kGranule = 4096;
  static constexpr int kMaxRegions = 4;

  // Pairs of address and size; pairs with size 0 are skipped.
  SysAllocStatic(void* mem1 = nullptr, size_t size1 = 0, void* mem2 = nullptr, size_t size2 = 0,
                 void* mem3 = nullptr, size_t size3 = 0, void* mem4 = nullptr, size_t size4 = 0);

  void GetInfo(SysAllocInfo* info) const override;
  void* Alloc(size_t size, size_t align) override;
  // False when no region holds the address.
  bool Free(void* ptr, size_t size, size_t align) override;
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) override;
  size_t GetLowestAddress() const override;
  size_t GetManagedSize() const override { return totalSize_; }
  size_t GetFootprint() const override { return totalSize_; }
  size_t GetUsedSpace() const override { return totalSize_ - allocator_.GetFreeGranules() * kGranule; }

  // Each free chunk, as code 0.
  void VisitMemory(HeapMemoryVisitor* visitor) override {
    VisitMemory([&](void* address, size_t bytes) { visitor->Visit(nullptr, reinterpret_cast<uintptr_t>(address), bytes, 0); });
  }

  int GetRegionCount() const { return regionCount_; }
  // Calls visit(address, bytes) for every free chunk, in address order.
  template <typename F>
  void VisitMemory(F&& visit) const {
    allocator_.VisitFree([&](void*, void* address, size_t bytes) { visit(address, bytes); });
  }

 private:
  struct Region {
    size_t start;
    size_t size;
  };
  void AddRegion(void* mem, size_t size);
  Region* RegionOf(const void* ptr);

  FreeTreeAllocator allocator_{12};
  Region regions_[kMaxRegions] = {};
  int regionCount_ = 0;
  size_t totalSize_ = 0;
};

}  // namespace Calyxa
