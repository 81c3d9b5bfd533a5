/*
 * Hands out page-aligned runs of pages from at most kMaxSegments reserved segments. Each segment
 * keeps one bit per page in a bitmap at its end, plus a set sentinel bit just past the last usable
 * page, so a scan along a free run stops without a bounds check. Alloc tries the last-used
 * segment, then the others, then adds one segment and tries again. Free decommits, clears the bits
 * and releases the segment once pagesInUse reaches zero. Segments stay sorted by start address,
 * and the lastUsed_ index is adjusted whenever entries shift.
 */
#include "uikit/kernel/page_bitmap_allocator.h"

#include "platform/page_reservation.h"
#include "platform/virtual_memory.h"

#include <cstring>

namespace Calyxa {

size_t SystemPageProvider::GetPageSize() { return platform::PageSize(); }
void* SystemPageProvider::Reserve(size_t size) { return platform::ReserveAddressSpace(size); }
void SystemPageProvider::Release(void* address, size_t size) { platform::ReleaseAddressSpace(address, size); }
bool SystemPageProvider::Commit(void* address, size_t size) { return platform::CommitPages(address, size); }
void SystemPageProvider::Decommit(void* address, size_t size) { platform::DecommitPages(address, size); }

namespace {
// Returns 0 when rounding would overflow; every caller treats 0 as failure.
size_t PageBitmapRoundUp(size_t v, size_t unit) { return v > SIZE_MAX - unit ? 0 : (v + unit - 1) / unit * unit; }
}  // namespace

PageBitmapAllocator::PageBitmapAllocator(VirtualPageProvider* provider, size_t granularity, size_t segmentSize)
    : provider_(provider), pageSize_(provider->GetPageSize()), pageShift_(0), segmentSize_(segmentSize) {
  while ((size_t(1) << pageShift_) < pageSize_) ++pageShift_;
  // Zero granularity means one page; otherwise it is rounded up to whole pages, for example 10000
  // to 12288 with 4 KiB pages.
  granularity_ = PageBitmapRoundUp(granularity ? granularity : pageSize_, pageSize_);
}

PageBitmapAllocator::~PageBitmapAllocator() {
  while (segmentCount_) ReleaseSegment(segmentCount_ - 1);
}

size_t PageBitmapAllocator::BitmapBytes(size_t size) const {
  // One bit per page of the whole segment, rounded up to whole pages: a 1 MiB segment of 4 KiB
  // pages needs 256 bits, which is 32 bytes, and so takes 4096 bytes.
  const size_t bytes = (size + 8 * pageSize_ - 1) / (8 * pageSize_);
  return PageBitmapRoundUp(bytes, pageSize_);
}

void PageBitmapAllocator::SetBits(uint8_t* map, size_t first, size_t count, bool on) {
  for (size_t i = first; i < first + count; ++i) {
    if (on) map[i >> 3] |= uint8_t(1u << (i & 7));
    else map[i >> 3] &= uint8_t(~(1u << (i & 7)));
  }
}

void* PageBitmapAllocator::AllocInSegment(int index, size_t pages, size_t align) {
  Segment& s = segments_[index];
  uint8_t* map = Bitmap(s);
  // Usable pages exclude the bitmap's own pages; the bit at index usable is the sentinel.
  const size_t usable = (s.size - BitmapBytes(s.size)) >> pageShift_;
  size_t bestPage = SIZE_MAX, bestExcess = SIZE_MAX;
  for (size_t i = 0; i < usable;) {
    if (Bit(map, i)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (!Bit(map, end)) ++end;  // the sentinel bit stops the run
    const uintptr_t runStart = s.start + (i << pageShift_);
    // The run start is rounded up to the alignment, and first is the page index of that aligned
    // address inside the segment.
    const uintptr_t aligned = (runStart + align - 1) & ~uintptr_t(align - 1);
    const size_t first = (aligned - s.start) >> pageShift_;
    // The block fits when the aligned start still lies inside the run and at least `pages` pages
    // follow it; excess also counts the pages skipped for alignment.
    if (first <= end && end - first >= pages) {
      const size_t excess = (end - i) - pages;
      if (excess < bestExcess) {
        bestExcess = excess;
        bestPage = first;
        // First fit stops at the first run that fits, while best fit scans every run and keeps the
        // smallest excess.
        if (!bestFit_) break;
      }
    }
    i = end;
  }
  if (bestPage == SIZE_MAX) return nullptr;
  void* p = reinterpret_cast<void*>(s.start + (bestPage << pageShift_));
  if (!provider_->Commit(p, pages << pageShift_)) {
    // After a failed commit lastUsed_ is cleared, so the next Alloc does not try this segment
    // first.
    lastUsed_ = -1;
    return nullptr;
  }
  SetBits(map, bestPage, pages, true);
  s.pagesInUse += pages;
  committed_ += pages << pageShift_;
  lastUsed_ = index;
  return p;
}

bool PageBitmapAllocator::AddSegment(size_t bytes) {
  if (segmentCount_ == kMaxSegments) return false;
  size_t size = segmentSize_;
  // The configured segment size is used unless it cannot hold `bytes` beyond its bitmap; otherwise
  // the size grows in granularity steps, and a size that wraps to 0 fails.
  if (size < BitmapBytes(size) || size - BitmapBytes(size) < bytes) {
    size = PageBitmapRoundUp(bytes, granularity_);
    while (size && size - BitmapBytes(size) < bytes) size += granularity_;
    if (!size) return false;
  }
  void* base = provider_->Reserve(size);
  while (!base) {
    // Each refused reservation halves the size, rounded to the granularity (8 MiB, then 4 MiB, and
    // so on), until it falls below two granules or can no longer hold the request.
    size = PageBitmapRoundUp((size + 1) / 2, granularity_);
    if (size < 2 * granularity_ || size - BitmapBytes(size) < bytes) return false;
    base = provider_->Reserve(size);
  }
  Segment seg{reinterpret_cast<uintptr_t>(base), size, 0};
  uint8_t* map = Bitmap(seg);
  // Only the bitmap is committed here; data pages are committed one allocation at a time.
  if (!provider_->Commit(map, BitmapBytes(size))) {
    provider_->Release(base, size);
    return false;
  }
  std::memset(map, 0, BitmapBytes(size));
  // Sets the sentinel bit that ends every run scan at the usable limit.
  SetBits(map, (size - BitmapBytes(size)) >> pageShift_, 1, true);
  int at = segmentCount_;
  // An insertion step keeps segments_ ascending by start, which lets GetLowestAddress read entry
  // 0.
  while (at > 0 && segments_[at - 1].start > seg.start) {
    segments_[at] = segments_[at - 1];
    --at;
  }
  segments_[at] = seg;
  ++segmentCount_;
  // The last-used segment moved up one slot when the new one was inserted at or below it.
  if (lastUsed_ >= at) ++lastUsed_;
  return true;
}

void* PageBitmapAllocator::Alloc(size_t size, size_t align) {
  if (align < pageSize_) align = pageSize_;
  // An alignment that is not a power of two is refused.
  if (align & (align - 1)) return nullptr;
  // Size 0 counts as 1 byte; for example 5000 bytes at 4096 alignment become 8192 bytes, which is
  // 2 pages.
  const size_t n = PageBitmapRoundUp(size ? size : 1, align);
  if (n == 0) return nullptr;
  const size_t pages = n >> pageShift_;
  // The first pass searches the existing segments; the second pass runs only after one new segment
  // has been added.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lastUsed_ >= 0) {
      if (void* p = AllocInSegment(lastUsed_, pages, align)) return p;
    }
    for (int i = 0; i < segmentCount_; ++i) {
      if (i == lastUsed_) continue;
      if (void* p = AllocInSegment(i, pages, align)) return p;
    }
    // An aligned block may need up to one alignment step more than its size.
    if (attempt == 0 && !AddSegment(n + (align > pageSize_ ? align : 0))) return nullptr;
  }
  return nullptr;
}

