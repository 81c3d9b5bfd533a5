/*
 * Tests the paged heap engine through the MemoryHeap interface, on a fake paged system allocator
 * that records every block it hands out and fails the test on any mismatched free. The fixture
 * starts the engine on that allocator. At teardown it shuts the engine down and checks that every
 * system block came back, so each test must free and release its heaps and empty any arena it made
 * before it returns. The heap tests cover tiny pools, bins, own segments, direct blocks, limits,
 * reserves, arenas, owner lookup, stats, visits and threads. The last tests check the stat
 * descriptor tables and the stat bag on their own.
 */
#include "uikit/kernel/paged_heap.h"

#include "uikit/kernel/stat_bag.h"
#include "uikit/kernel/stat_desc.h"
#include "uikit/kernel/sys_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace Calyxa {
namespace {

// Alignment checks take this integer modulo the alignment.
uintptr_t PagedTestAddress(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A paged system allocator that reports what a test tells it, honours alignment, keeps room
// after each block for in-place growth, and checks every free against what it gave.
class PagedTestSysAlloc : public SysAllocPaged {
 public:
  // Runs after the fixture's TearDown, so a block the engine kept past shutdown fails the test
  // here.
  ~PagedTestSysAlloc() override { EXPECT_TRUE(blocks_.empty()) << blocks_.size() << " system blocks left"; }

  void GetInfo(SysAllocInfo* out) const override { *out = info; }
  void* Alloc(size_t size, size_t align) override { return Take(size, align, false); }
  bool Free(void* ptr, size_t size, size_t align) override { return Give(ptr, size, align, false); }
  // Succeeds only when the info allows it, the block is known and the new size fits the capacity
  // Take reserved. A 0x20000 block taken with in-place resizing on has capacity 0x80000, so
  // growing it to 0x50000 succeeds and growing it to 0x200000 does not.
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t) override {
    auto it = blocks_.find(ptr);
    if (!info.CanResizeInPlace || it == blocks_.end() || newSize > it->second.capacity) {
      return false;
    }
    EXPECT_EQ(it->second.size, oldSize);
    footprint = footprint - oldSize + newSize;
    it->second.size = newSize;
    ++resizes;
    return true;
  }
  // Takes size + 4096 + 64 bytes and hands out the address 64 bytes in, so the block is only known
  // to be 64-aligned. Example: a 0x18000 request takes 0x19040 bytes and reports 0x19000. The
  // record moves to the returned key with its size cut by 64, so a later FreeDirect must pass size
  // + 4096. Its base still points at the real allocation, so std::free gets the right pointer.
  void* AllocDirect(size_t size, size_t align, size_t* actualSize, size_t* actualAlign) override {
    if (!giveDirect) return nullptr;
    // Hands out more than asked at a weaker alignment, as a host's own direct source may.
    void* p = Take(size + 4096 + 64, 64, true);
    if (!p) return nullptr;
    auto* q = static_cast<unsigned char*>(p) + 64;
    blocks_[q] = blocks_[p];
    blocks_.erase(p);
    blocks_[q].size -= 64;
    *actualSize = size + 4096;
    *actualAlign = 64;
    (void)align;
    return q;
  }
  bool FreeDirect(void* ptr, size_t size, size_t align) override { return Give(ptr, size, align, true); }
  // Footprint and used space both report the same counter of outstanding bytes.
  size_t GetLowestAddress() const override { return 0; }
  size_t GetFootprint() const override { return footprint; }
  size_t GetUsedSpace() const override { return footprint; }

  size_t BlockCount() const { return blocks_.size(); }

  // Tests set these fields before Start.
  SysAllocInfo info;
  // Makes every Take fail, so both Alloc and AllocDirect return null.
  bool refuse = false;
  // When false, AllocDirect returns null without touching the block records.
  bool giveDirect = false;
  size_t footprint = 0;
  // Counts successful in-place resizes only.
  size_t resizes = 0;
  size_t directBlocks = 0;

 private:
  // The base is what std::free receives, which differs from the map key for direct blocks. The
  // capacity bounds in-place growth. The direct flag decides which free path may release the
  // block.
  struct Block {
    void* base;
    size_t size;
    size_t capacity;
    bool direct;
  };
  // Alignment is raised to at least 64. The byte count is rounded up to a multiple of it because
  // std::aligned_alloc requires that. With in-place resizing on, four times the size is reserved
  // so later growth has room. Example: size 0x4000 gives capacity 0x4000 normally, and 0x10000
  // with resizing on.
  void* Take(size_t size, size_t align, bool direct) {
    if (refuse) return nullptr;
    const size_t a = align < 64 ? 64 : align;
    const size_t capacity = info.CanResizeInPlace ? 4 * size : size;
    void* p = std::aligned_alloc(a, (capacity + a - 1) / a * a);
    if (!p) return nullptr;
    blocks_[p] = {p, size, capacity, direct};
    footprint += size;
    if (direct) ++directBlocks;
    return p;
  }
  // A free must name a recorded block with the same size and the same path, direct or plain, or
  // the test fails. An unknown pointer returns false without freeing anything.
  bool Give(void* ptr, size_t size, size_t, bool direct) {
    auto it = blocks_.find(ptr);
    EXPECT_NE(it, blocks_.end()) << "free of a block never given";
    if (it == blocks_.end()) return false;
    EXPECT_EQ(it->second.size, size);
    EXPECT_EQ(it->second.direct, direct);
    footprint -= size;
    if (direct) --directBlocks;
    std::free(it->second.base);
    blocks_.erase(it);
    return true;
  }
  // Keyed by the address handed to the engine.
  std::map<void*, Block> blocks_;
};

class PagedHeapTest : public ::testing::Test {
 protected:
  // An ASSERT in a helper returns only from the helper, so started_ is set after a successful Init
  // and tells TearDown whether a Shutdown is owed.
  void Start(const HeapDesc& desc = HeapDesc::StartupDefault()) {
    ASSERT_TRUE(PagedHeapEngine::Init(&sys, desc));
    started_ = true;
  }
  // Shutdown must report no leak, and afterwards the fake allocator must hold no block at all.
  void TearDown() override {
    if (started_) {
      EXPECT_TRUE(PagedHeapEngine::Shutdown());
    }
    EXPECT_EQ(sys.BlockCount(), 0u) << "the engine gives every page back at shutdown";
  }

