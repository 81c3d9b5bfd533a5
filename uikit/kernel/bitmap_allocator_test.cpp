// The one-bit block allocator and the bitmap page heap: the rows their description gives, and
// random sequences checked step by step against an independent Python model.

#include "uikit/kernel/bitmap_allocator.h"
#include "uikit/kernel/bitmap_page_heap.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/page_map.h"
#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace Calyxa {
namespace {

// A page laid out in memory of its own: a header and bitmap, then `dataBytes` of data.
class TestPage {
 public:
  // Grows the page 32 bytes at a time until the data area after the header holds dataBytes; on a
  // 64-bit build 1024 data bytes at shift 4 stop at 1120, a 96-byte header with a 12-byte bitmap
  // for 70 granules.
  TestPage(size_t dataBytes, unsigned shift) {
    size_t size = dataBytes;
    while (size - HeapPage::HeaderSize(size, shift) < dataBytes) size += 32;
    // aligned_alloc wants a size that is a multiple of its alignment, hence the rounding to 4096.
    memory_ = std::aligned_alloc(4096, (size + 4095) / 4096 * 4096);
    page_ = HeapPage::Init(memory_, size, shift);
    // Init rounds the data area down to whole granules of whatever space is left; pinning DataSize
    // makes the page hold exactly dataBytes, so each test knows its granule count.
    page_->DataSize = dataBytes;
  }
  ~TestPage() { std::free(memory_); }
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;
  HeapPage* operator->() const { return page_; }
  HeapPage* Get() const { return page_; }

 private:
  void* memory_;
  HeapPage* page_;
};

// Pages on 4 KiB boundaries, as the page map wants them; counts what is out.
class AlignedPages : public SysAllocPaged {
 public:
  void GetInfo(SysAllocInfo* info) const override { info->Granularity = 4096; }
  void* Alloc(size_t size, size_t align) override {
    // Rounded to whole 4096-byte units for aligned_alloc, while the count adds the size asked for,
    // so footprint and used space both report requested bytes.
    void* p = std::aligned_alloc(std::max<size_t>(align, 4096), (size + 4095) / 4096 * 4096);
    if (p) {
      ++blocks;
      bytes += size;
    }
    return p;
  }
  bool Free(void* ptr, size_t size, size_t) override {
    std::free(ptr);
    --blocks;
    bytes -= size;
    return true;
  }
  bool ResizeInPlace(void*, size_t, size_t, size_t) override { return false; }
  size_t GetLowestAddress() const override { return 0; }
  size_t GetFootprint() const override { return bytes; }
  size_t GetUsedSpace() const override { return bytes; }
  int blocks = 0;
  size_t bytes = 0;
};

// Index of a block's first granule within its page's data area, the form the trace lines use.
size_t Granule(const HeapPage* page, const void* block, unsigned shift) {
  return size_t(static_cast<const unsigned char*>(block) - page->Data) >> shift;
}

TEST(BitmapAllocatorTest, RemainderUnder32BytesStaysWithTheBlockAndIsFreedWithIt) {
  // A free block of 64 granules of 16 bytes, asked for 63: the 16 bytes left stay with it.
  TestPage page(64 * 16, 4);
  // Configuration 4 is granule shift 4, so granules are 16 bytes.
  BitmapAllocator blocks(4);
  blocks.InitPage(page.Get());
  HeapPage* owner = nullptr;
  void* block = blocks.Alloc(63 * 16, &owner);
  ASSERT_EQ(block, page->Data);
  EXPECT_EQ(owner, page.Get());
  EXPECT_TRUE(BitmapAllocator::TestBit(owner, 0));
  // Only the first and last granule bits mark a live block: interior granule 62 stays clear, and
  // 63, the kept remainder, ends it.
  EXPECT_FALSE(BitmapAllocator::TestBit(owner, 62));
  EXPECT_TRUE(BitmapAllocator::TestBit(owner, 63));
  // The 16-byte remainder was not filed as a free block.
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 0u);
  // Freed with the size it was asked for, the remainder comes back too: the page is whole.
  EXPECT_TRUE(blocks.Free(owner, block, 63 * 16));
  // Free scanned past granule 62 to the set bit at 63, so the freed block is all 64 granules.
  EXPECT_EQ(FreeBlockTree::SizeOf(page->Data), 64u);
  EXPECT_FALSE(BitmapAllocator::TestBit(owner, 63));
  EXPECT_TRUE(blocks.RemovePage(owner));
  // A second free of the same block is refused, not filed twice.
  EXPECT_FALSE(blocks.Free(owner, block, 63 * 16));
}

