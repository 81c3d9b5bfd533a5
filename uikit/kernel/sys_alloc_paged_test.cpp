#include "uikit/kernel/page_bitmap_allocator.h"
#include "uikit/kernel/sys_alloc_static.h"
#include "uikit/kernel/sys_alloc_winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace Calyxa {
namespace {

uintptr_t PagedTestAddr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Host memory for the static allocator, 64 KiB aligned so region edges are known exactly.
struct PagedTestBlock {
  explicit PagedTestBlock(size_t size) : base(static_cast<unsigned char*>(std::aligned_alloc(0x10000, size))) {}
  ~PagedTestBlock() { std::free(base); }
  unsigned char* base;
};

TEST(SysAllocStatic, AlignedRequestFitsAChunkThatStartsAligned) {
  PagedTestBlock block(0x20000);
  SysAllocStatic alloc(block.base, 0x20000);
  // Each time the free chunk starts on the alignment itself; it must be taken as it is.
  EXPECT_EQ(alloc.Alloc(0x4000, 0x10000), block.base);
  EXPECT_EQ(alloc.Alloc(0x1000, 0x4000), block.base + 0x10000);
}

TEST(SysAllocStatic, RegionsAreCutToWholeGranules) {
  PagedTestBlock block(0x20000);
  SysAllocStatic alloc(block.base + 0x1234, 0x8000, nullptr, 0, block.base + 0x10000, 0x4000);
  EXPECT_EQ(alloc.GetRegionCount(), 2);
  EXPECT_EQ(alloc.GetManagedSize(), 0x7000u + 0x4000u);  // 0x2000..0x9000 and the whole second
  EXPECT_EQ(alloc.GetLowestAddress(), PagedTestAddr(block.base) + 0x2000);
  EXPECT_EQ(alloc.GetUsedSpace(), 0u);
  SysAllocInfo info;
  alloc.GetInfo(&info);
  EXPECT_EQ(info.MinAlign, 4096u);
  EXPECT_TRUE(info.CanResizeInPlace);
  EXPECT_EQ(info.Granularity, 0u);

  void* p = alloc.Alloc(100, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(alloc.GetUsedSpace(), 4096u);
  int dummy;
  EXPECT_FALSE(alloc.Free(&dummy, 4096, 4096));
  EXPECT_TRUE(alloc.Free(p, 100, 1));
  EXPECT_EQ(alloc.GetUsedSpace(), 0u);
  // The free space of each region merges back into one chunk; the regions never merge.
  std::vector<std::pair<uintptr_t, size_t>> chunks;
  alloc.VisitMemory([&](void* a, size_t n) { chunks.push_back({PagedTestAddr(a), n}); });
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], (std::pair<uintptr_t, size_t>{PagedTestAddr(block.base) + 0x2000, 0x7000}));
  EXPECT_EQ(chunks[1], (std::pair<uintptr_t, size_t>{PagedTestAddr(block.base) + 0x10000, 0x4000}));
}

TEST(SysAllocStatic, AlignedBlocksAndResizeInPlace) {
  PagedTestBlock block(0x40000);
  SysAllocStatic alloc(block.base + 0x1000, 0x30000);
  void* a = alloc.Alloc(0x3000, 0x10000);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PagedTestAddr(a) % 0x10000, 0u);
  EXPECT_EQ(alloc.GetUsedSpace(), 0x10000u);  // the size is rounded up to the alignment
  void* b = alloc.Alloc(0x2000, 4096);
  ASSERT_NE(b, nullptr);
  // b came from the smaller free chunk, before a's aligned start (15 granules against 17):
  // it grows into the rest of that chunk, then shrinks back.
  EXPECT_EQ(PagedTestAddr(b), PagedTestAddr(block.base) + 0x1000);
  const size_t usedBefore = alloc.GetUsedSpace();
  EXPECT_TRUE(alloc.ResizeInPlace(b, 0x2000, 0x5000, 4096));
  EXPECT_EQ(alloc.GetUsedSpace(), usedBefore + 0x3000);
  EXPECT_FALSE(alloc.ResizeInPlace(b, 0x5000, 0x20000, 4096));  // a is in the way
  EXPECT_TRUE(alloc.ResizeInPlace(b, 0x5000, 0x1000, 4096));
  EXPECT_TRUE(alloc.Free(a, 0x3000, 0x10000));
  EXPECT_TRUE(alloc.Free(b, 0x1000, 4096));
  EXPECT_EQ(alloc.GetUsedSpace(), 0u);
  EXPECT_EQ(alloc.Alloc(0x40000, 4096), nullptr);  // larger than the region
}

