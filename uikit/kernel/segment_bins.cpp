#include "uikit/kernel/segment_bins.h"

#include "uikit/kernel/granule_map.h"

#include <cstring>

namespace Calyxa {

namespace {

inline uintptr_t BinsAddr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline size_t BinsRoundUp(size_t x, size_t a) { return (x + a - 1) & ~(a - 1); }
inline unsigned BinsLog2(size_t x) { return 63 - unsigned(__builtin_clzll(x)); }

// Where an aligned block would start in a free block, or 0 when it does not fit. A start less
// than a minimum block after the free block's own start moves one step on, so that the part
// skipped can stay a free block.
uintptr_t BinsAlignedStart(uintptr_t base, size_t bytes, size_t need, size_t align) {
  uintptr_t s = (base + align - 1) & ~uintptr_t(align - 1);
  if (s != base && s - base < SegmentBins::kMinBlock) s += align;
  return s + need <= base + bytes ? s : 0;
}

}  // namespace

SegmentBins::SegmentBins(unsigned shift) : shift_(shift) {}

size_t SegmentBins::DescriptorSize(size_t size, unsigned shift) {
  return BinsRoundUp(sizeof(HeapSegment) + GranuleMapBytes(size >> shift), 16);
}

// Exact lists for 1-64 and 65-128 granules; above, two classes per power of two.
unsigned SegmentBins::ListOf(size_t a) {
  if (a <= 64) return unsigned(a - 1);
  if (a <= 128) return unsigned(64 + a - 65);
  const unsigned c = BinsLog2(a / 64);
  unsigned index = 2 * c + unsigned((a >> (c + 5)) & 1);
  return 128 + (index < 63 ? index : 63);
}

void SegmentBins::Push(Block* b) {
  const unsigned i = ListOf(b->granules);
  Block* h = heads_[i];
  if (!h) {
    b->next = b->prev = b;
  } else {
    b->next = h;
    b->prev = h->prev;
    h->prev->next = b;
    h->prev = b;
  }
  heads_[i] = b;
  masks_[i / 64] |= uint64_t(1) << (i % 64);
  freeGranules_ += b->granules;
}

void SegmentBins::Pull(Block* b) {
  const unsigned i = ListOf(b->granules);
  freeGranules_ -= b->granules;
  if (b->next == b) {
    heads_[i] = nullptr;
    masks_[i / 64] &= ~(uint64_t(1) << (i % 64));
    return;
  }
  b->prev->next = b->next;
  b->next->prev = b->prev;
  if (heads_[i] == b) heads_[i] = b->next;
}

void SegmentBins::PushFree(HeapSegment* seg, uintptr_t address, size_t granules) {
  unsigned char* map = seg->Map();
  const size_t n = GranuleOf(seg, address);
  SetGranuleCode(map, n, 0);
  SetGranuleCode(map, n + granules - 1, 0);
  auto* b = reinterpret_cast<Block*>(address);
  b->seg = seg;
  b->granules = granules;
  // The end tag; for a minimum block of 32 bytes it is the size word itself.
  std::memcpy(reinterpret_cast<void*>(address + (granules << shift_) - sizeof(size_t)), &granules, sizeof(size_t));
  Push(b);
}

void SegmentBins::EncodeBusy(HeapSegment* seg, size_t n, size_t granules, unsigned alignExtra) {
  unsigned char* map = seg->Map();
  EncodeBusyGranules(map, n, uint32_t(granules));
  EncodeAlignCode(map, n, uint32_t(granules), alignExtra);
}

void SegmentBins::AddSegment(HeapSegment* seg) { PushFree(seg, seg->address, Granules(seg)); }

void SegmentBins::RemoveSegment(HeapSegment* seg) {
  auto* b = reinterpret_cast<Block*>(seg->address);
  if (GranuleCode(seg->Map(), 0) == 0 && b->granules == Granules(seg)) Pull(b);
}

void SegmentBins::Reset() {
  std::memset(heads_, 0, sizeof(heads_));
  std::memset(masks_, 0, sizeof(masks_));
  freeGranules_ = 0;
}

// Lists up to 128 granules hold one size each: their head fits. A class ring above holds sizes
// within a factor of 1.5; its blocks are looked at only as far as kClassProbe, so a ring of many
// blocks too small for the request never makes each allocation walk it, and a larger class's
// head (which always fits) is taken instead. Only when no larger block exists anywhere is the
// request's own class walked to its end, before the heap would grow.
SegmentBins::Block* SegmentBins::Find(size_t a, size_t align, uintptr_t* start) const {
  constexpr unsigned kClassProbe = 16;
  const size_t need = a << shift_;
  const unsigned first = ListOf(a);
  auto fits = [&](const Block* b, uintptr_t* at) {
    if (!align) {
      *at = BinsAddr(b);
      return b->granules >= a;
    }
    *at = BinsAlignedStart(BinsAddr(b), b->granules << shift_, need, align);
    return *at != 0;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned word = first / 64; word < 3; ++word) {
      uint64_t m = masks_[word];
      if (word == first / 64) m &= ~uint64_t(0) << (first % 64);
      while (m) {
        const unsigned i = word * 64 + unsigned(__builtin_ctzll(m));
        m &= m - 1;
        // Without an alignment every block of a higher list fits, and so does the head of an
        // exact list at or above the request.
        const bool anyFits = !align && (i < 128 || i > first);
        const unsigned limit = anyFits ? 1 : pass == 0 ? kClassProbe : ~0u;
        const Block* b = heads_[i];
        unsigned looked = 0;
        do {
          if (fits(b, start)) return const_cast<Block*>(b);
          b = b->next;
        } while (b != heads_[i] && ++looked < limit);
      }
    }
  }
  return nullptr;
}