TEST(BitmapAllocatorTest, MiddleOfThreeFreedLastMergesIntoTheWholePage) {
  TestPage page(12 * 16, 4);
  BitmapAllocator blocks(4);
  blocks.InitPage(page.Get());
  HeapPage* owner = nullptr;
  // Each 64-byte request is 4 granules: a takes 0..3 and b 4..7, each splitting off the rest, and
  // c takes 8..11 with nothing left over.
  void* a = blocks.Alloc(64, &owner);
  void* b = blocks.Alloc(64, &owner);
  void* c = blocks.Alloc(64, &owner);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 0u);
  blocks.Free(owner, a, 64);
  blocks.Free(owner, c, 64);
  // b still lies between the two freed blocks, so they stay separate.
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 2u);
  blocks.Free(owner, b, 64);
  // b's clear neighbour bits on both sides merge all three into one block.
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 1u);
  EXPECT_EQ(FreeBlockTree::SizeOf(page->Data), 12u);
  // SizeBefore reads the merged block's size back from its end.
  EXPECT_EQ(FreeBlockTree::SizeBefore(page->Data + 12 * 16), 12u);
  for (size_t g = 0; g < 12; ++g) EXPECT_FALSE(BitmapAllocator::TestBit(owner, g)) << g;
}

TEST(BitmapAllocatorTest, LongBlocksCarryTag65AndTheirSizeAtBothEnds) {
  struct Row {
    size_t granules;
    uint32_t tag;
  };
  // The rows expect a 64-granule block to be tagged 64 and every longer one 65.
  for (const Row& row : {Row{64, 64}, Row{65, 65}, Row{100, 65}, Row{4096, 65}}) {
    TestPage page(row.granules * 16, 4);
    BitmapAllocator blocks(4);
    blocks.InitPage(page.Get());
    const unsigned char* end = page->Data + row.granules * 16;
    EXPECT_EQ(FreeBlockTree::TagOf(page->Data), row.tag) << row.granules;
    EXPECT_EQ(FreeBlockTree::EndTagBefore(end), row.tag) << row.granules;
    EXPECT_EQ(FreeBlockTree::SizeOf(page->Data), row.granules);
    EXPECT_EQ(FreeBlockTree::SizeBefore(end), row.granules);
    // For tag 65 the row reads the granule count as 8 bytes starting 16 bytes before the block's
    // end.
    if (row.tag == 65) {
      uint64_t atEnd = 0;
      std::memcpy(&atEnd, end - 16, 8);
      EXPECT_EQ(atEnd, row.granules);
    }
  }
}

TEST(BitmapAllocatorTest, BestFitAcrossListsAndTrie) {
  // Free blocks of 3, 70, 90, 130 and 300 granules between live ones; each request takes the
  // smallest that holds it.
  const size_t sizes[] = {3, 70, 90, 130, 300};
  size_t total = 0;
  // Each gap is followed by a 2-granule fence of 32 bytes, so the page holds exactly 603 granules
  // and the last fence ends it.
  for (size_t s : sizes) total += s + 2;
  TestPage page(total * 16, 4);
  BitmapAllocator blocks(4);
  blocks.InitPage(page.Get());
  HeapPage* owner = nullptr;
  std::vector<void*> gaps, fences;
  for (size_t s : sizes) {
    gaps.push_back(blocks.Alloc(s * 16, &owner));
    fences.push_back(blocks.Alloc(32, &owner));
  }
  // The live fences keep every freed gap apart from the others, so five free blocks remain.
  for (size_t i = 0; i < gaps.size(); ++i) blocks.Free(owner, gaps[i], sizes[i] * 16);
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 5u);
  struct Ask {
    size_t granules;
    size_t expectGap;
  };
  // 69 takes the 70 gap; 2 then takes the 3 gap, since 70 is gone; 91 passes over 90 for 130; 200
  // takes 300. The one-granule leftovers of 3 and 70 stay with their blocks.
  for (const Ask& ask : {Ask{69, 1}, Ask{2, 0}, Ask{91, 3}, Ask{200, 4}}) {
    void* b = blocks.Alloc(ask.granules * 16, &owner);
    EXPECT_EQ(b, gaps[ask.expectGap]) << ask.granules;
  }
  // Free now are 90, the 39 left of 130 and the 100 left of 300, none of which holds 400.
  EXPECT_EQ(blocks.Alloc(400 * 16, &owner), nullptr);
}

