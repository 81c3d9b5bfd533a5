/*
 * Serves granule-aligned pieces by carving them from segments taken from the system allocator.
 * Alloc asks the free-tree allocator first and, on a miss, adds a segment sized for the request
 * and tries again. Each segment keeps its descriptor in its own last bytes, is linked into the
 * ring headed by segments_, and is found from any address through the trie of segment starts. A
 * per-segment use count goes up for each piece handed out and down for each free; at zero the
 * whole segment goes back to the system.
 */
#include "uikit/kernel/segment_granulator.h"

#include <cstdint>

namespace Calyxa {

namespace {

inline size_t GranulatorRoundUp(size_t x, size_t a) { return (x + a - 1) / a * a; }

// log2 of a power-of-two granule, e.g. 4096 has 51 leading zero bits, giving 63 - 51 = 12.
unsigned GranulatorShift(size_t granule) { return 63 - unsigned(__builtin_clzll(granule)); }

}  // namespace

SegmentGranulator::SegmentGranulator(SysAllocPaged* sys, size_t granule, size_t growthStep)
    : sys_(sys), granule_(granule), growthStep_(growthStep), pieces_(GranulatorShift(granule)) {
  segments_.next = segments_.prev = &segments_;
  segments_.useCount = 0;
}

void SegmentGranulator::GetInfo(SysAllocInfo* info) const {
  sys_->GetInfo(info);
  info->MinAlign = granule_;
  info->Granularity = 0;
}

// The trie gives the segment with the largest start not above p; the unsigned difference rejects p
// at or past that segment's usable end, so an address in no segment gives null.
SegmentGranulator::Segment* SegmentGranulator::SegmentOf(uintptr_t p) {
  auto* s = static_cast<Segment*>(starts_.Floor(p));
  return s && p - s->start < s->size ? s : nullptr;
}

bool SegmentGranulator::AddSegment(size_t size, size_t align) {
  // Room for the piece as the free tree rounds it (to its alignment), for the lead up to that
  // alignment, and for the segment's start rounded up to a granule and its descriptor rounded
  // down: the system's pages need not be aligned at all.
  const size_t unit = align > granule_ ? align : granule_;
  // Keeps the sum below from overflowing; such a size fails like a system refusal.
  if (size > SIZE_MAX / 2 - unit) return false;
  const size_t lead = align > granule_ ? align - granule_ : 0;
  // E.g. size 40000, align 16384, granule 4096: 49152 + 12288 lead + 8192 + the descriptor is just
  // over 69632, which a 0x10000 growth step rounds to 0x20000.
  const size_t need = GranulatorRoundUp(size, unit) + lead + 2 * granule_ + sizeof(Segment);
  const size_t rawSize = GranulatorRoundUp(need, growthStep_);
  void* mem = sys_->Alloc(rawSize, granule_);
  if (!mem) return false;
  const uintptr_t raw = reinterpret_cast<uintptr_t>(mem);
  const uintptr_t descAt = (raw + rawSize - sizeof(Segment)) & ~uintptr_t(alignof(Segment) - 1);
  auto* s = reinterpret_cast<Segment*>(descAt);
  s->raw = raw;
  s->rawSize = rawSize;
  s->start = GranulatorRoundUp(raw, granule_);
  // The usable area runs from the rounded start to the descriptor, cut down to whole granules.
  s->size = ((descAt - s->start) / granule_) * granule_;
  s->useCount = 0;
  s->next = segments_.next;
  s->prev = &segments_;
  segments_.next->prev = s;
  segments_.next = s;
  starts_.Insert(s, s->start);
  ++segmentCount_;
  footprint_ += rawSize;
  pieces_.AddRegion(s, reinterpret_cast<void*>(s->start), s->size);
  return true;
}

void SegmentGranulator::ReleaseSegment(Segment* s) {
  pieces_.TakeRegion(s, reinterpret_cast<void*>(s->start), s->size);
  s->prev->next = s->next;
  s->next->prev = s->prev;
  starts_.Remove(s);
  --segmentCount_;
  footprint_ -= s->rawSize;
  sys_->Free(reinterpret_cast<void*>(s->raw), s->rawSize, granule_);
}

void* SegmentGranulator::Alloc(size_t size, size_t align) {
  if (align < granule_) align = granule_;
  // Each miss adds a segment sized for this request; after three misses the request fails.
  for (int attempt = 0; attempt < 3; ++attempt) {
    void* owner = nullptr;
    if (void* p = pieces_.Alloc(size, align, &owner)) {
      ++static_cast<Segment*>(owner)->useCount;
      return p;
    }
    if (!AddSegment(size, align)) return nullptr;
  }
  return nullptr;
}

bool SegmentGranulator::Free(void* ptr, size_t size, size_t align) {
  Segment* s = SegmentOf(reinterpret_cast<uintptr_t>(ptr));
  if (!s) return false;
  // The alignment is raised to the granule as Alloc did, so the free tree rounds the piece the
  // same way it did when handing it out.
  pieces_.Free(s, ptr, size, align < granule_ ? granule_ : align);
  if (--s->useCount == 0) ReleaseSegment(s);
  return true;
}

bool SegmentGranulator::ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) {
  Segment* s = SegmentOf(reinterpret_cast<uintptr_t>(ptr));
  return s && pieces_.ResizeInPlace(s, ptr, oldSize, newSize, align < granule_ ? granule_ : align);
}

size_t SegmentGranulator::GetLowestAddress() const {
  // With no segments the all-ones value comes back.
  uintptr_t lowest = ~uintptr_t(0);
  for (const Segment* s = segments_.next; s != &segments_; s = s->next) {
    if (s->raw < lowest) lowest = s->raw;
  }
  return lowest;
}

}  // namespace Calyxa
