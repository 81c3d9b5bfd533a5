#pragma once
// Where the paged heap engine keeps its own records (heaps, segment descriptors, arena records):
// 32-byte-granule blocks carved from segments of its own, which are entered in the page map so a
// record's segment is found from its address. Never from a heap, so a heap's records do not live
// in the memory they describe.

#include "uikit/kernel/segment_bins.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class PageMap;
class SysAllocPaged;

class BookkeepingAllocator {
 public:
  // Segments of segmentSize bytes (or larger for a large record) from `source`.
  BookkeepingAllocator(SysAllocPaged* source, PageMap* pageMap, size_t segmentSize);
  BookkeepingAllocator(const BookkeepingAllocator&) = delete;
  BookkeepingAllocator& operator=(const BookkeepingAllocator&) = delete;

  void* Alloc(size_t size);
  void Free(void* block);

  size_t GetFootprint() const { return footprint_; }
  size_t GetFreeBytes() const { return bins_.GetFreeGranules() << bins_.GetShift(); }
  size_t GetUsedSpace() const { return footprint_ - GetFreeBytes(); }
  // Calls visit(address, bytes) for each segment, as taken from its source.
  template <typename F>
  void VisitSegments(F&& visit) const {
    for (const HeapSegment* s = segments_.next; s != &segments_; s = s->next) visit(SegmentStart(s), SegmentBytes(s));
  }
  const SegmentBins& GetBins() const { return bins_; }

 private:
  static uintptr_t SegmentStart(const HeapSegment* s) { return reinterpret_cast<uintptr_t>(s); }
  static size_t SegmentBytes(const HeapSegment* s) { return s->size + s->descSize; }
  bool AddSegment(size_t need);

  SysAllocPaged* source_;
  PageMap* pageMap_;
  size_t segmentSize_;
  SegmentBins bins_{5};
  HeapSegment segments_;
  size_t footprint_ = 0;
};

}  // namespace Calyxa