// Writes the allocator's state after a step: each page's bitmap and, read from both ends of
// each free block, its tags and sizes.
void WriteState(std::ostream& out, const std::vector<HeapPage*>& pages, const FreeBlockTree& bins,
                const std::map<const HeapPage*, int>& ids, unsigned shift) {
  out << "S\n";
  for (const HeapPage* p : pages) {
    out << "P " << ids.at(p) << ' ';
    // Bitmap bytes are written in memory order, over the 32-bit words that hold the data area's
    // granules.
    const auto* bytes = reinterpret_cast<const unsigned char*>(p->Bitmap());
    const size_t n = ((p->DataSize >> shift) + 31) / 32 * 4;
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) out << kHex[bytes[i] >> 4] << kHex[bytes[i] & 15];
    out << '\n';
  }
  std::vector<std::pair<uintptr_t, size_t>> free;
  // VisitFree gives the blocks in the bins' own order; the sort below fixes their order in the
  // trace by address.
  bins.VisitFree([](void* c, void* block, size_t granules) {
    static_cast<std::vector<std::pair<uintptr_t, size_t>>*>(c)->push_back({reinterpret_cast<uintptr_t>(block), granules});
  }, &free);
  std::sort(free.begin(), free.end());
  for (const auto& [address, granules] : free) {
    const HeapPage* page = static_cast<const HeapPage*>(FreeBlockTree::PageOf(reinterpret_cast<void*>(address)));
    const auto* start = reinterpret_cast<const unsigned char*>(address);
    const unsigned char* end = start + (granules << shift);
    const uint32_t tag = FreeBlockTree::TagOf(start), endTag = FreeBlockTree::EndTagBefore(end);
    uint64_t startSize = 0, endSize = 0;
    // Tag 65 blocks are read for a size 32 bytes after the start and 16 bytes before the end; any
    // other tag writes 0 for both.
    if (tag == 65) std::memcpy(&startSize, start + 32, 8);
    if (endTag == 65) std::memcpy(&endSize, end - 16, 8);
    // A block on a page without an id writes -1 as its page.
    out << "L " << (ids.count(page) ? ids.at(page) : -1) << ' ' << Granule(page, start, shift) << ' '
        << FreeBlockTree::SizeOf(start) << ' ' << tag << ' ' << endTag << ' ' << startSize << ' ' << endSize << '\n';
  }
  out << "E\n";
}

std::string RunModel(const std::string& trace) {
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/kernel/testdata/bitmap_heap_model.py";
  const Testing::ChildResult r = Testing::RunChildProcess({Testing::Python3(), script, trace});
  // Empty on success, so a failed comparison shows the model's output or that python3 did not run.
  return r.ExitCode == 0 ? "" : (r.Output.empty() ? "python3 did not run" : r.Output);
}

// Request sizes from 1 byte to 2 KiB, most of them small.
size_t RandomRequest(std::mt19937& rng) {
  // Six draws in ten ask 1..256 bytes, three ask 1..2048 and one asks 1..8000.
  const int kind = int(rng() % 10);
  if (kind < 6) return 1 + rng() % 256;
  if (kind < 9) return 1 + rng() % 2048;
  return 1 + rng() % 8000;
}

