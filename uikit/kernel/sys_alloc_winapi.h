#pragma once
// The paged system allocator over virtual memory: large reserved segments, committed page by page
// (best fit), given back as soon as they hold no committed page. The name is the kit's; on this
// platform the pages come from the system's virtual memory through the platform layer.

#include "uikit/kernel/page_bitmap_allocator.h"
#include "uikit/kernel/sys_alloc.h"

#include <cstddef>

namespace Calyxa {

class SysAllocWinAPI : public SysAllocPaged {
 public:
  explicit SysAllocWinAPI(size_t granularity = 0x10000, size_t segmentSize = 0x8000000);
  // For tests and hosts with their own page source; the provider must outlive the allocator.
  SysAllocWinAPI(VirtualPageProvider* provider, size_t granularity, size_t segmentSize);

  void GetInfo(SysAllocInfo* info) const override;
  void* Alloc(size_t size, size_t align) override { return pages_.Alloc(size, align); }
  bool Free(void* ptr, size_t size, size_t align) override { return pages_.Free(ptr, size, align); }
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) override {
    return pages_.ResizeInPlace(ptr, oldSize, newSize, align);
  }
  size_t GetLowestAddress() const override { return pages_.GetLowestAddress(); }
  size_t GetFootprint() const override { return pages_.GetCommitted(); }
  size_t GetUsedSpace() const override { return pages_.GetCommitted(); }

  const PageBitmapAllocator& GetPages() const { return pages_; }

 private:
  SystemPageProvider system_;
  PageBitmapAllocator pages_;
};

}  // namespace Calyxa
