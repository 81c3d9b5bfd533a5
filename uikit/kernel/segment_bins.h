#pragma once
// Free-block bins over page-granular segments, the block layer of the paged heap engine and of
// its bookkeeping allocator. A segment's blocks carry no header: a 2-bit code per granule (see
// granule_map.h) in the segment's descriptor records busy sizes, and each free block holds its
// ring links, its segment and its size, with the size repeated in its last word so the block
// after it can merge leftwards.

#include "uikit/kernel/granule_map.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

enum HeapSegmentKind : uint32_t {
  HeapSegment_Pool = 0,  // kinds 0-7: a pool of blocks of kind + 1 granules
  HeapSegment_Own = 9,   // one block, the segment's whole area (own or direct)
  HeapSegment_Bins = 10,
};

// A segment's descriptor; for bin segments the granule map follows it.
struct HeapSegment {
  HeapSegment* next;
  HeapSegment* prev;
  size_t descSize;
  uint32_t kind;
  uint32_t alignShift;  // log2 of the alignment the segment was taken with
  uint32_t useCount;    // live blocks
  uint32_t directSkip;  // direct blocks: bytes before the block in what the system gave
  bool direct;
  uint8_t blockAlignShift;  // own segments: log2 of the alignment asked for the block, 0 = none
  void* owner;          // the heap, or null for bookkeeping segments
  size_t size;          // of the usable area
  uintptr_t address;    // of the usable area

  unsigned char* Map() { return reinterpret_cast<unsigned char*>(this + 1); }
  const unsigned char* Map() const { return reinterpret_cast<const unsigned char*>(this + 1); }
  bool Contains(uintptr_t p) const { return p - address < size; }
};

class SegmentBins {
 public:
  // Granules of 2^shift bytes; blocks are at least 32 bytes.
  explicit SegmentBins(unsigned shift);

  static constexpr size_t kMinBlock = 32;

  unsigned GetShift() const { return shift_; }
  size_t GetGranule() const { return size_t(1) << shift_; }
  size_t GetFreeGranules() const { return freeGranules_; }
  // Bytes of descriptor a bin segment of `size` bytes needs, with its map.
  static size_t DescriptorSize(size_t size, unsigned shift);

  // The segment's whole area becomes one free block; its map must be zeroed or its first and
  // last codes cleared (done here).
  void AddSegment(HeapSegment* seg);
  // Takes back the whole-area free block of a segment with no live block.
  void RemoveSegment(HeapSegment* seg);
  // A block of n bytes (a multiple of the granule, at least 32) at the alignment (0 = the
  // granule, at most 2^15 granules); *seg is its segment. Null when no free block fits.
  void* Take(size_t n, size_t align, HeapSegment** seg);
  // Returns the block's bytes.
  size_t Free(HeapSegment* seg, void* block);
  size_t UsableSize(const HeapSegment* seg, const void* block) const;
  // The alignment the block was taken with (0 when none beyond the granule).
  size_t AlignmentOf(const HeapSegment* seg, const void* block) const;
  // Grows into a free right neighbour or shrinks in place; false when it cannot grow.
  bool Resize(HeapSegment* seg, void* block, size_t newBytes);
  // Drops every free block (the segments are going away).
  void Reset();

  // Calls visit(segment, address, bytes) for every free block.
  template <typename F>
  void VisitFree(F&& visit) const;

  struct Block {
    Block* next;
    Block* prev;
    HeapSegment* seg;
    size_t granules;
  };

 private:
  static constexpr unsigned kLists = 192;
  static unsigned ListOf(size_t granules);
  void Push(Block* b);
  void Pull(Block* b);
  void PushFree(HeapSegment* seg, uintptr_t address, size_t granules);
  Block* Find(size_t granules, size_t align, uintptr_t* start) const;
  void EncodeBusy(HeapSegment* seg, size_t n, size_t granules, unsigned alignExtra);
  size_t GranuleOf(const HeapSegment* seg, uintptr_t p) const { return (p - seg->address) >> shift_; }
  size_t Granules(const HeapSegment* seg) const { return seg->size >> shift_; }
  // Smallest granules a block may have: its alignment code needs room of its own.
  static size_t AlignedMinimum(size_t granules, unsigned alignCode) {
    const size_t least = GranulesForAlignCode(alignCode);
    return granules < least ? least : granules;
  }

  unsigned shift_;
  uint64_t masks_[3] = {};
  Block* heads_[kLists] = {};
  size_t freeGranules_ = 0;
};

template <typename F>
void SegmentBins::VisitFree(F&& visit) const {
  for (const Block* head : heads_) {
    if (!head) continue;
    const Block* b = head;
    do {
      visit(b->seg, reinterpret_cast<uintptr_t>(b), b->granules << shift_);
      b = b->next;
    } while (b != head);
  }
}

}  // namespace Calyxa
