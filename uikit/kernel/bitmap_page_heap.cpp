/*
 * Hands out blocks in 32-byte granules from pages taken from a paged system allocator, keeping the
 * pages in a doubly linked list headed by pages_ and entering each page in the page map. Alloc
 * rounds the size up, asks the BitmapAllocator for a block, and on a miss adds one page large
 * enough for that block and asks again. Each page's UseCount counts its live blocks, so Free can
 * hand the page back once the count reaches zero. footprint_ is the total bytes currently taken
 * from the system.
 */
#include "uikit/kernel/bitmap_page_heap.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/page_map.h"
#include "uikit/kernel/sys_alloc.h"

namespace Calyxa {

namespace {

// Pages are requested at this alignment, and the page-size unit is never below it.
constexpr size_t kPageAlign = 4096;

// The page map names owners by address; a bitmap page stands in its owner slot.
HeapSegment* AsOwner(HeapPage* page) { return reinterpret_cast<HeapSegment*>(page); }
HeapPage* PageOfOwner(HeapSegment* owner) { return reinterpret_cast<HeapPage*>(owner); }

}  // namespace

BitmapPageHeap::BitmapPageHeap(SysAllocPaged* sys, PageMap* map, size_t granularity) : sys_(sys), map_(map) {
  SysAllocInfo info;
  sys_->GetInfo(&info);
  // Rounds granularity up to a multiple of the larger of the system's granularity and 4096, and
  // raises anything smaller to one unit: with a unit of 4096, a request of 10000 becomes 12288 and
  // a request of 100 becomes 4096.
  size_t unit = info.Granularity > kPageAlign ? info.Granularity : kPageAlign;
  if (granularity < unit) granularity = unit;
  granularity_ = (granularity + unit - 1) / unit * unit;
}

BitmapPageHeap::~BitmapPageHeap() {
  // Pages are unlinked and freed straight from the list, with no call into blocks_. Each map entry
  // is removed before its memory goes back.
  while (pages_) {
    HeapPage* page = pages_;
    pages_ = page->Next;
    map_->Remove(reinterpret_cast<uintptr_t>(page), page->PageSize);
    footprint_ -= page->PageSize;
    sys_->Free(page, page->PageSize, kPageAlign);
  }
}

HeapPage* BitmapPageHeap::AddPage(size_t size) {
  void* memory = sys_->Alloc(size, kPageAlign);
  if (!memory) return nullptr;
  HeapPage* page = HeapPage::Init(memory, size, kShift);
  // A failed Init or a refused map entry returns the memory at once, so the page is never linked
  // or counted.
  if (!page || !map_->Insert(reinterpret_cast<uintptr_t>(memory), size, AsOwner(page))) {
    sys_->Free(memory, size, kPageAlign);
    return nullptr;
  }
  page->Prev = nullptr;
  page->Next = pages_;
  if (pages_) pages_->Prev = page;
  pages_ = page;
  // The page is already linked and mapped when blocks_ learns of its free area.
  blocks_.InitPage(page);
  footprint_ += size;
  return page;
}

void BitmapPageHeap::ReleasePage(HeapPage* page) {
  // The page's free blocks leave blocks_ before the page's memory is given back.
  blocks_.RemovePage(page);
  if (page->Prev) page->Prev->Next = page->Next;
  else pages_ = page->Next;
  if (page->Next) page->Next->Prev = page->Prev;
  map_->Remove(reinterpret_cast<uintptr_t>(page), page->PageSize);
  footprint_ -= page->PageSize;
  sys_->Free(page, page->PageSize, kPageAlign);
}

void* BitmapPageHeap::Alloc(size_t size) {
  // Rounds to whole 32-byte granules, with at least one: 1 gives 32, 33 gives 64, 64 stays 64.
  size = size < 32 ? 32 : (size + 31) & ~size_t(31);
  HeapPage* page = nullptr;
  void* block = blocks_.Alloc(size, &page);
  if (!block) {
    // The smallest whole number of granularity units that holds the block beside the header.
    size_t pageSize = granularity_;
    // The header size depends on the page size, so it is recomputed on each step. With a
    // granularity of 65536, a 65536-byte block cannot share a 65536-byte page with any header, so
    // the page grows to 131072.
    while (pageSize < size + HeapPage::HeaderSize(pageSize, kShift)) {
      // Stops before adding another unit would wrap size_t.
      if (pageSize > ~size_t(0) - granularity_) return nullptr;
      pageSize += granularity_;
    }
    if (!AddPage(pageSize)) return nullptr;
    block = blocks_.Alloc(size, &page);
    if (!block) return nullptr;
  }
  // Counts live blocks per page; Free releases the page when this count returns to zero.
  ++page->UseCount;
  return block;
}

void BitmapPageHeap::Free(void* block, size_t size) {
  if (!block) return;
  // The map returns the owner slot that AddPage filled with the page, so the slot converts
  // straight back to a page.
  HeapPage* page = PageOfOwner(map_->Find(block));
  // If blocks_ rejects the block, UseCount is left as it was.
  if (!page || !blocks_.Free(page, block, size)) return;
  if (--page->UseCount == 0) ReleasePage(page);
}

void BitmapPageHeap::VisitSegments(HeapSegmentVisitor* visitor, unsigned pageCode, unsigned freeCode) const {
  for (HeapPage* page = pages_; page; page = page->Next) {
    // Whole pages are reported first, then the free blocks inside them.
    visitor->Visit(pageCode, nullptr, reinterpret_cast<uintptr_t>(page), page->PageSize);
  }
  // The callback is a lambda with no captures, passed as a plain function, so visitor and code
  // reach it through this struct as a void pointer.
  struct Context {
    HeapSegmentVisitor* Visitor;
    unsigned Code;
  } context{visitor, freeCode};
  blocks_.GetBins().VisitFree(
      [](void* c, void* block, size_t granules) {
        auto* ctx = static_cast<Context*>(c);
        // Granules to bytes: 3 granules << 5 gives 96.
        ctx->Visitor->Visit(ctx->Code, nullptr, reinterpret_cast<uintptr_t>(block), granules << kShift);
      },
      &context);
}

}  // namespace Calyxa
