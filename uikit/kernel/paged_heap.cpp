/*
 * Implements a heap engine around one root, built in static storage, that holds arena 0, a page
 * map from pages to segment descriptors, and a bookkeeping allocator for descriptors, heap objects
 * and the arena table. Each PagedHeap takes memory from its arena in segments of three sorts: pool
 * segments of fixed-size blocks kept on free rings (kinds 0-7), bin segments managed by
 * SegmentBins, and own segments that each hold one large block. Free, Realloc and size queries
 * look up the owning segment in the page map, then lock that segment's heap. Root state is touched
 * under the root lock, which nests inside heap locks. An emptied segment is either cached, kept
 * for the reserve, or returned.
 */
#include "uikit/kernel/paged_heap.h"

#include "uikit/kernel/bookkeeping_allocator.h"
#include "uikit/kernel/granule_map.h"
#include "uikit/kernel/page_map.h"
#include "uikit/kernel/segment_bins.h"
#include "uikit/kernel/segment_granulator.h"
#include "uikit/kernel/sys_alloc.h"

#include <cstring>
#include <functional>
#include <new>

namespace Calyxa {

namespace {

constexpr size_t kPagedPage = 4096;
// Requests above this are refused before any size arithmetic can wrap.
constexpr size_t kPagedMaxRequest = SIZE_MAX / 8;

inline uintptr_t PagedAddr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline size_t PagedRoundUp(size_t x, size_t a) { return (x + a - 1) / a * a; }
inline bool PagedIsPowerOfTwo(size_t x) { return x && !(x & (x - 1)); }
// Uses count-leading-zeros, so x must be nonzero; for example 4096 gives 12.
inline unsigned PagedLog2(size_t x) { return 63 - unsigned(__builtin_clzll(x)); }
// Example: 5000 gives 4096.
inline size_t PagedFloorPow2(size_t x) { return size_t(1) << PagedLog2(x); }

// An arena's front to its system allocator: forwards every operation (through a granulating
// layer when the allocator asks for one) and counts the bytes handed out.
class PagedArena final : public SysAllocPaged {
 public:
  // The granulator is always built but is used only when the system allocator reports a
  // granularity; otherwise calls go straight to sys.
  explicit PagedArena(SysAllocPaged* sys)
      : sys_(sys), info_(ReadInfo(sys)), granulator_(sys, kPagedPage, info_.Granularity ? info_.Granularity : kPagedPage) {
    effective_ = info_.Granularity ? static_cast<SysAllocPaged*>(&granulator_) : sys;
  }

  void GetInfo(SysAllocInfo* info) const override { *info = info_; }
  // used_ counts the sizes as requested by the caller, not any rounding done below.
  void* Alloc(size_t size, size_t align) override {
    void* p = effective_->Alloc(size, align);
    if (p) used_ += size;
    return p;
  }
  bool Free(void* ptr, size_t size, size_t align) override {
    // The count drops before forwarding, whatever the outcome of the free.
    used_ -= size;
    return effective_->Free(ptr, size, align);
  }
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) override {
    if (!effective_->ResizeInPlace(ptr, oldSize, newSize, align)) return false;
    used_ = used_ - oldSize + newSize;
    return true;
  }
  // Direct blocks bypass the granulator and count the actual size that the system allocator
  // reports.
  void* AllocDirect(size_t size, size_t align, size_t* actualSize, size_t* actualAlign) override {
    void* p = sys_->AllocDirect(size, align, actualSize, actualAlign);
    if (p) used_ += *actualSize;
    return p;
  }
  bool FreeDirect(void* ptr, size_t size, size_t align) override {
    used_ -= size;
    return sys_->FreeDirect(ptr, size, align);
  }
  size_t GetLowestAddress() const override { return sys_->GetLowestAddress(); }
  void VisitMemory(HeapMemoryVisitor* visitor) override { sys_->VisitMemory(visitor); }
  void VisitSegments(HeapSegmentVisitor* visitor, unsigned segmentCode, unsigned freeCode) override {
    sys_->VisitSegments(visitor, segmentCode, freeCode);
  }
  size_t GetFootprint() const override { return sys_->GetFootprint(); }
  size_t GetUsedSpace() const override { return used_; }

  const SysAllocInfo& Info() const { return info_; }
  SysAllocPaged* System() const { return sys_; }
  size_t GrowthStep() const { return info_.Granularity ? info_.Granularity : kPagedPage; }
  size_t MinAlign() const { return info_.MinAlign > 1 ? info_.MinAlign : 1; }
  // Blocks the root hands out straight from the system allocator.
  void AddUsed(size_t bytes) { used_ += bytes; }
  void SubUsed(size_t bytes) { used_ -= bytes; }

 private:
  static SysAllocInfo ReadInfo(SysAllocPaged* sys) {
    SysAllocInfo info;
    sys->GetInfo(&info);
    return info;
  }

  SysAllocPaged* sys_;
  SysAllocInfo info_;
  SegmentGranulator granulator_;
  SysAllocPaged* effective_;
  size_t used_ = 0;
};

// 32 KiB rounded up to the arena step in whole pages: a 64 KiB granularity gives 65536, and no
// granularity gives 32768.
size_t PagedBookkeepingSegment(const SysAllocInfo& info) {
  const size_t step = info.Granularity ? info.Granularity : kPagedPage;
  return PagedRoundUp(0x8000, PagedRoundUp(step, kPagedPage));
}

struct PagedHeapRoot {
  // Members are built in declaration order, which this chain relies on: the page-map table
  // granulator draws from arena0, the page map draws from that granulator, and bookkeeping uses
  // both arena0 and the page map.
  explicit PagedHeapRoot(SysAllocPaged* sys)
      : arena0(sys),
        pageMapAlloc(&arena0, 256, PagedBookkeepingSegment(arena0.Info())),
        pageMap(&pageMapAlloc),
        bookkeeping(&arena0, &pageMap, PagedBookkeepingSegment(arena0.Info())) {}

