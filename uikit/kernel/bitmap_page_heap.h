#pragma once
// A heap of 32-byte granules on pages from a paged system allocator: blocks come from the pages'
// free blocks (BitmapAllocator), a page is added when none fits, and a page whose last block is
// freed goes back to the system. Every page is entered in a page map, which finds the page of a
// block being freed.

#include "uikit/kernel/bitmap_allocator.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class HeapSegmentVisitor;
class PageMap;
class SysAllocPaged;

class BitmapPageHeap {
 public:
  static constexpr unsigned kShift = 5;

  // Pages are whole multiples of `granularity` (raised to a multiple of the system's page size,
  // at least 4096). The page map and the system allocator outlive the heap.
  BitmapPageHeap(SysAllocPaged* sys, PageMap* map, size_t granularity);
  // Every page goes back to the system.
  ~BitmapPageHeap();
  BitmapPageHeap(const BitmapPageHeap&) = delete;
  BitmapPageHeap& operator=(const BitmapPageHeap&) = delete;

  // Blocks are rounded up to 32 bytes; null when the system refuses a page.
  void* Alloc(size_t size);
  // A block this heap gave out, with the size it was asked for; anything else is left alone.
  void Free(void* block, size_t size);
  // A page of `size` bytes (header included), entered in the map and its data area free; null
  // when the system or the map refuses.
  HeapPage* AddPage(size_t size);
  void ReleasePage(HeapPage* page);

  size_t GetGranularity() const { return granularity_; }
  size_t GetFootprint() const { return footprint_; }
  HeapPage* GetFirstPage() const { return pages_; }
  const BitmapAllocator& GetBlocks() const { return blocks_; }
  // Every page as one range with `pageCode`, then every free block with `freeCode`.
  void VisitSegments(HeapSegmentVisitor* visitor, unsigned pageCode, unsigned freeCode) const;

 private:
  SysAllocPaged* sys_;
  PageMap* map_;
  size_t granularity_;
  HeapPage* pages_ = nullptr;
  BitmapAllocator blocks_{kShift};
  size_t footprint_ = 0;
};

}  // namespace Calyxa
