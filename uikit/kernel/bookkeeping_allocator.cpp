/*
 * Hands out 32-byte-granule records from segments taken from a paged source. Each segment starts
 * with its SegmentBins descriptor, sits in a circular list rooted at the sentinel segments_, and
 * is entered in the page map under its own address. Alloc tries the bins, adds a segment big
 * enough for the request on the first miss, and tries once more. Free finds the segment by
 * address, returns the block to the bins, and gives the whole segment back when its use count
 * reaches zero.
 */
#include "uikit/kernel/bookkeeping_allocator.h"

#include "uikit/kernel/page_map.h"
#include "uikit/kernel/sys_alloc.h"

#include <cstring>

namespace Calyxa {

namespace {

inline size_t BookkeepingRoundUp(size_t x, size_t a) { return (x + a - 1) / a * a; }

}  // namespace

BookkeepingAllocator::BookkeepingAllocator(SysAllocPaged* source, PageMap* pageMap, size_t segmentSize)
    : source_(source), pageMap_(pageMap), segmentSize_(segmentSize) {
  std::memset(&segments_, 0, sizeof(segments_));
  // An empty circular list points at itself, so linking and unlinking need no null checks.
  segments_.next = segments_.prev = &segments_;
}

// The segment's descriptor and granule map sit at its start, before the area it hands out.
bool BookkeepingAllocator::AddSegment(size_t need) {
  size_t bytes = segmentSize_;
  // Shift 5 means 32-byte granules. The header is rounded up to 32 so the area it hands out starts
  // on a granule.
  size_t header = BookkeepingRoundUp(SegmentBins::DescriptorSize(bytes, 5), 32);
  // A record too big for a default segment grows the segment to a multiple of segmentSize that
  // holds need plus header. The header is recomputed because the descriptor grows with bytes, and
  // the loop repeats until the area fits.
  while (bytes - header < need) {
    if (bytes > (SIZE_MAX >> 2)) return false;
    bytes = BookkeepingRoundUp(need + header, segmentSize_);
    header = BookkeepingRoundUp(SegmentBins::DescriptorSize(bytes, 5), 32);
  }
  void* mem = source_->Alloc(bytes, 4096);
  if (!mem) return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mem);
  auto* seg = static_cast<HeapSegment*>(mem);
  std::memset(seg, 0, header);
  // Memory that is not 4096-aligned, or that the map refuses, goes back before anything refers to
  // it.
  if ((start & 4095) != 0 || !pageMap_->Insert(start, bytes, seg)) {
    source_->Free(mem, bytes, 4096);
    return false;
  }
  seg->descSize = header;
  seg->kind = HeapSegment_Bins;
  seg->alignShift = 12;
  // address and size cover only the area after the header; SegmentBytes adds descSize back to free
  // the whole segment.
  seg->address = start + header;
  seg->size = bytes - header;
  seg->next = segments_.next;
  seg->prev = &segments_;
  segments_.next->prev = seg;
  segments_.next = seg;
  footprint_ += bytes;
  bins_.AddSegment(seg);
  return true;
}

void* BookkeepingAllocator::Alloc(size_t size) {
  // Bounds size so the rounding below cannot wrap.
  if (size > (SIZE_MAX >> 2)) return nullptr;
  const size_t n = BookkeepingRoundUp(size < 32 ? 32 : size, 32);
  for (int attempt = 0; attempt < 2; ++attempt) {
    HeapSegment* seg = nullptr;
    if (void* p = bins_.Take(n, 0, &seg)) {
      ++seg->useCount;
      return p;
    }
    if (attempt == 0 && !AddSegment(n)) return nullptr;
  }
  return nullptr;
}

void BookkeepingAllocator::Free(void* block) {
  if (!block) return;
  HeapSegment* seg = pageMap_->Find(block);
  // Rejects segments with an owner, and addresses outside the segment's area, including those in
  // its header.
  if (!seg || seg->owner != nullptr || !seg->Contains(reinterpret_cast<uintptr_t>(block))) return;
  bins_.Free(seg, block);
  if (--seg->useCount != 0) return;
  bins_.RemoveSegment(seg);
  seg->prev->next = seg->next;
  seg->next->prev = seg->prev;
  const uintptr_t start = SegmentStart(seg);
  const size_t bytes = SegmentBytes(seg);
  footprint_ -= bytes;
  pageMap_->Remove(start, bytes);
  source_->Free(seg, bytes, 4096);
}

}  // namespace Calyxa