void* SegmentBins::Take(size_t n, size_t align, HeapSegment** seg) {
  const size_t g = GetGranule();
  if (align <= g) align = 0;
  size_t a = BinsRoundUp(n < kMinBlock ? kMinBlock : n, g) >> shift_;
  const unsigned alignExtra = align ? BinsLog2(align) - shift_ : 0;
  // The granule map holds alignment codes up to 15; larger alignments are the caller's to place.
  if (alignExtra > kMaxGranuleAlignCode) return nullptr;
  a = AlignedMinimum(a, alignExtra);
  uintptr_t start = 0;
  Block* b = Find(a, align, &start);
  if (!b) return nullptr;
  HeapSegment* s = b->seg;
  const uintptr_t base = BinsAddr(b);
  const uintptr_t end = base + (b->granules << shift_);
  Pull(b);
  if (start > base) PushFree(s, base, (start - base) >> shift_);
  const uintptr_t blockEnd = start + (a << shift_);
  if (end - blockEnd >= kMinBlock) {
    PushFree(s, blockEnd, (end - blockEnd) >> shift_);
  } else {
    a = (end - start) >> shift_;  // a rest too small to be a free block stays with the block
  }
  EncodeBusy(s, GranuleOf(s, start), a, alignExtra);
  *seg = s;
  return reinterpret_cast<void*>(start);
}

size_t SegmentBins::UsableSize(const HeapSegment* seg, const void* block) const {
  return size_t(DecodeBusyGranules(seg->Map(), GranuleOf(seg, BinsAddr(block)))) << shift_;
}

size_t SegmentBins::AlignmentOf(const HeapSegment* seg, const void* block) const {
  const unsigned char* map = seg->Map();
  const size_t n = GranuleOf(seg, BinsAddr(block));
  const unsigned extra = DecodeAlignCode(map, n, DecodeBusyGranules(map, n));
  return extra ? size_t(1) << (shift_ + extra) : 0;
}

size_t SegmentBins::Free(HeapSegment* seg, void* block) {
  unsigned char* map = seg->Map();
  uintptr_t start = BinsAddr(block);
  const size_t n = GranuleOf(seg, start);
  const size_t u = DecodeBusyGranules(map, n);
  size_t granules = u;
  if (n > 0 && GranuleCode(map, n - 1) == 0) {
    size_t left;
    std::memcpy(&left, reinterpret_cast<void*>(start - sizeof(size_t)), sizeof(size_t));
    start -= left << shift_;
    granules += left;
    Pull(reinterpret_cast<Block*>(start));
  }
  if (n + u < Granules(seg) && GranuleCode(map, n + u) == 0) {
    auto* right = reinterpret_cast<Block*>(BinsAddr(block) + (u << shift_));
    granules += right->granules;
    Pull(right);
  }
  PushFree(seg, start, granules);
  return u << shift_;
}

bool SegmentBins::Resize(HeapSegment* seg, void* block, size_t newBytes) {
  unsigned char* map = seg->Map();
  const uintptr_t start = BinsAddr(block);
  const size_t n = GranuleOf(seg, start);
  const size_t u = DecodeBusyGranules(map, n);
  const size_t align = AlignmentOf(seg, block);
  const unsigned alignExtra = align ? BinsLog2(align) - shift_ : 0;
  size_t w = BinsRoundUp(newBytes < kMinBlock ? kMinBlock : newBytes, GetGranule()) >> shift_;
  w = AlignedMinimum(w, alignExtra);
  Block* right = (n + u < Granules(seg) && GranuleCode(map, n + u) == 0)
                     ? reinterpret_cast<Block*>(start + (u << shift_))
                     : nullptr;
  if (w == u) return true;
  if (w < u) {
    size_t tail = u - w;
    if (right) {
      tail += right->granules;
      Pull(right);
    } else if ((tail << shift_) < kMinBlock) {
      return true;  // too little to give back
    }
    EncodeBusy(seg, n, w, alignExtra);
    PushFree(seg, start + (w << shift_), tail);
    return true;
  }
  if (!right || u + right->granules < w) return false;
  size_t rest = u + right->granules - w;
  Pull(right);
  if ((rest << shift_) >= kMinBlock) {
    PushFree(seg, start + (w << shift_), rest);
  } else {
    w += rest;
  }
  EncodeBusy(seg, n, w, alignExtra);
  return true;
}

}  // namespace Calyxa