  PagedArena* ArenaAt(size_t index) {
    if (index == 0) return &arena0;
    // An index beyond the table, or an empty slot, gives null.
    return index < arenaCapacity ? arenas[index] : nullptr;
  }

  PagedArena arena0;
  SegmentGranulator pageMapAlloc;
  PageMap pageMap;
  BookkeepingAllocator bookkeeping;
  Lock rootLock;
  PagedArena** arenas = nullptr;
  size_t arenaCapacity = 0;
};

// The root lives in static storage, is placement-built by Init and is destroyed explicitly by
// Shutdown.
alignas(PagedHeapRoot) unsigned char gPagedRootStorage[sizeof(PagedHeapRoot)];
PagedHeapRoot* gPagedRoot = nullptr;

// The whole pages inside a range, or an empty range.
void PagedVisitWholePages(uintptr_t address, size_t size, const std::function<void(uintptr_t, size_t)>& visit) {
  // Example: address 0x1100 with size 0x3000 gives a first page at 0x2000 and an end at 0x4000, so
  // 0x2000 bytes are visited.
  const uintptr_t first = PagedRoundUp(address, kPagedPage);
  const uintptr_t end = (address + size) & ~uintptr_t(kPagedPage - 1);
  if (end > first) visit(first, end - first);
}

// A free pool block: a link in its pool's ring.
struct PoolLink {
  PoolLink* next;
  PoolLink* prev;
};

class PagedHeap final : public MemoryHeap {
 public:
  // Turns the descriptor and the arena's system info into the effective settings below.
  PagedHeap(MemoryHeap* parent, const HeapDesc& desc, const char* name, size_t selfSize, PagedArena* arena)
      : MemoryHeap(parent, desc, name, selfSize), arena_(arena), bins_(ShiftFor(desc.MinAlign)) {
    shift_ = bins_.GetShift();
    std::memset(&segments_, 0, sizeof(segments_));
    // segments_ is a sentinel heading a circular doubly linked list of this heap's segments.
    segments_.next = segments_.prev = &segments_;
    for (PoolLink& pool : pools_) pool.next = pool.prev = &pool;

    const SysAllocInfo& info = arena->Info();
    poolsEnabled_ = (desc.Flags & Heap_FastTinyBlocks) != 0;
    dynamicStep_ = (desc.Flags & Heap_FixedGranularity) == 0;
    canResize_ = info.CanResizeInPlace;
    // At least one page: a 64 KiB system granularity gives 65536, and none gives 4096.
    sysGranularity_ = PagedRoundUp(info.Granularity > kPagedPage ? info.Granularity : kPagedPage, kPagedPage);
    const size_t descGranularity = PagedRoundUp(desc.Granularity ? desc.Granularity : 1, kPagedPage);
    // A multiple of both granularities: a requested 10000 becomes 12288, then 65536 against a 64
    // KiB system granularity.
    heapGranularity_ = PagedRoundUp(descGranularity, sysGranularity_);
    reserve_ = PagedRoundUp(desc.Reserve, descGranularity);
    threshold_ = desc.Threshold;
    // A nonzero threshold is raised to at least 32 system granules, for example to 128 KiB with 4
    // KiB granules.
    if (threshold_ && threshold_ < 32 * sysGranularity_) threshold_ = 32 * sysGranularity_;
    // A direct threshold d caps the threshold at d (but no lower than one page), caps both
    // granularities at d in pages and the reserve at d, and fixes the growth step.
    if (const size_t d = info.DirectThreshold) {
      if (threshold_ == 0 || threshold_ > d) threshold_ = d;
      if (threshold_ < kPagedPage) threshold_ = kPagedPage;
      const size_t cap = PagedRoundUp(d, kPagedPage);
      if (heapGranularity_ > cap) heapGranularity_ = cap;
      if (sysGranularity_ > cap) sysGranularity_ = cap;
      if (reserve_ > d) reserve_ = d;
      dynamicStep_ = false;
      directThreshold_ = d;
    }
    // An allocator that caps its granularity also turns off pools and the dynamic step.
    if (info.MaxGranularity && info.MaxGranularity < heapGranularity_) {
      heapGranularity_ = PagedRoundUp(info.MaxGranularity, kPagedPage);
      poolsEnabled_ = false;
      dynamicStep_ = false;
    }
    // Zero means no threshold, so only alignment can send a block to an own segment.
    if (threshold_ == 0) threshold_ = SIZE_MAX;
    limit_ = desc.Limit;
  }

  // Takes the reserve; false when it was not available.
  bool Construct() {
    // The whole reserve is taken up front as a single bin segment.
    constructed_ = reserve_ == 0 || AddBinSegment(reserve_, heapGranularity_);
    return constructed_;
  }

  static PagedHeap* Build(MemoryHeap* parent, const char* name, const HeapDesc& desc, PagedArena* arena) {
    // The heap object and a copy of its name share one bookkeeping block, with the name right
    // after the object; both callers hold the root lock here.
    const size_t nameSize = std::strlen(name) + 1;
    const size_t size = sizeof(PagedHeap) + nameSize;
    void* block = gPagedRoot->bookkeeping.Alloc(size);
    if (!block) return nullptr;
    char* nameCopy = static_cast<char*>(block) + sizeof(PagedHeap);
    std::memcpy(nameCopy, name, nameSize);
    auto* heap = new (block) PagedHeap(parent, desc, nameCopy, size, arena);
    // A failed construction is undone in reverse: segments first, then the destructor, then the
    // block.
    if (!heap->Construct()) {
      heap->Teardown();
      heap->~PagedHeap();
      gPagedRoot->bookkeeping.Free(block);
      return nullptr;
    }
    return heap;
  }