TEST(BitmapAllocatorTest, RandomSequencesAgreeWithThePythonModel) {
  constexpr unsigned kShift = 4;
  // 64 KiB at 16-byte granules is 4096 granules, all one free block after InitPage.
  TestPage page(64 * 1024, kShift);
  BitmapAllocator blocks(kShift);
  blocks.InitPage(page.Get());
  const std::map<const HeapPage*, int> ids{{page.Get(), 1}};
  const std::vector<HeapPage*> pages{page.Get()};
  Testing::TestFolder folder("bitmap_alloc_model");
  const std::string path = folder.PathOf("trace.txt");
  std::ofstream out(path);
  // The trace opens with the granule shift and page 1's granule count, then holds one A or F line
  // and one state per step.
  out << "G " << kShift << "\nH 0\nN 1 " << (page->DataSize >> kShift) << '\n';
  // A fixed seed makes both the sequence and the trace repeat from run to run.
  std::mt19937 rng(20240611);
  struct Live {
    void* block;
    size_t asked;
  };
  std::vector<Live> live;
  for (int step = 0; step < 5000; ++step) {
    // Allocates when nothing is live, and otherwise with a 55-in-100 chance; else a random live
    // block is freed with the size it was asked with.
    if (live.empty() || rng() % 100 < 55) {
      const size_t asked = RandomRequest(rng);
      HeapPage* owner = nullptr;
      void* b = blocks.Alloc(asked, &owner);
      if (b) {
        live.push_back({b, asked});
        out << "A " << asked << " 1 " << Granule(owner, b, kShift) << '\n';
      } else {
        // A single page can run out of room; the failed request is traced with page -1.
        out << "A " << asked << " -1 0\n";
      }
    } else {
      const size_t k = rng() % live.size();
      out << "F 1 " << Granule(page.Get(), live[k].block, kShift) << ' ' << live[k].asked << '\n';
      blocks.Free(page.Get(), live[k].block, live[k].asked);
      live.erase(live.begin() + ptrdiff_t(k));
    }
    WriteState(out, pages, blocks.GetBins(), ids, kShift);
  }
  // Everything freed: one free block, the whole page.
  for (const Live& l : live) {
    out << "F 1 " << Granule(page.Get(), l.block, kShift) << ' ' << l.asked << '\n';
    blocks.Free(page.Get(), l.block, l.asked);
  }
  WriteState(out, pages, blocks.GetBins(), ids, kShift);
  out.close();
  EXPECT_EQ(blocks.GetBins().GetFreeCount(), 1u);
  // 4096 granules: every split has been merged back.
  EXPECT_EQ(FreeBlockTree::SizeOf(page->Data), 4096u);
  EXPECT_EQ(RunModel(path), "");
}

TEST(BitmapPageHeapTest, PagesComeAndGoWithTheirBlocks) {
  AlignedPages sys;
  PageMap map(&sys);
  {
    BitmapPageHeap heap(&sys, &map, 5000);
    // The test expects the 5000 bytes asked for as page size to come out as 8192.
    EXPECT_EQ(heap.GetGranularity(), 8192u);
    void* a = heap.Alloc(1);
    void* b = heap.Alloc(100);
    ASSERT_TRUE(a && b);
    // Both small blocks share one page.
    EXPECT_EQ(heap.GetFootprint(), 8192u);
    // A block larger than a page gets a page of its own, a whole number of units.
    void* big = heap.Alloc(20000);
    ASSERT_TRUE(big);
    // The large block's page is three times the 8192-byte granularity.
    EXPECT_EQ(heap.GetFootprint(), 8192u + 24576u);
    heap.Free(big, 20000);
    EXPECT_EQ(heap.GetFootprint(), 8192u);
    // Something the heap never gave out is left alone.
    int outside = 0;
    // The address lies in none of the heap's pages, so the footprint stays as it was.
    heap.Free(&outside, 4);
    heap.Free(a, 1);
    // b still lives on the page, so the page stays.
    EXPECT_EQ(heap.GetFootprint(), 8192u);
    heap.Free(b, 100);
    // With its last block gone, the page went back to the system and out of the page map.
    EXPECT_EQ(heap.GetFootprint(), 0u);
    EXPECT_EQ(sys.blocks, 0);
    EXPECT_EQ(map.GetTableCount(), 0u);
    // This block is never freed; the checks after the scope see its page returned.
    heap.Alloc(64);
  }
  // The heap's destructor gave its last page back.
  EXPECT_EQ(sys.blocks, 0);
  EXPECT_EQ(map.GetTableCount(), 0u);
}

