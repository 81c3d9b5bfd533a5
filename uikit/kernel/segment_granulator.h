#pragma once
// Cuts large segments from a system allocator into granule-aligned pieces: a system allocator
// with a coarse step (or one that ignores alignment, like malloc) still serves the paged engine's
// 4 KiB-aligned segments and its page-map tables. Each segment keeps its descriptor in its own
// last bytes and goes back to the system when its last piece is freed.

#include "uikit/kernel/address_trie.h"
#include "uikit/kernel/free_tree_allocator.h"
#include "uikit/kernel/sys_alloc.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class SegmentGranulator : public SysAllocPaged {
 public:
  // granule: a power of two of at least 128; growthStep: the least segment taken from `sys`.
  SegmentGranulator(SysAllocPaged* sys, size_t granule, size_t growthStep);
  SegmentGranulator(const SegmentGranulator&) = delete;
  SegmentGranulator& operator=(const SegmentGranulator&) = delete;

  void GetInfo(SysAllocInfo* info) const override;
  void* Alloc(size_t size, size_t align) override;
  bool Free(void* ptr, size_t size, size_t align) override;
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) override;
  size_t GetLowestAddress() const override;
  size_t GetFootprint() const override { return footprint_; }
  size_t GetUsedSpace() const override { return footprint_ - GetFreeBytes(); }

  size_t GetFreeBytes() const { return pieces_.GetFreeGranules() * pieces_.GetGranule(); }
  size_t GetSegmentCount() const { return segmentCount_; }
  // Calls visit(address, bytes) for each segment as taken from the system.
  template <typename F>
  void VisitSegments(F&& visit) const {
    for (const Segment* s = segments_.next; s != &segments_; s = s->next) visit(s->raw, s->rawSize);
  }
  // Calls visit(address, bytes) for each free piece.
  template <typename F>
  void VisitFree(F&& visit) const {
    pieces_.VisitFree([&](void*, void* address, size_t bytes) { visit(reinterpret_cast<uintptr_t>(address), bytes); });
  }

 private:
  // Segments are found from an address through the trie of their starts.
  struct Segment : AddressTrieNode {
    Segment* next;
    Segment* prev;
    uintptr_t raw;
    size_t rawSize;
    uintptr_t start;
    size_t size;
    size_t useCount;
  };
  bool AddSegment(size_t size, size_t align);
  Segment* SegmentOf(uintptr_t p);
  void ReleaseSegment(Segment* s);

  SysAllocPaged* sys_;
  size_t granule_;
  size_t growthStep_;
  FreeTreeAllocator pieces_;
  Segment segments_;
  AddressTrie starts_;
  size_t segmentCount_ = 0;
  size_t footprint_ = 0;
};

}  // namespace Calyxa