  // The default threshold is the largest size_t, so the test itself asks for no own-segment
  // threshold.
  static HeapDesc Desc(unsigned flags, size_t granularity, size_t reserve, size_t threshold = ~size_t(0)) {
    HeapDesc d;
    d.Flags = flags;
    d.Granularity = granularity;
    d.Reserve = reserve;
    d.Threshold = threshold;
    return d;
  }

  // Starts from all ones, so a counter the bag lacks fails an equality check instead of reading as
  // zero.
  static uint64_t Stat(const StatBag& bag, unsigned id) {
    uint64_t v = ~uint64_t(0);
    bag.GetCounter(id, &v);
    return v;
  }

  PagedTestSysAlloc sys;
  bool started_ = false;
};

TEST_F(PagedHeapTest, TinyBlocksComeFromPoolsOfTheirGranuleCount) {
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("pools", Desc(MemoryHeap::Heap_FastTinyBlocks, 0x1000, 0));
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  void* a = heap->Alloc(100);
  ASSERT_NE(a, nullptr);
  // 100 bytes round up to 7 granules of 16 bytes, which is 112.
  EXPECT_EQ(heap->GetUsableSize(a), 112u) << "the pool of 7 granules";
  EXPECT_EQ(heap->GetFootprint(), 4096u) << "in one 4096-byte pool segment";
  // The rest of the segment's 36 blocks come without growing it.
  std::vector<void*> more;
  // 4096 / 112 is 36 blocks (4032 bytes), and sizes 97 to 112 all round to 112. So the 35 more
  // blocks here fill the first segment, and the next 112-byte block needs a second 4096-byte one.
  for (int i = 1; i < 4096 / 112; ++i) more.push_back(heap->Alloc(97 + i % 16));
  EXPECT_EQ(heap->GetFootprint(), 4096u);
  EXPECT_EQ(heap->GetUsedSpace(), 36 * 112u);
  more.push_back(heap->Alloc(112));
  EXPECT_EQ(heap->GetFootprint(), 8192u);
  // Aligned tiny requests take the pool of the next power of two granules, aligned to it.
  void* aligned = heap->Alloc(40, 64);
  // 40 bytes is 3 granules, raised to the next power of two, 4 granules, which is 64.
  EXPECT_EQ(heap->GetUsableSize(aligned), 64u);
  EXPECT_EQ(PagedTestAddress(aligned) % 64, 0u);
  void* wide = heap->Alloc(32, 128);
  EXPECT_EQ(PagedTestAddress(wide) % 128, 0u) << "an alignment above the size still holds";
  heap->Free(a);
  heap->Free(aligned);
  heap->Free(wide);
  for (void* p : more) heap->Free(p);
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  // Release must come before TearDown, since Shutdown is expected to find no leak.
  heap->Release();
}

TEST_F(PagedHeapTest, ConstructionRulesFollowTheSystemAllocator) {
  sys.info.Granularity = 0x10000;
  Start();
  LocalStatBag bag;
  // A threshold below 32 system granules is raised: 0x40000 becomes 0x200000, so a block of
  // 0x100000 still comes from the bins and one of 0x200000 gets a segment of its own.
  MemoryHeap* heap = GlobalHeap->CreateHeap("big", Desc(0, 0x10000, 0, 0x40000));
  ASSERT_NE(heap, nullptr);
  void* below = heap->Alloc(0x100000);
  heap->GetStats(&bag);
  EXPECT_EQ(Stat(bag, StatHeap_SysDirectSpace), 0u);
  void* above = heap->Alloc(0x200000);
  // The bag sums counters into slots made on first use, so it is cleared before a second GetStats.
  bag.Clear();
  heap->GetStats(&bag);
  EXPECT_EQ(Stat(bag, StatHeap_SysDirectSpace), 0x200000u);
  heap->Free(below);
  heap->Free(above);
  heap->Release();
}

TEST_F(PagedHeapTest, LimitIsRoundedToTheGrowthStepAndTellsItsHandler) {
  Start();
  struct Handler : HeapLimitHandler {
    bool OnExceedLimit(MemoryHeap*, size_t over) override {
      excess.push_back(over);
      EXPECT_EQ(NestingCount, 1);
      return false;
    }
    void OnSegmentFreed(MemoryHeap*, size_t size) override { freed += size; }
    std::vector<size_t> excess;
    size_t freed = 0;
  } handler;
  MemoryHeap* heap = GlobalHeap->CreateHeap("limited", Desc(MemoryHeap::Heap_FixedGranularity, 0x4000, 0));
  heap->SetLimit(100000);
  // 100000 rounds up to whole 0x4000 steps: 100000 / 0x4000 is about 6.1, so the limit becomes 7 *
  // 0x4000 = 0x1C000.
  EXPECT_EQ(heap->GetLimit(), 0x1C000u);
  heap->SetLimitHandler(&handler);
  std::vector<void*> blocks;
  // Two 0x3000 blocks cannot share a 0x4000 segment, so each block grows the footprint by 0x4000.
  // Seven segments reach the limit exactly, and the eighth exceeds it by 0x4000. That is the
  // single excess the handler records.
  for (int i = 0; i < 8; ++i) blocks.push_back(heap->Alloc(0x3000));  // a 0x4000 segment each
  ASSERT_NE(blocks.back(), nullptr) << "the limit is advisory";
  EXPECT_EQ(handler.excess, (std::vector<size_t>{0x4000}));
  // A lower limit than the footprint becomes the footprint.
  heap->SetLimit(1);
  EXPECT_EQ(heap->GetLimit(), 8 * 0x4000u);
  for (void* p : blocks) heap->Free(p);
  // Segments freed while the handler is set are reported to it.
  EXPECT_GT(handler.freed, 0u);
  heap->SetLimitHandler(nullptr);
  heap->Release();
}

TEST_F(PagedHeapTest, TheReserveStaysAndEmptySegmentsAreCached) {
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("reserved", Desc(MemoryHeap::Heap_FixedGranularity, 0x4000, 0x4000));
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->GetFootprint(), 0x4000u) << "the reserve is taken at once";
  void* p = heap->Alloc(100);
  heap->Free(p);
  EXPECT_EQ(heap->GetFootprint(), 0x4000u) << "freeing the last block keeps the reserve";

