#pragma once
// Blocks carved out of pages with a one-bit boundary bitmap: the bits of the first and the last
// granule of every allocated block are set, free granules have clear bits. A freed block sees
// from the bits beside it whether its neighbours are free and reads their sizes from their tags
// (FreeBlockTree), so merging takes constant time. The free blocks of all the allocator's pages
// share one FreeBlockTree.

#include "uikit/kernel/free_block_tree.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

// A page's header: its list links, sizes and use count, followed by the boundary bitmap (one bit
// per granule of the data area, in 32-bit words), then the data area.
struct HeapPage {
  HeapPage* Prev;
  HeapPage* Next;
  size_t PageSize;
  uint32_t Value8;
  uint32_t Value12;
  size_t UseCount;
  uintptr_t Reserved;
  size_t DataSize;
  unsigned char* Data;

  uint32_t* Bitmap() { return reinterpret_cast<uint32_t*>(this + 1); }
  const uint32_t* Bitmap() const { return reinterpret_cast<const uint32_t*>(this + 1); }

  // The header with its bitmap for a page of `pageSize` bytes, rounded up to 32 bytes (or to
  // the granule when that is larger).
  static size_t HeaderSize(size_t pageSize, unsigned shift);
  // Lays out the header of a page of `pageSize` bytes at `memory`: bitmap cleared, data area
  // after the header in whole granules. Null when the page has no room for one block.
  static HeapPage* Init(void* memory, size_t pageSize, unsigned shift);
};

class BitmapAllocator {
 public:
  // The low 6 bits of the configuration word give the granule shift.
  explicit BitmapAllocator(uint32_t config) : bins_(config & 63) {}

  unsigned GetShift() const { return bins_.GetShift(); }
  size_t GetGranule() const { return bins_.GetGranule(); }
  // The granules a request takes: its size in whole granules, and at least 32 bytes' worth.
  size_t GranulesFor(size_t size) const;

  // A block of at least `size` bytes from any page's free blocks, its page in *page; null when
  // none is large enough (the caller adds a page and asks again).
  void* Alloc(size_t size, HeapPage** page);
  // `size` is what the block was asked for with; the block may have been given a small
  // remainder beyond it, which its end bit tells. A block whose first bit is clear (freed
  // already, or not a block of this page) is left alone: false then.
  bool Free(HeapPage* page, void* block, size_t size);
  // The page's whole data area becomes one free block.
  void InitPage(HeapPage* page);
  // Takes the page's free block out of the bins; false (nothing changed) unless the whole data
  // area is that one free block.
  bool RemovePage(HeapPage* page);

  // Granules of a page's data area.
  size_t PageGranules(const HeapPage* page) const { return page->DataSize >> GetShift(); }
  static bool TestBit(const HeapPage* page, size_t granule) {
    return (page->Bitmap()[granule >> 5] >> (granule & 31)) & 1;
  }
  const FreeBlockTree& GetBins() const { return bins_; }

 private:
  static void SetBit(HeapPage* page, size_t granule) { page->Bitmap()[granule >> 5] |= uint32_t(1) << (granule & 31); }
  static void ClearBit(HeapPage* page, size_t granule) { page->Bitmap()[granule >> 5] &= ~(uint32_t(1) << (granule & 31)); }

  FreeBlockTree bins_;
};

}  // namespace Calyxa