  void CreateArena(size_t index, SysAllocPaged* sysAlloc) override {
    // Arena 0 is fixed, and very large indices are refused so that the table size stays in range.
    if (index == 0 || !sysAlloc || index > (SIZE_MAX >> 8)) return;
    Lock::Locker root(&gPagedRoot->rootLock);
    PagedHeapRoot& r = *gPagedRoot;
    if (index >= r.arenaCapacity) {
      // The table grows in steps of 16 entries; for example, index 20 gives 32 entries.
      const size_t capacity = PagedRoundUp(index + 1, 16);
      auto** table = static_cast<PagedArena**>(r.bookkeeping.Alloc(capacity * sizeof(PagedArena*)));
      if (!table) return;
      std::memset(table, 0, capacity * sizeof(PagedArena*));
      if (r.arenas) {
        std::memcpy(table, r.arenas, r.arenaCapacity * sizeof(PagedArena*));
        r.bookkeeping.Free(r.arenas);
      }
      r.arenas = table;
      r.arenaCapacity = capacity;
    }
    if (r.arenas[index]) return;  // an arena's allocator is not swapped under its heaps
    void* record = r.bookkeeping.Alloc(sizeof(PagedArena));
    if (record) r.arenas[index] = new (record) PagedArena(sysAlloc);
  }

  bool ArenaIsEmpty(size_t index) override {
    Lock::Locker root(&gPagedRoot->rootLock);
    PagedArena* arena = gPagedRoot->ArenaAt(index);
    return !arena || arena->GetUsedSpace() == 0;
  }

  void DestroyArena(size_t index) override {
    Lock::Locker root(&gPagedRoot->rootLock);
    DestroyArenaLocked(index);
  }

  static void DestroyArenaLocked(size_t index) {
    PagedHeapRoot& r = *gPagedRoot;
    PagedArena* arena = index ? r.ArenaAt(index) : nullptr;
    // An arena that still counts used bytes is kept, and index 0 is never destroyed.
    if (!arena || arena->GetUsedSpace() != 0) return;
    arena->~PagedArena();
    r.bookkeeping.Free(arena);
    r.arenas[index] = nullptr;
  }

  MemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) override {
    PagedHeap* child;
    {
      Lock::Locker root(&gPagedRoot->rootLock);
      PagedArena* arena = gPagedRoot->ArenaAt(desc.Arena);
      if (!arena) return nullptr;
      // Building happens under the root lock because the bookkeeping and the arena table are root
      // state; the new heap is linked in after that lock is released.
      child = Build(this, name ? name : "", desc, arena);
      if (!child) return nullptr;
      ++refCount_;
    }
    AppendChild(child);
    return child;
  }

  void SetLimitHandler(HeapLimitHandler* handler) override {
    Lock::Locker lock(HeapLock());
    handler_ = handler;
  }

  void SetLimit(size_t newLimit) override {
    Lock::Locker lock(HeapLock());
    // A lowered limit cannot drop below the current footprint, and the result is rounded up to the
    // growth step unless that would overflow: footprint 100 KiB, new limit 50 KiB and a 64 KiB
    // step give 128 KiB.
    if ((limit_ == 0 || newLimit < limit_) && newLimit < footprint_) newLimit = footprint_;
    const size_t step = GrowthStep();
    if (newLimit <= SIZE_MAX - step) newLimit = PagedRoundUp(newLimit, step);
    limit_ = newLimit;
    SetLimitField(newLimit);
  }

  void* Alloc(size_t size, size_t align, const AllocInfo*) override {
    Lock::Locker lock(HeapLock());
    return AllocLocked(size, align);
  }

  void* Alloc(size_t size, const AllocInfo*) override {
    Lock::Locker lock(HeapLock());
    return AllocLocked(size, desc_.MinAlign);
  }

  void* Realloc(void* oldPtr, size_t newSize) override {
    // A null pointer is treated as a fresh allocation.
    if (!oldPtr) return Alloc(newSize, nullptr);
    // A pointer this engine did not hand out gives null and leaves the block alone.
    HeapSegment* seg = OwnedSegment(oldPtr);
    if (!seg) return nullptr;
    auto* owner = static_cast<PagedHeap*>(seg->owner);
    // The owning heap's lock is taken, which may not be this heap's.
    Lock::Locker lock(owner->HeapLock());
    return owner->ReallocLocked(seg, oldPtr, newSize);
  }

  void Free(void* ptr) override {
    if (!ptr) return;
    HeapSegment* seg = OwnedSegment(ptr);
    if (!seg) return;
    auto* owner = static_cast<PagedHeap*>(seg->owner);
    {
      Lock::Locker lock(owner->HeapLock());
      owner->FreeLocked(seg, ptr);
    }
    // AfterFree runs once the heap lock has been released.
    owner->AfterFree(ptr);
  }

  MemoryHeap* GetHeapOf(const void* ptr) override {
    HeapSegment* seg = OwnedSegment(ptr);
    return seg ? static_cast<PagedHeap*>(seg->owner) : nullptr;
  }

  size_t GetUsableSize(const void* ptr) override {
    HeapSegment* seg = OwnedSegment(ptr);
    if (!seg) return 0;
    auto* owner = static_cast<PagedHeap*>(seg->owner);
    Lock::Locker lock(owner->HeapLock());
    return owner->UsableSize(seg, ptr);
  }

  void* AllocDirect(size_t size) override {
    Lock::Locker root(&gPagedRoot->rootLock);
    PagedArena& arena = gPagedRoot->arena0;
    // Direct blocks skip every heap: they come straight from arena0's system allocator, rounded to
    // the arena step, and are counted in arena0's used space.
    if (size > kPagedMaxRequest) return nullptr;
    const size_t n = PagedRoundUp(size ? size : 1, arena.GrowthStep());
    void* p = arena.System()->Alloc(n, arena.MinAlign());
    if (p) arena.AddUsed(n);
    return p;
  }

  void FreeDirect(void* ptr, size_t size) override {
    if (!ptr) return;
    Lock::Locker root(&gPagedRoot->rootLock);
    PagedArena& arena = gPagedRoot->arena0;
    // The caller's size must match the one passed to AllocDirect so that the same rounded size is
    // freed and uncounted.
    const size_t n = PagedRoundUp(size ? size : 1, arena.GrowthStep());
    arena.System()->Free(ptr, n, arena.MinAlign());
    arena.SubUsed(n);
  }

  size_t GetFootprint() override {
    Lock::Locker lock(HeapLock());
    return footprint_;
  }