  void* keep = heap->Alloc(100);
  // The 100-byte request takes 112 bytes, so asking for 16 bytes more than what is left cannot fit
  // in the reserved segment.
  void* second = heap->Alloc(0x4000 - 112 + 16);  // does not fit beside it: a second segment
  EXPECT_EQ(heap->GetFootprint(), 0x8000u);
  heap->Free(second);
  EXPECT_EQ(heap->GetFootprint(), 0x8000u) << "an empty segment stays cached while the heap is in use";
  // Gives back the cached empty segment but not the reserve, so the footprint falls back to
  // 0x4000.
  heap->ReleaseCachedMemory();
  EXPECT_EQ(heap->GetFootprint(), 0x4000u);
  heap->Free(keep);
  heap->Release();
}

TEST_F(PagedHeapTest, HeapWithoutItsReserveIsNotCreated) {
  Start();
  // With every system request refused, the heap's reserve cannot be taken.
  sys.refuse = true;
  EXPECT_EQ(GlobalHeap->CreateHeap("starved", Desc(0, 0x4000, 0x4000)), nullptr);
  sys.refuse = false;
  // The failed creation leaves no child behind and the global heap's reference count unchanged.
  EXPECT_EQ(GlobalHeap->GetFirstChild(), nullptr);
  EXPECT_EQ(GlobalHeap->GetRefCount(), 1);
}