TEST(BitmapPageHeapTest, VisitsPagesAndFreeBlocks) {
  AlignedPages sys;
  PageMap map(&sys);
  BitmapPageHeap heap(&sys, &map, 4096);
  void* a = heap.Alloc(64);
  heap.Alloc(64);
  heap.Free(a, 64);
  struct Recorder : HeapSegmentVisitor {
    void Visit(unsigned code, MemoryHeap*, uintptr_t, size_t size) override { seen.push_back({code, size}); }
    std::vector<std::pair<unsigned, size_t>> seen;
  } recorder;
  // Per the expected rows, a page is reported with code 1 and its page size, and each free block
  // with code 2 and its size in bytes.
  heap.VisitSegments(&recorder, 1, 2);
  const HeapPage* page = heap.GetFirstPage();
  const size_t data = page->DataSize;
  // a's 64 bytes cannot merge while b lives beside them, and the tail past b is the data area less
  // 128.
  const std::vector<std::pair<unsigned, size_t>> expect{{1, 4096}, {2, 64}, {2, data - 128}};
  std::vector<std::pair<unsigned, size_t>> seen = recorder.seen;
  // Entries after the first are sorted, so the free blocks' visiting order does not matter; the
  // page's entry must come first.
  std::sort(seen.begin() + 1, seen.end());
  EXPECT_EQ(seen, expect);
}

TEST(BitmapPageHeapTest, RandomSequencesAgreeWithThePythonModel) {
  constexpr unsigned kShift = BitmapPageHeap::kShift;
  AlignedPages sys;
  PageMap map(&sys);
  // Pages of 16384 bytes are added as requests need them, so pages come and go in the trace.
  BitmapPageHeap heap(&sys, &map, 16384);
  Testing::TestFolder folder("bitmap_heap_model");
  const std::string path = folder.PathOf("trace.txt");
  std::ofstream out(path);
  out << "G " << kShift << "\nH 1\n";
  std::map<const HeapPage*, int> ids;
  int nextId = 1;
  auto pageList = [&] {
    std::vector<HeapPage*> pages;
    for (HeapPage* p = heap.GetFirstPage(); p; p = p->Next) pages.push_back(p);
    return pages;
  };
  std::mt19937 rng(77);
  struct Live {
    void* block;
    size_t asked;
    const HeapPage* page;
  };
  std::vector<Live> live;
  for (int step = 0; step < 3000; ++step) {
    const std::vector<HeapPage*> before = pageList();
    if (live.empty() || rng() % 100 < 52) {
      const size_t asked = RandomRequest(rng);
      void* b = heap.Alloc(asked);
      ASSERT_TRUE(b);
      // The page map's entry for a block is taken as its page's header.
      const HeapPage* owner = reinterpret_cast<const HeapPage*>(map.Find(b));
      // A page seen for the first time gets the next id and an N line with its granule count.
      if (!ids.count(owner)) {
        ids[owner] = nextId++;
        out << "N " << ids[owner] << ' ' << (owner->DataSize >> kShift) << '\n';
      }
      live.push_back({b, asked, owner});
      out << "A " << asked << ' ' << ids[owner] << ' ' << Granule(owner, b, kShift) << '\n';
    } else {
      const size_t k = rng() % live.size();
      const Live l = live[k];
      out << "F " << ids[l.page] << ' ' << Granule(l.page, l.block, kShift) << ' ' << l.asked << '\n';
      heap.Free(l.block, l.asked);
      live.erase(live.begin() + ptrdiff_t(k));
      // A shorter page list after a free means the freed block's page was given back; an R line
      // retires its id.
      const std::vector<HeapPage*> after = pageList();
      if (after.size() < before.size()) {
        out << "R " << ids[l.page] << '\n';
        ids.erase(l.page);
      }
    }
    // The state lists every page still in the heap's chain and the bins they share.
    WriteState(out, pageList(), heap.GetBlocks().GetBins(), ids, kShift);
  }
  // These final frees are not traced; footprint and system blocks must still come back to zero.
  for (const Live& l : live) heap.Free(l.block, l.asked);
  out.close();
  EXPECT_EQ(heap.GetFootprint(), 0u);
  EXPECT_EQ(sys.blocks, 0);
  EXPECT_EQ(RunModel(path), "");
}

}  // namespace
}  // namespace Calyxa