  size_t GetUsedSpace() override {
    Lock::Locker lock(HeapLock());
    return used_;
  }

  void GetRootStats(RootStats* stats) override {
    *stats = RootStats{};
    {
      Lock::Locker root(&gPagedRoot->rootLock);
      PagedHeapRoot& r = *gPagedRoot;
      stats->SysMemFootprint = r.arena0.GetFootprint();
      stats->SysMemUsedSpace = r.arena0.GetUsedSpace();
      stats->PageMapFootprint = r.pageMapAlloc.GetFootprint();
      stats->PageMapUsedSpace = r.pageMapAlloc.GetUsedSpace();
      stats->BookkeepingFootprint = r.bookkeeping.GetFootprint();
      stats->BookkeepingUsedSpace = r.bookkeeping.GetUsedSpace();
    }
    if (GlobalHeap) GlobalHeap->AccumulateSeparateStats(stats);
  }

  void ReleaseCachedMemory() override {
    // Children go first, each under its own lock, before this heap's lock is taken.
    for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) child->ReleaseCachedMemory();
    Lock::Locker lock(HeapLock());
    for (HeapSegment** cached : {&cachedBins_, &cachedPool_}) {
      // An empty cached segment is returned; a cached one that is in use again is just forgotten.
      if (*cached && (*cached)->useCount == 0) ReleaseEmpty(*cached);
      *cached = nullptr;
    }
  }

  void VisitMemory(HeapMemoryVisitor* visitor, unsigned flags) override {
    Lock::Locker lock(HeapLock());
    PagedHeapRoot& r = *gPagedRoot;
    // Flag bits select the regions: 0x1 system memory, 0x2 free page-map space, 0x4 bookkeeping
    // segments (with 0x8 their free parts as well), 0x10 this heap's segments and 0x20 its free
    // blocks.
    if (flags & 0x1) arena_->VisitMemory(visitor);
    if (flags & (0x2 | 0x4)) {
      Lock::Locker root(&r.rootLock);
      if (flags & 0x2) r.pageMapAlloc.VisitFree([&](uintptr_t a, size_t n) { visitor->Visit(nullptr, a, n, 3); });
      if (flags & 0x4) {
        r.bookkeeping.VisitSegments([&](uintptr_t a, size_t n) { visitor->Visit(r.pageMap.Find(a), a, n, 4); });
        if (flags & 0x8) r.bookkeeping.GetBins().VisitFree([&](const HeapSegment* seg, uintptr_t a, size_t n) { visitor->Visit(seg, a, n, 5); });
      }
    }
    if (flags & 0x10) {
      for (const HeapSegment* seg = segments_.next; seg != &segments_; seg = seg->next) {
        if (seg->kind < 8) {
          const size_t bs = PoolBlockSize(seg);
          visitor->Visit(seg, seg->address, seg->size, 9);
          // The tail of a pool segment that is too small for one more block is reported on its
          // own.
          if (const size_t tail = seg->size % bs) visitor->Visit(seg, seg->address + seg->size - tail, tail, 10);
        } else {
          visitor->Visit(seg, seg->address, seg->size, seg->kind == HeapSegment_Bins ? 7 : 6);
        }
      }
    }
    if (flags & 0x20) {
      bins_.VisitFree([&](const HeapSegment* seg, uintptr_t a, size_t n) { visitor->Visit(seg, a, n, 8); });
      for (const PoolLink& pool : pools_) {
        for (const PoolLink* b = pool.next; b != &pool; b = b->next) {
          // The segment of each free pool block is looked up in the page map to get the block
          // size.
          const HeapSegment* seg = r.pageMap.Find(b);
          visitor->Visit(seg, PagedAddr(b), PoolBlockSize(seg), 10);
        }
      }
    }
  }

  void VisitRootSegments(HeapSegmentVisitor* visitor) override {
    Lock::Locker root(&gPagedRoot->rootLock);
    PagedHeapRoot& r = *gPagedRoot;
    // Free whole pages are reported with 128 added to their region's segment code, so 1 pairs with
    // 0x81, 2 with 130 and 3 with 131.
    r.arena0.VisitSegments(visitor, 1, 0x81);
    r.pageMapAlloc.VisitSegments([&](uintptr_t a, size_t n) {
      PagedVisitWholePages(a, n, [&](uintptr_t pa, size_t pn) { visitor->Visit(2, nullptr, pa, pn); });
    });
    r.pageMapAlloc.VisitFree([&](uintptr_t a, size_t n) {
      PagedVisitWholePages(a, n, [&](uintptr_t pa, size_t pn) { visitor->Visit(130, nullptr, pa, pn); });
    });
    r.bookkeeping.VisitSegments([&](uintptr_t a, size_t n) { visitor->Visit(3, nullptr, a, n); });
    r.bookkeeping.GetBins().VisitFree([&](const HeapSegment*, uintptr_t a, size_t n) {
      // A free range shorter than a page cannot contain a whole page.
      if (n >= kPagedPage) PagedVisitWholePages(a, n, [&](uintptr_t pa, size_t pn) { visitor->Visit(131, nullptr, pa, pn); });
    });
  }

  void VisitHeapSegments(HeapSegmentVisitor* visitor) override {
    Lock::Locker lock(HeapLock());
    for (const HeapSegment* seg = segments_.next; seg != &segments_; seg = seg->next) {
      // Segment sizes are reported rounded up to whole pages.
      visitor->Visit(5, this, seg->address, PagedRoundUp(seg->size, kPagedPage));
    }
    bins_.VisitFree([&](const HeapSegment*, uintptr_t a, size_t n) {
      if (n >= kPagedPage) PagedVisitWholePages(a, n, [&](uintptr_t pa, size_t pn) { visitor->Visit(133, this, pa, pn); });
    });
  }

  void CheckIntegrity() override {
    for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) child->CheckIntegrity();
  }

  // Gives every segment back; the blocks still in them are lost with the heap.
  void Teardown() {
    // The cached pointers are cleared first, because every segment is about to be released.
    cachedBins_ = cachedPool_ = nullptr;
    while (segments_.next != &segments_) ReleaseSegment(segments_.next);
    // The bins and the pool rings are reset without visiting blocks, because their segments are
    // already gone.
    bins_.Reset();
    for (PoolLink& pool : pools_) pool.next = pool.prev = &pool;
    poolFree_ = 0;
    used_ = 0;
    ownBytes_ = 0;
  }

 protected:
  Lock* RootLock() override { return &gPagedRoot->rootLock; }

  void DestroyHeap(MemoryHeap* heap) override {
    auto* h = static_cast<PagedHeap*>(heap);
    // Nobody can reach the heap any more, and its callers may hold the root lock: taking the
    // heap's own lock here would invert the heap-then-root order.
    h->Teardown();
    Lock::Locker root(&gPagedRoot->rootLock);
    h->~PagedHeap();
    gPagedRoot->bookkeeping.Free(h);
  }

  void GetSummary(HeapSummary* s) override {
    s->Footprint = footprint_;
    s->UsedSpace = used_;
    s->Granularity = desc_.Granularity;
    s->Reserve = desc_.Reserve;
    // Bookkeeping covers the segment descriptors plus the heap object and its name.
    s->Bookkeeping = bookkeepingBytes_ + selfSize_;
    s->Segments = segmentCount_;
    s->GrowthStep = GrowthStep();
    s->DirectSpace = ownBytes_;
  }

 private:
  static unsigned ShiftFor(size_t minAlign) {
    // Granules of at least 16 bytes (a free block's links), at most a page.
    size_t a = minAlign < 16 ? 16 : minAlign > kPagedPage ? kPagedPage : minAlign;
    if (!PagedIsPowerOfTwo(a)) a = size_t(2) << PagedLog2(a);
    return PagedLog2(a);
  }

  size_t Granule() const { return size_t(1) << shift_; }

  // The segment of a block that some heap of this engine handed out, or null.
  static HeapSegment* OwnedSegment(const void* ptr) {
    HeapSegment* seg = gPagedRoot->pageMap.Find(ptr);
    // A page-map entry without an owner does not count as a heap block.
    return seg && seg->owner ? seg : nullptr;
  }

  size_t GrowthStep() const {
    const size_t g = heapGranularity_;
    if (!dynamicStep_) return g;
    // The dynamic step follows live bytes (the footprint minus free bin granules and free pool
    // bytes): g = 64 KiB with 4 MiB in use gives q = 262145, x = 327680, a power of two of 262144,
    // capped at 4g = 256 KiB.
    const size_t used = footprint_ - (bins_.GetFreeGranules() << shift_) - poolFree_;
    const size_t q = (used + 16) / 16;
    const size_t x = (q + g - 1) / g * g;
    const size_t step = PagedFloorPow2(x);
    return step < g ? g : step > 4 * g ? 4 * g : step;
  }

  // False when the handler refuses the growth.
  bool NotifyGrowth(size_t size) {
    // Without a limit or a handler, or when the growth stays within the limit, growth is allowed
    // without a callback.
    if (!limit_ || !handler_ || footprint_ + size <= limit_) return true;
    ++handler_->NestingCount;
    const bool allowed = handler_->OnExceedLimit(this, footprint_ + size - limit_);
    --handler_->NestingCount;
    // Growth still goes ahead after a refusal unless the handler sets Refuses.
    return allowed || !handler_->Refuses;
  }

  void Link(HeapSegment* seg) {
    seg->next = segments_.next;
    seg->prev = &segments_;
    segments_.next->prev = seg;
    segments_.next = seg;
    // Footprint, descriptor bytes and the segment count rise together here, and ReleaseSegment
    // lowers them together.
    footprint_ += seg->size;
    bookkeepingBytes_ += seg->descSize;
    ++segmentCount_;
  }

  HeapSegment* NewSegment(uint32_t kind, size_t size, size_t align, size_t descSize) {
    // The limit handler runs before the root lock is taken, while only the heap lock is held.
    if (!NotifyGrowth(size)) return nullptr;
    Lock::Locker root(&gPagedRoot->rootLock);
    auto* seg = static_cast<HeapSegment*>(gPagedRoot->bookkeeping.Alloc(descSize));
    if (!seg) return nullptr;
    std::memset(seg, 0, descSize);
    const size_t segAlign = align > kPagedPage ? align : kPagedPage;
    void* mem = arena_->Alloc(size, segAlign);
    // A system allocator that ignored the alignment would put two segments in one page.
    if (!mem || (PagedAddr(mem) & (segAlign - 1)) || !gPagedRoot->pageMap.Insert(PagedAddr(mem), size, seg)) {
      if (mem) arena_->Free(mem, size, segAlign);
      gPagedRoot->bookkeeping.Free(seg);
      return nullptr;
    }
    // Fields are filled only after success, on a descriptor already zeroed.
    seg->descSize = descSize;
    seg->kind = kind;
    seg->alignShift = PagedLog2(segAlign);
    seg->owner = this;
    seg->size = size;
    seg->address = PagedAddr(mem);
    Link(seg);
    return seg;
  }

  // A direct block from the arena's system allocator, placed at the alignment inside what it
  // returns; null when the allocator gives none.
  HeapSegment* NewDirectSegment(size_t n, size_t align) {
    if (!NotifyGrowth(n)) return nullptr;
    Lock::Locker root(&gPagedRoot->rootLock);
    auto* seg = static_cast<HeapSegment*>(gPagedRoot->bookkeeping.Alloc(sizeof(HeapSegment)));
    if (!seg) return nullptr;
    std::memset(seg, 0, sizeof(HeapSegment));
    const size_t need = align > kPagedPage ? align : kPagedPage;
    uintptr_t block = 0;
    size_t actual = 0, actualAlign = 0;
    void* raw = nullptr;
    // The first attempt asks for exactly n; if no aligned n-byte span fits in what comes back, the
    // block is freed and the second attempt asks for n + need, which leaves room for any alignment
    // offset.
    for (size_t ask : {n, n + need}) {
      raw = arena_->AllocDirect(ask, need, &actual, &actualAlign);
      if (!raw) break;
      block = PagedRoundUp(PagedAddr(raw), need);
      if (block + n <= PagedAddr(raw) + actual) break;
      arena_->FreeDirect(raw, actual, need);
      raw = nullptr;
    }
    // skip is the number of bytes before the aligned start; it is stored in a 32-bit field, hence
    // the 0x7FFFFFFF cap.
    const size_t skip = raw ? block - PagedAddr(raw) : 0;
    // The page map covers everything from the aligned start to the end of the returned block.
    if (!raw || skip > 0x7FFFFFFF || !gPagedRoot->pageMap.Insert(block, actual - skip, seg)) {
      if (raw) arena_->FreeDirect(raw, actual, need);
      gPagedRoot->bookkeeping.Free(seg);
      return nullptr;
    }
    seg->descSize = sizeof(HeapSegment);
    seg->kind = HeapSegment_Own;
    seg->alignShift = PagedLog2(need);
    seg->direct = true;
    seg->directSkip = uint32_t(skip);
    seg->owner = this;
    // The size includes any space beyond n that the allocator returned.
    seg->size = actual - skip;
    seg->address = block;
    Link(seg);
    return seg;
  }

  void ReleaseSegment(HeapSegment* seg) {
    // The handler hears of the segment before any counter or link changes.
    if (handler_) {
      ++handler_->NestingCount;
      handler_->OnSegmentFreed(this, seg->size);
      --handler_->NestingCount;
    }
    footprint_ -= seg->size;
    bookkeepingBytes_ -= seg->descSize;
    --segmentCount_;
    seg->prev->next = seg->next;
    seg->next->prev = seg->prev;
    // The root lock covers the page map, the arena and the bookkeeping.
    Lock::Locker root(&gPagedRoot->rootLock);
    gPagedRoot->pageMap.Remove(seg->address, seg->size);
    const size_t segAlign = size_t(1) << seg->alignShift;
    if (seg->direct) {
      // A direct block is freed from its raw start, with the skipped bytes added back.
      arena_->FreeDirect(reinterpret_cast<void*>(seg->address - seg->directSkip), seg->size + seg->directSkip, segAlign);
    } else {
      arena_->Free(reinterpret_cast<void*>(seg->address), seg->size, segAlign);
    }
    gPagedRoot->bookkeeping.Free(seg);
  }

  // Kind k holds blocks of k + 1 granules: kind 2 with 16-byte granules gives 48 bytes.
  size_t PoolBlockSize(const HeapSegment* seg) const { return size_t(seg->kind + 1) << shift_; }

  // Pool kind for n bytes (a multiple of the granule) at an alignment, or -1.
  int PoolKind(size_t n, size_t align) const {
    size_t granules = n >> shift_;
    if (align) {
      // A pool block is aligned to its own size only: round the size up to the alignment.
      const size_t want = (align >> shift_) > granules ? (align >> shift_) : granules;
      // Example with 16-byte granules: 48 bytes at 64 alignment give 4 granules and kind 3; 80
      // bytes at 32 alignment give 5, rounded to 8, and kind 7.
      granules = PagedIsPowerOfTwo(want) ? want : size_t(2) << PagedLog2(want);
    }
    // More than eight granules has no pool kind.
    return granules <= 8 ? int(granules - 1) : -1;
  }

  void* AllocLocked(size_t size, size_t align) {
    // Non-power-of-two alignments and oversized requests are refused before any rounding.
    if ((align && !PagedIsPowerOfTwo(align)) || size > kPagedMaxRequest || align > kPagedMaxRequest) return nullptr;
    const size_t g = Granule();
    // An alignment at or below the granule is dropped and treated as no alignment.
    if (align <= g) align = 0;
    // Sizes below SegmentBins::kMinBlock are raised to it, then rounded up to the granule.
    const size_t n = PagedRoundUp(size < SegmentBins::kMinBlock ? SegmentBins::kMinBlock : size, g);
    // Blocks of up to eight granules go to pools when pools are enabled; otherwise bins serve
    // sizes under the threshold, and own segments take the rest.
    if (poolsEnabled_ && n <= 8 * g) {
      const int kind = PoolKind(n, align);
      if (kind >= 0) return AllocPool(unsigned(kind));
    }
    // The bins' granule map records alignments up to 2^15 granules; a larger one gets a segment.
    if (n < threshold_ && (!align || PagedLog2(align) - shift_ <= kMaxGranuleAlignCode)) return AllocBins(n, align);
    return AllocOwn(n, align);
  }

  void* AllocPool(unsigned kind) {
    PoolLink& pool = pools_[kind];
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The first attempt takes the ring's head if there is one; the second runs after a new
      // segment has filled the ring.
      if (pool.next != &pool) {
        PoolLink* b = pool.next;
        b->prev->next = b->next;
        b->next->prev = b->prev;
        // The owning segment comes from the page map so that its use count can be raised.
        HeapSegment* seg = gPagedRoot->pageMap.Find(b);
        ++seg->useCount;
        const size_t bs = PoolBlockSize(seg);
        poolFree_ -= bs;
        used_ += bs;
        return b;
      }
      if (!AddPoolSegment(kind)) return nullptr;
    }
    return nullptr;
  }

  bool AddPoolSegment(unsigned kind) {
    const size_t bs = size_t(kind + 1) << shift_;
    // A pool segment holds at least four blocks, rounded to pages: 48-byte blocks give 192, then
    // 4096 bytes, which is 85 blocks plus a 16-byte tail.
    const size_t size = PagedRoundUp(4 * bs, kPagedPage);
    HeapSegment* seg = NewSegment(kind, size, kPagedPage, sizeof(HeapSegment));
    if (!seg) return false;
    PoolLink& pool = pools_[kind];
    for (size_t i = 0, count = size / bs; i < count; ++i) {
      // Blocks are pushed from last to first, so the ring's head is the lowest address and
      // allocations start at the beginning of the segment.
      auto* b = reinterpret_cast<PoolLink*>(seg->address + (count - 1 - i) * bs);
      b->next = pool.next;
      b->prev = &pool;
      pool.next->prev = b;
      pool.next = b;
      poolFree_ += bs;
    }
    return true;
  }

  void FreePool(HeapSegment* seg, void* ptr) {
    const size_t bs = PoolBlockSize(seg);
    auto* b = static_cast<PoolLink*>(ptr);
    PoolLink& pool = pools_[seg->kind];
    // A freed block goes to the ring's head and is the next one handed out.
    b->next = pool.next;
    b->prev = &pool;
    pool.next->prev = b;
    pool.next = b;
    poolFree_ += bs;
    used_ -= bs;
    if (--seg->useCount == 0) OnEmpty(seg);
  }

  bool AddBinSegment(size_t size, size_t step) {
    (void)step;
    HeapSegment* seg = NewSegment(HeapSegment_Bins, size, kPagedPage, SegmentBins::DescriptorSize(size, shift_));
    if (!seg) return false;
    bins_.AddSegment(seg);
    return true;
  }

  void* AllocBins(size_t n, size_t align) {
    // Alignment room is the alignment itself up to a page and twice the alignment above a page.
    const size_t extra = !align ? 0 : align > kPagedPage ? 2 * align : align;
    // Aligned blocks are at least eight granules (see SegmentBins), so room is made for that too.
    const size_t need = n + extra + (align ? 40 * Granule() : 0);
    // At most four segments are added before the request fails.
    for (int added = 0; added < 4; ++added) {
      HeapSegment* seg = nullptr;
      if (void* p = bins_.Take(n, align, &seg)) {
        ++seg->useCount;
        used_ += bins_.UsableSize(seg, p);
        return p;
      }
      const size_t step = GrowthStep();
      // The growth step is tried first, then the smaller heap granularity.
      if (!AddBinSegment(PagedRoundUp(need, step), step) &&
          !AddBinSegment(PagedRoundUp(need, heapGranularity_), heapGranularity_)) {
        return nullptr;
      }
    }
    return nullptr;
  }

  void* AllocOwn(size_t n, size_t align) {
    HeapSegment* seg = nullptr;
    // Blocks at or above the direct threshold try a direct block first.
    if (directThreshold_ && n >= directThreshold_) seg = NewDirectSegment(n, align);
    // A system allocator that reports a direct threshold but gives no direct blocks (the
    // malloc one) still gets the block, as a segment of its own.
    if (!seg) {
      // Example: 100000 bytes with no alignment and 64 KiB system granules give a 131072-byte
      // segment.
      const size_t size = PagedRoundUp(PagedRoundUp(n, align ? align : 1), sysGranularity_);
      seg = NewSegment(HeapSegment_Own, size, align, sizeof(HeapSegment));
      if (!seg) return nullptr;
    }
    // The block's alignment is recorded so that a Realloc that moves the block keeps it.
    seg->blockAlignShift = uint8_t(align ? PagedLog2(align) : 0);
    // An own segment holds exactly one block.
    seg->useCount = 1;
    ownBytes_ += seg->size;
    used_ += seg->size;
    return reinterpret_cast<void*>(seg->address);
  }

  void OnEmpty(HeapSegment* seg) {
    const bool pool = seg->kind < 8;
    // One empty segment is cached for pools and one for bins.
    HeapSegment*& cached = pool ? cachedPool_ : cachedBins_;
    // A new empty segment pushes out the older empty one still cached.
    if (cached && cached != seg && cached->useCount == 0) {
      HeapSegment* old = cached;
      cached = nullptr;
      ReleaseEmpty(old);
    }
    // While the heap has blocks in use, pool segments and bin segments of up to four granularities
    // stay cached; larger ones are returned.
    if (used_ > 0) {
      if (pool || seg->size <= 4 * heapGranularity_) {
        cached = seg;
        return;
      }
    } else if (footprint_ < reserve_ + seg->size) {
      return;  // the reserve stays
    }
    if (cached == seg) cached = nullptr;
    ReleaseEmpty(seg);
  }

  void ReleaseEmpty(HeapSegment* seg) {
    if (seg->kind < 8) {
      const size_t bs = PoolBlockSize(seg);
      // An empty pool segment has every one of its blocks on the ring, so each one is unlinked.
      for (size_t i = 0, count = seg->size / bs; i < count; ++i) {
        auto* b = reinterpret_cast<PoolLink*>(seg->address + i * bs);
        b->prev->next = b->next;
        b->next->prev = b->prev;
        poolFree_ -= bs;
      }
    } else {
      bins_.RemoveSegment(seg);
    }
    ReleaseSegment(seg);
  }

  void FreeLocked(HeapSegment* seg, void* ptr) {
    if (seg->kind < 8) {
      FreePool(seg, ptr);
    } else if (seg->kind == HeapSegment_Bins) {
      used_ -= bins_.Free(seg, ptr);
      if (--seg->useCount == 0) OnEmpty(seg);
    } else {
      // An own segment is returned at once and is never cached.
      ownBytes_ -= seg->size;
      used_ -= seg->size;
      if (cachedBins_ == seg) cachedBins_ = nullptr;
      ReleaseSegment(seg);
    }
  }

  size_t UsableSize(const HeapSegment* seg, const void* ptr) const {
    if (seg->kind < 8) return PoolBlockSize(seg);
    if (seg->kind == HeapSegment_Bins) return bins_.UsableSize(seg, ptr);
    return seg->size;
  }

  size_t BlockAlignment(const HeapSegment* seg, const void* ptr) const {
    if (seg->kind < 8) {
      const size_t bs = PoolBlockSize(seg);
      return PagedIsPowerOfTwo(bs) ? bs : 0;
    }
    if (seg->kind == HeapSegment_Bins) return bins_.AlignmentOf(seg, ptr);
    return seg->blockAlignShift ? size_t(1) << seg->blockAlignShift : 0;
  }

  void* ReallocLocked(HeapSegment* seg, void* ptr, size_t newSize) {
    if (newSize > kPagedMaxRequest) return nullptr;
    const size_t n = PagedRoundUp(newSize < SegmentBins::kMinBlock ? SegmentBins::kMinBlock : newSize, Granule());
    const size_t oldUsable = UsableSize(seg, ptr);
    if (seg->kind < 8) {
      // A pool block stays where it is while the new size fits in it.
      if (n <= oldUsable) return ptr;
    } else if (seg->kind == HeapSegment_Bins) {
      if (bins_.Resize(seg, ptr, n)) {
        used_ = used_ - oldUsable + bins_.UsableSize(seg, ptr);
        return ptr;
      }
    } else if (!seg->direct) {
      if (void* same = ResizeOwn(seg, ptr, n)) return same;
    }
    // The moved block keeps the old alignment, which is 0 for pool sizes that are not powers of
    // two.
    void* moved = AllocLocked(newSize, BlockAlignment(seg, ptr));
    if (!moved) return nullptr;
    // Copies the smaller of the old usable size and the new size.
    std::memcpy(moved, ptr, oldUsable < newSize ? oldUsable : newSize);
    FreeLocked(seg, ptr);
    return moved;
  }

  // Null when the segment is to be moved instead.
  void* ResizeOwn(HeapSegment* seg, void* ptr, size_t n) {
    const size_t segAlign = size_t(1) << seg->alignShift;
    // The new size is rounded to the segment alignment, then to whole system granules.
    const size_t size = PagedRoundUp(PagedRoundUp(n, segAlign), sysGranularity_);
    const size_t old = seg->size;
    if (size == old) return ptr;
    // A shrink below half the threshold returns null so that Realloc moves the block, where
    // AllocLocked places it by its new size.
    if (size < old && size < threshold_ / 2) return nullptr;
    if (!canResize_) return nullptr;
    // Growth past the limit needs a handler that allows it, and the limit must still fit
    // afterwards, since the handler may change it.
    if (size > old && limit_ && footprint_ + (size - old) > limit_) {
      if (!handler_) return nullptr;
      ++handler_->NestingCount;
      const bool allowed = handler_->OnExceedLimit(this, footprint_ + (size - old) - limit_);
      --handler_->NestingCount;
      if (!allowed || footprint_ + (size - old) > limit_) return nullptr;
    }
    Lock::Locker root(&gPagedRoot->rootLock);
    if (!arena_->ResizeInPlace(ptr, old, size, segAlign)) return nullptr;
    if (size > old) {
      if (!gPagedRoot->pageMap.Insert(seg->address + old, size - old, seg)) {
        // If the page map cannot cover the new pages, the arena is shrunk back to the old size.
        arena_->ResizeInPlace(ptr, size, old, segAlign);
        return nullptr;
      }
    } else {
      // The page map drops the pages that the shrink gave back.
      gPagedRoot->pageMap.Remove(seg->address + size, old - size);
    }
    seg->size = size;
    footprint_ = footprint_ - old + size;
    ownBytes_ = ownBytes_ - old + size;
    used_ = used_ - old + size;
    return ptr;
  }

  PagedArena* arena_;
  SegmentBins bins_;
  unsigned shift_;
  HeapSegment segments_;
  PoolLink pools_[8];
  size_t poolFree_ = 0;
  bool poolsEnabled_ = false;
  bool dynamicStep_ = true;
  bool constructed_ = false;
  bool canResize_ = false;
  size_t sysGranularity_ = kPagedPage;
  size_t heapGranularity_ = kPagedPage;
  size_t reserve_ = 0;
  size_t threshold_ = SIZE_MAX;
  size_t directThreshold_ = 0;
  size_t footprint_ = 0;
  size_t used_ = 0;
  size_t ownBytes_ = 0;
  size_t bookkeepingBytes_ = 0;
  size_t segmentCount_ = 0;
  HeapSegment* cachedBins_ = nullptr;
  HeapSegment* cachedPool_ = nullptr;
  size_t limit_ = 0;
  HeapLimitHandler* handler_ = nullptr;
};

}  // namespace