TEST_F(PagedHeapTest, AlignedBlocksKeepTheirAlignmentThroughReallocation) {
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("aligned", Desc(MemoryHeap::Heap_FastTinyBlocks, 0x4000, 0, 0x40000));
  // Sizes 20 and 700 fall below the 0x40000 threshold and 0x50000 lies above it, so each alignment
  // is tried on each kind of block. Tripling the size through Realloc must keep the alignment and
  // the first and last byte.
  for (size_t align : {size_t(32), size_t(256), size_t(4096), size_t(0x10000)}) {
    for (size_t size : {size_t(20), size_t(700), size_t(0x50000)}) {
      auto* p = static_cast<unsigned char*>(heap->Alloc(size, align));
      ASSERT_NE(p, nullptr) << size << " at " << align;
      EXPECT_EQ(PagedTestAddress(p) % align, 0u) << size << " at " << align;
      EXPECT_GE(heap->GetUsableSize(p), size);
      std::memset(p, 0xA5, size);
      p = static_cast<unsigned char*>(heap->Realloc(p, size * 3));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(PagedTestAddress(p) % align, 0u) << "moved " << size << " at " << align;
      EXPECT_EQ(p[0], 0xA5);
      EXPECT_EQ(p[size - 1], 0xA5);
      heap->Free(p);
    }
  }
  // 48 is not a power of two, so the request returns null and allocates nothing.
  EXPECT_EQ(heap->Alloc(64, 48), nullptr) << "an alignment must be a power of two";
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

TEST_F(PagedHeapTest, BinBlocksGrowAndShrinkInPlace) {
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("bins", Desc(0, 0x4000, 0x4000));
  auto* a = static_cast<char*>(heap->Alloc(200));
  void* b = heap->Alloc(300);
  // b was made right after a in the reserved segment, and freeing it leaves free space next to a
  // for a to grow into.
  heap->Free(b);  // a's right neighbour is free now
  std::strcpy(a, "stays put");
  EXPECT_EQ(heap->Realloc(a, 480), a);
  EXPECT_EQ(heap->GetUsableSize(a), 480u);
  EXPECT_EQ(heap->Realloc(a, 64), a);
  EXPECT_EQ(heap->GetUsableSize(a), 64u);
  // Used space counts the usable size of live blocks, so after the shrink only 64 bytes are
  // counted.
  EXPECT_EQ(heap->GetUsedSpace(), 64u);
  EXPECT_STREQ(a, "stays put");
  // The freed tail merged back: a block filling the rest of the segment still fits in it.
  void* rest = heap->Alloc(0x4000 - 64);
  EXPECT_EQ(heap->GetFootprint(), 0x4000u);
  heap->Free(rest);
  heap->Free(a);
  heap->Release();
}

TEST_F(PagedHeapTest, OwnSegmentsResizeInPlaceWhenTheSystemCan) {
  sys.info.CanResizeInPlace = true;
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("own", Desc(0, 0x4000, 0, 0x20000));
  auto* p = static_cast<char*>(heap->Alloc(0x20000));
  std::strcpy(p, "large");
  // The fake reserved 4 * 0x20000 = 0x80000 bytes for this block, so growing to 0x50000 is done by
  // the system in place and the address stays the same.
  EXPECT_EQ(heap->Realloc(p, 0x50000), p);
  EXPECT_EQ(heap->GetUsableSize(p), 0x50000u);
  EXPECT_EQ(heap->GetFootprint(), 0x50000u);
  EXPECT_EQ(heap->GetHeapOf(p + 0x4FFFF), heap) << "the grown pages are in the page map";
  EXPECT_EQ(sys.resizes, 1u);
  // Beyond what the system can give in place, the block moves.
  auto* q = static_cast<char*>(heap->Realloc(p, 0x200000));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_STREQ(q, "large");
  EXPECT_EQ(heap->GetFootprint(), 0x200000u);
  heap->Free(q);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

TEST_F(PagedHeapTest, DirectBlocksComeFromTheSystemsDirectSource) {
  // 0x18000 is above this direct threshold, so the block goes to AllocDirect.
  sys.info.DirectThreshold = 0x10000;
  sys.giveDirect = true;
  Start();
  MemoryHeap* heap = GlobalHeap->CreateHeap("direct", Desc(0, 0x4000, 0));
  // The fake returns an address only known to be 64-aligned, with 4096 bytes over. That leaves
  // room to place the block on a page boundary within what was given.
  auto* p = static_cast<unsigned char*>(heap->Alloc(0x18000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sys.directBlocks, 1u);
  EXPECT_EQ(PagedTestAddress(p) % 4096, 0u) << "placed on a page inside what the system gave";
  std::memset(p, 1, 0x18000);
  EXPECT_EQ(heap->GetHeapOf(p + 0x17FFF), heap);
  auto* q = static_cast<unsigned char*>(heap->Realloc(p, 0x30000));
  ASSERT_NE(q, nullptr);
  // The last byte of the old 0x18000 bytes must survive the move.
  EXPECT_EQ(q[0x17FFF], 1);
  heap->Free(q);
  EXPECT_EQ(sys.directBlocks, 0u);
  // Without a direct source the block still comes, as a segment of its own.
  sys.giveDirect = false;
  void* r = heap->Alloc(0x18000);
  EXPECT_NE(r, nullptr);
  heap->Free(r);
  heap->Release();
}

TEST_F(PagedHeapTest, ArenasServeTheirOwnHeaps) {
  Start();
  // A second fake allocator backs arena 3. It is destroyed when the test body ends, before
  // TearDown, and its destructor then checks that the arena gave everything back.
  PagedTestSysAlloc other;
  GlobalHeap->CreateArena(3, &other);
  HeapDesc desc = Desc(0, 0x4000, 0);
  desc.Arena = 3;
  MemoryHeap* heap = GlobalHeap->CreateHeap("arena 3", desc);
  ASSERT_NE(heap, nullptr);
  void* p = heap->Alloc(1000);
  // The 1000-byte block grows arena 3 by one 0x4000 segment on the arena's own allocator, not on
  // sys.
  EXPECT_EQ(other.footprint, 0x4000u);
  EXPECT_FALSE(GlobalHeap->ArenaIsEmpty(3));
  GlobalHeap->DestroyArena(3);  // refused while in use
  EXPECT_EQ(heap->Alloc(10, 16) != nullptr, true);
  heap->DestroyItself();
  EXPECT_TRUE(GlobalHeap->ArenaIsEmpty(3));
  GlobalHeap->DestroyArena(3);
  (void)p;
  desc.Arena = 5;
  // Arena 5 was never created, so a heap cannot be made in it.
  EXPECT_EQ(GlobalHeap->CreateHeap("no arena", desc), nullptr);
}

TEST_F(PagedHeapTest, OwnerIsFoundFromAnyAddressInsideABlock) {
  Start();
  MemoryHeap* a = GlobalHeap->CreateHeap("a", Desc(MemoryHeap::Heap_FastTinyBlocks, 0x4000, 0, 0x40000));
  MemoryHeap* b = a->CreateHeap("b", Desc(0, 0x4000, 0x4000));
  // The fixed seed makes the sequence of sizes, heaps and operations repeat on every run.
  std::mt19937 rng(7);
  struct Live {
    unsigned char* p;
    size_t size;
    unsigned char fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 600; ++step) {
    const unsigned op = rng() % 3;
    if (op < 2 || live.empty()) {
      // The sizes reach tiny pools, bins and, at 0x40000 and above, heap a's own segments. Heap b
      // has no threshold of its own.
      static const size_t kSizes[] = {8, 40, 128, 129, 600, 3000, 9000, 0x40000, 0x60000};
      const size_t size = kSizes[rng() % 9] + rng() % 7;
      MemoryHeap* h = rng() % 2 ? a : b;
      auto* p = static_cast<unsigned char*>(h->Alloc(size));
      ASSERT_NE(p, nullptr);
      const unsigned char fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, size);
      // The owner lookup uses the block's last byte, checking that the page map covers every page
      // the block spans.
      ASSERT_EQ(GlobalHeap->GetHeapOf(p + size - 1), h);
      live.push_back({p, size, fill});
    } else {
      const size_t i = rng() % live.size();
      Live l = live[i];
      ASSERT_EQ(l.p[0], l.fill);
      ASSERT_EQ(l.p[l.size - 1], l.fill);
      if (rng() % 2) {
        const size_t size = 1 + rng() % 20000;
        // Realloc and Free go through the global heap, which must route each block to whichever
        // heap owns it.
        auto* q = static_cast<unsigned char*>(GlobalHeap->Realloc(l.p, size));
        ASSERT_NE(q, nullptr);
        // Only the smaller of the old and new sizes is copied, so the last kept byte must still
        // hold the fill.
        const size_t kept = size < l.size ? size : l.size;
        ASSERT_EQ(q[kept - 1], l.fill);
        std::memset(q, l.fill, size);
        live[i] = {q, size, l.fill};
      } else {
        GlobalHeap->Free(l.p);
        live.erase(live.begin() + long(i));
      }
    }
  }
  for (const Live& l : live) GlobalHeap->Free(l.p);
  EXPECT_EQ(a->GetUsedSpace(), 0u);
  EXPECT_EQ(b->GetUsedSpace(), 0u);
  // b was created under a, so it is released first.
  b->Release();
  a->Release();
}

TEST_F(PagedHeapTest, StatsSummariseAHeapAndItsChildren) {
  Start();
  MemoryHeap* parent = GlobalHeap->CreateHeap("parent", Desc(0, 0x4000, 0x4000));
  LocalStatBag bag;
  parent->GetStats(&bag);
  // These stat ids must be present and the next two absent. The test checks presence only, not
  // meaning.
  for (unsigned id : {18u, 21u, 26u, 28u, 23u, 25u, 27u, 22u, 17u}) EXPECT_NE(bag.Get(id), nullptr) << id;
  EXPECT_EQ(bag.Get(19), nullptr);
  EXPECT_EQ(bag.Get(20), nullptr);
  EXPECT_EQ(Stat(bag, StatHeap_LocalFootprint), 0x4000u);
  EXPECT_EQ(Stat(bag, StatHeap_Segments), 1u);
  EXPECT_EQ(Stat(bag, StatHeap_Granularity), 0x4000u);
  EXPECT_EQ(Stat(bag, StatHeap_Reserve), 0x4000u);
  EXPECT_GT(Stat(bag, StatHeap_Bookkeeping), 0u);

  MemoryHeap* counted = parent->CreateHeap("counted", Desc(0, 0x4000, 0x8000));
  HeapDesc apartDesc = Desc(MemoryHeap::Heap_UserDebug, 0x4000, 0x4000);
  MemoryHeap* apart = parent->CreateHeap("apart", apartDesc);
  bag.Clear();
  parent->GetStats(&bag);
  // The Heap_UserDebug child "apart" is left out of the counts, so only "counted" adds to them.
  // The total is parent 0x4000 plus counted 0x8000, which is 0xC000.
  EXPECT_EQ(Stat(bag, StatHeap_ChildHeaps), 1u) << "a separately reported child is left out";
  EXPECT_EQ(Stat(bag, StatHeap_ChildFootprint), 0x8000u);
  EXPECT_EQ(Stat(bag, StatHeap_TotalFootprint), 0xC000u);

  RootStats root;
  GlobalHeap->GetRootStats(&root);
  // The separate footprint equals apart's 0x4000 reserve.
  EXPECT_EQ(root.SeparateFootprint, 0x4000u);
  EXPECT_GT(root.PageMapFootprint, 0u);
  EXPECT_GE(root.PageMapFootprint, root.PageMapUsedSpace);
  EXPECT_GT(root.BookkeepingUsedSpace, 0u);
  // The root's system footprint must equal the fake allocator's own count.
  EXPECT_EQ(root.SysMemFootprint, sys.footprint);
  apart->Release();
  counted->Release();
  parent->Release();
}

TEST_F(PagedHeapTest, AllocDirectGoesStraightToTheSystem) {
  sys.info.Granularity = 0x10000;
  Start();
  const size_t before = sys.footprint;
  void* p = GlobalHeap->AllocDirect(100);
  ASSERT_NE(p, nullptr);
  // The 100-byte request becomes one whole 0x10000 system granule.
  EXPECT_EQ(sys.footprint - before, 0x10000u) << "rounded to the growth step, past the granulating layer";
  // A direct block is not entered in the page map, so no heap owns it.
  EXPECT_EQ(GlobalHeap->GetHeapOf(p), nullptr);
  GlobalHeap->FreeDirect(p, 100);
  EXPECT_EQ(sys.footprint, before);
}

TEST_F(PagedHeapTest, VisitsShowEverySegmentAndFreeRange) {
  Start();
  struct Ranges : HeapMemoryVisitor, HeapSegmentVisitor {
    void Visit(const void*, uintptr_t, size_t size, unsigned code) override { bytes[code] += size, ++count[code]; }
    void Visit(unsigned code, MemoryHeap*, uintptr_t address, size_t size) override {
      EXPECT_EQ(address % 4096, 0u) << code;
      bytes[code] += size, ++count[code];
    }
    std::map<unsigned, size_t> bytes, count;
  };
  MemoryHeap* heap = GlobalHeap->CreateHeap("walked", Desc(MemoryHeap::Heap_FastTinyBlocks, 0x4000, 0, 0x40000));
  // 4096 / 48 is 85 blocks (4080 bytes), leaving a 16-byte tail. With one block in use, 84 blocks
  // are free.
  void* tiny = heap->Alloc(48);                 // a pool of 3 granules: 85 blocks and a 16-byte tail
  void* general = heap->Alloc(1000);            // a 0x4000 bin segment
  void* large = heap->Alloc(0x40000);           // a segment of its own
  Ranges memory;
  heap->VisitMemory(&memory, 0x10 | 0x20);
  EXPECT_EQ(memory.bytes[9], 4096u);
  EXPECT_EQ(memory.bytes[7], 0x4000u);
  EXPECT_EQ(memory.bytes[6], 0x40000u);
  // Counts are keyed by the visit code the engine passes. The expected totals follow from the
  // arithmetic in the comments above.
  EXPECT_EQ(memory.count[10], 1u + 84u) << "the tail and every free pool block";
  EXPECT_EQ(memory.bytes[10], 16u + 84u * 48u);
  // The 1000-byte block takes 1008 bytes of its 0x4000 segment, and the rest is one free range.
  EXPECT_EQ(memory.bytes[8], 0x4000u - 1008u);

  Ranges segments;
  heap->VisitHeapSegments(&segments);
  EXPECT_EQ(segments.count[5], 3u);
  EXPECT_EQ(segments.bytes[5], 4096u + 0x4000u + 0x40000u);
  // The free range runs from offset 1008 to 0x4000. The whole pages after the first inside it
  // start at 0x1000, 0x2000 and 0x3000, which makes 0x3000 bytes.
  EXPECT_EQ(segments.bytes[133], 0x3000u) << "the three whole pages after the first inside the free block";

  Ranges root;
  GlobalHeap->VisitRootSegments(&root);
  RootStats stats;
  GlobalHeap->GetRootStats(&stats);
  // The bytes visited under this one code must add up to the root's bookkeeping footprint.
  EXPECT_EQ(root.bytes[3], stats.BookkeepingFootprint);
  EXPECT_GT(root.bytes[2], 0u);
  heap->Free(tiny);
  heap->Free(general);
  heap->Free(large);
  heap->Release();
}

TEST_F(PagedHeapTest, ThreadsShareTheHeapsAndFreeEachOthersBlocks) {
  Start();
  std::mutex systemLock;  // the test's system allocator is not thread-safe by itself
  struct LockedSys : SysAllocPaged {
    LockedSys(PagedTestSysAlloc* inner, std::mutex* m) : inner_(inner), m_(m) {}
    void GetInfo(SysAllocInfo* i) const override { inner_->GetInfo(i); }
    // Only Alloc and Free take the lock. Resizing in place is always refused, and the footprint
    // queries report 0.
    void* Alloc(size_t s, size_t a) override { std::lock_guard<std::mutex> g(*m_); return inner_->Alloc(s, a); }
    bool Free(void* p, size_t s, size_t a) override { std::lock_guard<std::mutex> g(*m_); return inner_->Free(p, s, a); }
    bool ResizeInPlace(void*, size_t, size_t, size_t) override { return false; }
    size_t GetLowestAddress() const override { return 0; }
    size_t GetFootprint() const override { return 0; }
    size_t GetUsedSpace() const override { return 0; }
    PagedTestSysAlloc* inner_;
    std::mutex* m_;
  };
  PagedTestSysAlloc other;
  LockedSys locked(&other, &systemLock);
  GlobalHeap->CreateArena(1, &locked);
  HeapDesc inArena = Desc(MemoryHeap::Heap_FastTinyBlocks, 0x4000, 0, 0x40000);
  inArena.Arena = 1;
  MemoryHeap* heaps[2] = {GlobalHeap->CreateHeap("shared", Desc(MemoryHeap::Heap_FastTinyBlocks, 0x4000, 0x4000)),
                          GlobalHeap->CreateHeap("other arena", inArena)};
  // Each thread frees the blocks the thread before it made, in whichever heap they live.
  constexpr int kThreads = 4;
  std::vector<void*> handed[kThreads];
  std::mutex handLock;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng{unsigned(t)};
      std::vector<void*> mine;
      for (int i = 0; i < 300; ++i) {
        // Sizes run from 16 bytes to 16 << 12 = 64 KiB, reaching tiny pools, bins and own
        // segments.
        const size_t size = size_t(16) << (rng() % 13);
        auto* p = static_cast<unsigned char*>(heaps[rng() % 2]->Alloc(size));
        ASSERT_NE(p, nullptr);
        p[0] = p[size - 1] = 0x3C;
        // One block in four is doubled through the global heap, which may move it to a new
        // address.
        if (rng() % 4 == 0) p = static_cast<unsigned char*>(GlobalHeap->Realloc(p, size * 2));
        ASSERT_GE(GlobalHeap->GetUsableSize(p), size);
        mine.push_back(p);
      }
      std::vector<void*> theirs;
      {
        std::lock_guard<std::mutex> g(handLock);
        // Each thread publishes its 300 blocks into its own slot. Since every list is non-empty,
        // an empty slot means its thread has not finished.
        handed[t] = mine;
      }
      // The thread spins, taking the lock each time, until thread t + 1 has published, then takes
      // that list. Each list is taken by exactly one other thread, so every block is freed once.
      for (;;) {
        std::lock_guard<std::mutex> g(handLock);
        if (!handed[(t + 1) % kThreads].empty()) {
          theirs.swap(handed[(t + 1) % kThreads]);
          break;
        }
      }
      for (void* p : theirs) GlobalHeap->Free(p);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(heaps[0]->GetUsedSpace() + heaps[1]->GetUsedSpace(), 0u);
  heaps[0]->Release();
  heaps[1]->Release();
  // The arena must be empty before DestroyArena, and before the local allocator's destructor
  // checks for leftover blocks.
  EXPECT_TRUE(GlobalHeap->ArenaIsEmpty(1));
  GlobalHeap->DestroyArena(1);
}

TEST(StatDescs, ValueInterfacesNameTheirValues) {
  const StatInterface* memory = GetStatInterface(2);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetType(), 1u);
  // A record holds three uint64_t values, which is 24 bytes.
  EXPECT_EQ(memory->GetRecordSize(), 24u);
  const uint64_t a[3] = {10, 4, 1}, b[3] = {5, 9, 2};
  uint64_t sum[3] = {}, low[3] = {100, 100, 100};
  memory->Add(sum, a);
  memory->Add(sum, b);
  memory->SetMin(low, a);
  memory->SetMin(low, b);
  // Add sums each value: 10 + 5, 4 + 9 and 1 + 2. SetMin keeps the lower of each pair, giving 5, 4
  // and 1.
  EXPECT_EQ(std::vector<uint64_t>(sum, sum + 3), (std::vector<uint64_t>{15, 13, 3}));
  EXPECT_EQ(std::vector<uint64_t>(low, low + 3), (std::vector<uint64_t>{5, 4, 1}));
  const char* names[] = {"Allocated", "Used", "AllocCount"};
  for (unsigned i = 0; i < 3; ++i) {
    StatValue v;
    ASSERT_TRUE(memory->GetValue(i, a, &v));
    EXPECT_STREQ(v.name, names[i]);
    EXPECT_EQ(v.value, a[i]);
  }
  StatValue v;
  // Index 3 is past the record's three values, so GetValue returns false.
  EXPECT_FALSE(memory->GetValue(3, a, &v));
  const StatInterface* timer = GetStatInterface(267);
  ASSERT_TRUE(timer && timer->GetValue(0, a, &v));
  EXPECT_STREQ(v.name, "Ticks");
  EXPECT_EQ(v.type, 2u);
  EXPECT_EQ(GetStatInterface(StatHeap_Segments)->GetType(), 3u);
  // Ids with no values, and ids past the table, give no interface.
  EXPECT_EQ(GetStatInterface(16), nullptr) << "a group has no values";
  EXPECT_EQ(GetStatInterface(600), nullptr);
}

TEST(StatDescs, TreeHangsEachDescriptorUnderItsGroup) {
  const StatDesc* vm = GetStatDesc(328);
  ASSERT_NE(vm, nullptr);
  EXPECT_STREQ(vm->name, "VM");
  EXPECT_EQ(vm->flags, 0x05);
  std::vector<unsigned> children;
  // Children are linked from firstChild through next, in this order.
  for (const StatDesc* c = vm->firstChild; c; c = c->next) children.push_back(c->id);
  EXPECT_EQ(children, (std::vector<unsigned>{329, 330, 331, 332, 333, 335, 336, 337, 338, 339, 341, 348, 349}));
  const StatDesc* summary = GetStatDesc(16);
  unsigned count = 0;
  for (const StatDesc* c = summary->firstChild; c; c = c->next) {
    // The children of 16 are the consecutive ids 17 to 28.
    EXPECT_EQ(c->id, 17 + count);
    ++count;
  }
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(GetStatDesc(351)->flags, 0x03);
  EXPECT_STREQ(GetStatDesc(582)->name, "AS Instructions");
}

TEST(StatBag, SlotsAreMadeOnFirstUseAndSummed) {
  LocalStatBag bag;
  EXPECT_TRUE(bag.AddCounter(StatHeap_Segments, 3));
  // The first add makes the slot and the second adds to it, so 3 + 4 gives 7.
  EXPECT_TRUE(bag.AddCounter(StatHeap_Segments, 4));
  uint64_t v = 0;
  EXPECT_TRUE(bag.GetCounter(StatHeap_Segments, &v));
  EXPECT_EQ(v, 7u);
  // A group id and an id outside the table both make AddCounter return false.
  EXPECT_FALSE(bag.AddCounter(16, 1)) << "a group holds no value";
  EXPECT_FALSE(bag.AddCounter(5000, 1));
}

}  // namespace
}  // namespace Calyxa