int PageBitmapAllocator::SegmentOf(uintptr_t p) const {
  for (int i = 0; i < segmentCount_; ++i) {
    // Comparing the offset avoids overflowing start + size near the top of the address space.
    if (p >= segments_[i].start && p - segments_[i].start < segments_[i].size) return i;
  }
  return -1;
}

void PageBitmapAllocator::ReleaseSegment(int index) {
  Segment s = segments_[index];
  // The bitmap is decommitted before the whole reservation is released.
  provider_->Decommit(Bitmap(s), BitmapBytes(s.size));
  provider_->Release(reinterpret_cast<void*>(s.start), s.size);
  for (int i = index; i + 1 < segmentCount_; ++i) segments_[i] = segments_[i + 1];
  --segmentCount_;
  // Indices above the removed one shift down, so the last-used hint is dropped.
  lastUsed_ = -1;
}

bool PageBitmapAllocator::Free(void* ptr, size_t size, size_t align) {
  if (align < pageSize_) align = pageSize_;
  // The caller must pass the size and alignment used for Alloc, so that the same page count is
  // computed.
  const size_t n = PageBitmapRoundUp(size ? size : 1, align);
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  const int index = SegmentOf(p);
  if (index < 0 || n == 0) return false;
  Segment& s = segments_[index];
  const size_t first = (p - s.start) >> pageShift_;
  const size_t usable = (s.size - BitmapBytes(s.size)) >> pageShift_;
  const size_t pages = n >> pageShift_;
  // A range running into the sentinel or the bitmap is refused.
  if (first + pages > usable) return false;
  provider_->Decommit(ptr, n);
  SetBits(Bitmap(s), first, pages, false);
  // Both counters are clamped at zero rather than allowed to wrap.
  s.pagesInUse -= pages < s.pagesInUse ? pages : s.pagesInUse;
  committed_ -= n < committed_ ? n : committed_;
  // An empty segment goes straight back to the provider.
  if (s.pagesInUse == 0) ReleaseSegment(index);
  return true;
}

bool PageBitmapAllocator::ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) {
  if (align < pageSize_) align = pageSize_;
  const size_t from = PageBitmapRoundUp(oldSize ? oldSize : 1, align);
  const size_t to = PageBitmapRoundUp(newSize ? newSize : 1, align);
  if (from == 0 || to == 0) return false;
  if (to == from) return true;
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  // Shrinking frees the tail pages starting at p + to; the head of the block keeps its segment in
  // use.
  if (to < from) return Free(reinterpret_cast<void*>(p + to), from - to, pageSize_);
  const int index = SegmentOf(p);
  if (index < 0) return false;
  Segment& s = segments_[index];
  uint8_t* map = Bitmap(s);
  const size_t first = (p + from - s.start) >> pageShift_;
  const size_t pages = (to - from) >> pageShift_;
  // Growth needs every following page to be clear, and the sentinel bit stops growth past the
  // usable end.
  for (size_t i = first; i < first + pages; ++i) {
    if (Bit(map, i)) return false;  // in use, or the sentinel
  }
  // Only the added pages are committed.
  if (!provider_->Commit(reinterpret_cast<void*>(p + from), to - from)) return false;
  SetBits(map, first, pages, true);
  s.pagesInUse += pages;
  committed_ += to - from;
  return true;
}

}  // namespace Calyxa