namespace PagedHeapEngine {

bool Init(SysAllocPaged* sysAlloc, const HeapDesc& desc) {
  // Refused while a global heap exists or without a system allocator.
  if (GlobalHeap || !sysAlloc) return false;
  // Only a root built by this call is torn down when building the global heap fails.
  const bool builtRoot = gPagedRoot == nullptr;
  if (builtRoot) gPagedRoot = new (gPagedRootStorage) PagedHeapRoot(sysAlloc);
  HeapDesc globalDesc = desc;
  // The global heap always has id 1 and uses arena 0, whatever the descriptor says.
  globalDesc.HeapId = 1;
  globalDesc.Arena = 0;
  PagedHeap* global;
  {
    Lock::Locker root(&gPagedRoot->rootLock);
    global = PagedHeap::Build(nullptr, "Global", globalDesc, &gPagedRoot->arena0);
  }
  if (!global) {
    if (builtRoot) {
      gPagedRoot->~PagedHeapRoot();
      gPagedRoot = nullptr;
    }
    return false;
  }
  GlobalHeap = global;
  return true;
}

bool Shutdown() {
  const bool noLeaks = DestroyGlobalHeap();
  if (gPagedRoot) {
    {
      Lock::Locker root(&gPagedRoot->rootLock);
      PagedHeapRoot& r = *gPagedRoot;
      // Arenas are destroyed from the top index down to 1; arenas whose used space is not zero are
      // skipped.
      for (size_t i = r.arenaCapacity; i-- > 1;) PagedHeap::DestroyArenaLocked(i);
      if (r.arenas) r.bookkeeping.Free(r.arenas);
      r.arenas = nullptr;
      r.arenaCapacity = 0;
    }
    // The root was placement-built, so it is destroyed explicitly.
    gPagedRoot->~PagedHeapRoot();
    gPagedRoot = nullptr;
  }
  return noLeaks;
}

bool IsRunning() { return gPagedRoot != nullptr; }

size_t GetPageMapTableCount() { return gPagedRoot ? gPagedRoot->pageMap.GetTableCount() : 0; }

}  // namespace PagedHeapEngine

}  // namespace Calyxa