// Random allocations and frees against a model of which granules are taken.
TEST(SysAllocStatic, RandomOperationsMatchAGranuleModel) {
  constexpr size_t kGranules = 96;
  PagedTestBlock block(kGranules * 4096 + 0x10000);
  SysAllocStatic alloc(block.base, kGranules * 4096);
  const uintptr_t base = PagedTestAddr(block.base);
  std::vector<bool> taken(kGranules, false);
  struct Live {
    size_t size, align;
  };
  std::map<uintptr_t, Live> live;
  std::mt19937 rng(7);
  for (int step = 0; step < 3000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const size_t size = (rng() % 6 + 1) * 4096 - rng() % 4000;
      const size_t align = size_t(4096) << (rng() % 3);
      void* p = alloc.Alloc(size, align);
      if (!p) continue;
      const uintptr_t a = PagedTestAddr(p);
      ASSERT_EQ(a % align, 0u);
      const size_t rounded = (size + align - 1) / align * align;
      ASSERT_GE(a, base);
      ASSERT_LE(a + rounded, base + kGranules * 4096);
      for (size_t g = (a - base) / 4096; g < (a - base + rounded) / 4096; ++g) {
        ASSERT_FALSE(taken[g]) << "overlap at granule " << g;
        taken[g] = true;
      }
      live[a] = {size, align};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      const size_t rounded = (it->second.size + it->second.align - 1) / it->second.align * it->second.align;
      for (size_t g = (it->first - base) / 4096; g < (it->first - base + rounded) / 4096; ++g) taken[g] = false;
      ASSERT_TRUE(alloc.Free(reinterpret_cast<void*>(it->first), it->second.size, it->second.align));
      live.erase(it);
    }
    size_t used = 0;
    for (bool t : taken) used += t ? 4096 : 0;
    ASSERT_EQ(alloc.GetUsedSpace(), used);
  }
  for (const auto& [a, l] : live) alloc.Free(reinterpret_cast<void*>(a), l.size, l.align);
  size_t chunks = 0;
  alloc.VisitMemory([&](void*, size_t n) {
    ++chunks;
    EXPECT_EQ(n, kGranules * 4096);
  });
  EXPECT_EQ(chunks, 1u);
}

// Pages from ordinary memory, with counts and a switch to refuse reservations.
class PagedTestProvider : public VirtualPageProvider {
 public:
  size_t GetPageSize() override { return 4096; }
  void* Reserve(size_t size) override {
    if (size > maxReserve) return nullptr;
    void* p = std::aligned_alloc(4096, size);
    if (p) reserved[p] = size;
    return p;
  }
  void Release(void* address, size_t) override {
    reserved.erase(address);
    std::free(address);
  }
  bool Commit(void*, size_t size) override {
    committed += size;
    return true;
  }
  void Decommit(void*, size_t size) override { committed -= size; }

  size_t maxReserve = SIZE_MAX;
  size_t committed = 0;
  std::map<void*, size_t> reserved;
};

TEST(PageBitmapAllocator, BitmapSitsAtTheSegmentEndWithASentinel) {
  PagedTestProvider provider;
  PageBitmapAllocator pages(&provider, 0x10000, 0x8000000);
  EXPECT_EQ(pages.BitmapBytes(0x8000000), 4096u);  // 32768 pages, one bit each
  provider.maxReserve = 0x100000;  // the big segment is refused: halving finds 1 MiB
  void* p = pages.Alloc(4096, 4096);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(pages.GetSegmentCount(), 1);
  EXPECT_EQ(pages.GetSegmentSize(0), 0x100000u);
  const auto* map = reinterpret_cast<const uint8_t*>(pages.GetLowestAddress() + 0x100000 - 4096);
  const size_t usable = (0x100000 - 4096) / 4096;  // 255 pages
  EXPECT_EQ((map[usable / 8] >> (usable % 8)) & 1, 1);  // the sentinel
  EXPECT_EQ(map[0] & 1, 1);  // the page handed out
  EXPECT_EQ(pages.GetCommitted(), 4096u);
  EXPECT_EQ(provider.committed, 4096u + 4096u);  // the block and the bitmap
  // Freeing the last block gives the whole reservation back.
  EXPECT_TRUE(pages.Free(p, 4096, 4096));
  EXPECT_EQ(pages.GetSegmentCount(), 0);
  EXPECT_TRUE(provider.reserved.empty());
  EXPECT_EQ(provider.committed, 0u);
}

TEST(PageBitmapAllocator, LargeRequestsGetALargerSegment) {
  PagedTestProvider provider;
  PageBitmapAllocator pages(&provider, 0x10000, 0x40000);
  void* p = pages.Alloc(0x40000, 4096);  // the segment size minus its bitmap cannot hold it
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pages.GetSegmentSize(0), 0x50000u);  // the next multiple of the granularity that can
  void* q = pages.Alloc(0x3000, 0x10000);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(PagedTestAddr(q) % 0x10000, 0u);
  EXPECT_TRUE(pages.Free(p, 0x40000, 4096));
  EXPECT_EQ(pages.GetSegmentCount(), 1);
  provider.maxReserve = 0;
  EXPECT_EQ(pages.Alloc(0x1000000, 4096), nullptr);  // nothing can be reserved
}

TEST(SysAllocWinAPI, SystemPagesCommitAndGoBack) {
  SysAllocWinAPI alloc;
  SysAllocInfo info;
  alloc.GetInfo(&info);
  EXPECT_EQ(info.Granularity, 0x10000u);
  EXPECT_EQ(info.MinAlign, alloc.GetPages().GetPageSize());
  auto* p = static_cast<unsigned char*>(alloc.Alloc(3 * 4096, 4096));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 3 * 4096);
  EXPECT_EQ(alloc.GetFootprint(), 3 * 4096u);
  EXPECT_TRUE(alloc.ResizeInPlace(p, 3 * 4096, 4096, 4096));
  EXPECT_EQ(alloc.GetUsedSpace(), 4096u);
  EXPECT_TRUE(alloc.Free(p, 4096, 4096));
  EXPECT_EQ(alloc.GetFootprint(), 0u);
  EXPECT_EQ(alloc.GetLowestAddress(), 0u);
}

}  // namespace
}  // namespace Calyxa
