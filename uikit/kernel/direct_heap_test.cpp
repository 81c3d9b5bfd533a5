#include "uikit/kernel/direct_heap.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace Calyxa {
namespace {

using Testing::KitTest;

struct Block {
  unsigned char* p;
  size_t size;
  size_t align;
  unsigned char fill;
};

void Fill(const Block& b) { std::memset(b.p, b.fill, b.size); }

bool Intact(const Block& b) {
  for (size_t i = 0; i < b.size; ++i) {
    if (b.p[i] != b.fill) return false;
  }
  return true;
}

// Random allocation, reallocation and free in one heap, checking contents, alignment and the
// owner found from the first, a middle and the last byte of every live block.
void Stress(MemoryHeap* heap, unsigned seed, int steps, size_t maxSize) {
  std::mt19937 rng(seed);
  std::vector<Block> live;
  auto pickSize = [&] {
    switch (rng() % 4) {
      case 0: return size_t(rng() % 32);
      case 1: return size_t(500 + rng() % 26);  // around the small/large boundary
      default: return size_t(rng() % maxSize);
    }
  };
  for (int step = 0; step < steps; ++step) {
    const unsigned op = rng() % 10;
    if (op < 5 || live.empty()) {
      Block b{};
      b.size = pickSize();
      b.align = (rng() % 3 == 0) ? size_t(1) << (3 + rng() % 5) : 0;
      b.p = static_cast<unsigned char*>(b.align ? heap->Alloc(b.size, b.align) : heap->Alloc(b.size));
      ASSERT_NE(b.p, nullptr);
      const size_t need = b.align ? b.align : 16;
      ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % need, 0u) << "size " << b.size << " align " << b.align;
      ASSERT_GE(heap->GetUsableSize(b.p), b.size);
      b.fill = static_cast<unsigned char>(rng());
      Fill(b);
      live.push_back(b);
    } else if (op < 7) {
      const size_t i = rng() % live.size();
      Block& b = live[i];
      ASSERT_TRUE(Intact(b));
      const size_t newSize = pickSize();
      auto* q = static_cast<unsigned char*>(heap->Realloc(b.p, newSize));
      ASSERT_NE(q, nullptr);
      b.p = q;
      b.size = newSize < b.size ? newSize : b.size;
      ASSERT_TRUE(Intact(b)) << "realloc lost content";
      b.size = newSize;
      b.fill = static_cast<unsigned char>(rng());
      Fill(b);
    } else {
      const size_t i = rng() % live.size();
      ASSERT_TRUE(Intact(live[i]));
      heap->Free(live[i].p);
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 64 == 0) {
      for (const Block& b : live) {
        ASSERT_TRUE(Intact(b));
        ASSERT_EQ(heap->GetHeapOf(b.p), heap);
        if (b.size > 1) {
          ASSERT_EQ(heap->GetHeapOf(b.p + b.size / 2), heap);
          ASSERT_EQ(heap->GetHeapOf(b.p + b.size - 1), heap);
        }
      }
    }
  }
  for (const Block& b : live) {
    ASSERT_TRUE(Intact(b));
    heap->Free(b.p);
  }
}

class DirectHeapTest : public KitTest {};

TEST_F(DirectHeapTest, RandomStressReturnsEveryPage) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("stress", HeapDesc());
  ASSERT_NE(heap, nullptr);
  Stress(heap, 1234, 4000, 3000);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

// Pages at every kind of position against the 4 KiB boundary: starting on it, one header only,
// a single granule cut off on either side, and the map before or after the boundary.
TEST_F(DirectHeapTest, EveryPagePlacementAllocatesAndReturnsPages) {
  for (long offset : {0L, 8L, 16L, 24L, 2040L, 2048L, 2056L, 4064L, 4072L, 4080L, 4088L}) {
    SCOPED_TRACE(offset);
    sysAlloc.pageOffset = offset;
    MemoryHeap* heap = GlobalHeap->CreateHeap("placed", HeapDesc());
    ASSERT_NE(heap, nullptr);
    Stress(heap, unsigned(offset) + 7, 1500, 512);
    EXPECT_EQ(heap->GetFootprint(), 0u);
    heap->Release();
  }
}

TEST_F(DirectHeapTest, SmallAndLargeBoundary) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("boundary", HeapDesc());
  void* small = heap->Alloc(512);
  EXPECT_EQ(heap->GetFootprint(), 4096u);
  EXPECT_EQ(heap->GetUsableSize(small), 512u);
  void* large = heap->Alloc(513);
  // 513 rounded up to 8, plus a four-word node.
  EXPECT_EQ(heap->GetFootprint(), 4096u + 520 + 32);
  EXPECT_EQ(heap->GetUsableSize(large), 520u);
  EXPECT_EQ(heap->GetUsedSpace(), 512u + 520);
  heap->Free(small);
  EXPECT_EQ(heap->GetFootprint(), 520u + 32) << "the page goes back with its last block";
  void* aligned = heap->Alloc(1000, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  EXPECT_EQ(heap->GetFootprint(), 552u + 1000 + 40) << "alignment 64 takes a five-word node";
  heap->Free(large);
  heap->Free(aligned);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

TEST_F(DirectHeapTest, OwnerFoundFromInteriorPointers) {
  MemoryHeap* a = GlobalHeap->CreateHeap("a", HeapDesc());
  MemoryHeap* b = GlobalHeap->CreateHeap("b", HeapDesc());
  auto* sa = static_cast<char*>(a->Alloc(100));
  auto* la = static_cast<char*>(a->Alloc(5000));
  auto* sb = static_cast<char*>(b->Alloc(100));
  auto* lb = static_cast<char*>(b->Alloc(70000));
  EXPECT_EQ(GlobalHeap->GetHeapOf(sa + 99), a);
  EXPECT_EQ(GlobalHeap->GetHeapOf(la + 4321), a);
  EXPECT_EQ(GlobalHeap->GetHeapOf(sb + 50), b);
  EXPECT_EQ(GlobalHeap->GetHeapOf(lb + 69999), b);
  // Any heap frees any block.
  GlobalHeap->Free(sa);
  GlobalHeap->Free(la);
  a->Free(sb);
  a->Free(lb);
  EXPECT_EQ(a->GetFootprint() + b->GetFootprint(), 0u);
  a->Release();
  b->Release();
}

TEST_F(DirectHeapTest, SmallBlockGrowsInPlaceOnlyIntoAFreeRightNeighbour) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("inplace", HeapDesc());
  // A small-block page is split by the page header at whatever 4 KiB boundary the system's
  // allocation happens to straddle, so the first blocks need not be neighbours: take blocks
  // until three lie side by side, holding the others so they stay out of the way.
  std::vector<char*> held;
  char *x = nullptr, *y = nullptr, *z = nullptr;
  for (int i = 0; i < 256 && !(z && y == x + 32 && z == y + 32); ++i) {
    if (x) held.push_back(x);
    x = y;
    y = z;
    z = static_cast<char*>(heap->Alloc(32));
  }
  ASSERT_EQ(y, x + 32);
  ASSERT_EQ(z, y + 32);
  std::memset(x, 'x', 32);
  void* moved = heap->Realloc(x, 48);
  EXPECT_NE(moved, x) << "right neighbour busy: the block moves";
  x = static_cast<char*>(heap->Alloc(32));
  ASSERT_EQ(y, x + 32) << "the freed block is reused first";
  heap->Free(y);
  EXPECT_EQ(heap->Realloc(x, 64), x);
  EXPECT_EQ(heap->GetUsableSize(x), 64u);
  EXPECT_EQ(heap->Realloc(x, 16), x) << "shrinking stays in place";
  EXPECT_EQ(heap->GetUsableSize(x), 16u);
  void* w = heap->Realloc(x, 3000);
  EXPECT_NE(w, x) << "2048 bytes and more always move";
  heap->Free(w);
  heap->Free(z);
  heap->Free(moved);
  for (char* p : held) heap->Free(p);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

TEST_F(DirectHeapTest, LargeBlocksStayLargeAcrossRealloc) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("large", HeapDesc());
  auto* p = static_cast<unsigned char*>(heap->Alloc(4000, 128));
  for (int i = 0; i < 4000; ++i) p[i] = static_cast<unsigned char>(i);
  p = static_cast<unsigned char*>(heap->Realloc(p, 20000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i));
  p = static_cast<unsigned char*>(heap->Realloc(p, 10));
  EXPECT_EQ(heap->GetFootprint(), 16u + 40) << "a large block shrunk to 10 bytes keeps its node";
  sysAlloc.refuseAll = true;
  EXPECT_EQ(heap->Realloc(p, 9000), nullptr);
  sysAlloc.refuseAll = false;
  EXPECT_EQ(heap->GetHeapOf(p), heap) << "the old block survives a failed reallocation";
  for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i));
  heap->Free(p);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

// Blocks that the C heap places far apart (the big ones are mapped on their own) make the
// address trie start over at a higher bit; every block must still be found.
TEST_F(DirectHeapTest, LargeBlocksFarApartAreAllFound) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("far", HeapDesc());
  std::vector<std::pair<char*, size_t>> blocks;
  for (size_t size : {size_t(600), size_t(300) << 10, size_t(1000), size_t(5) << 20, size_t(700), size_t(2) << 20}) {
    auto* p = static_cast<char*>(heap->Alloc(size));
    ASSERT_NE(p, nullptr);
    blocks.emplace_back(p, size);
  }
  for (auto [p, size] : blocks) {
    EXPECT_EQ(heap->GetUsableSize(p), (size + 7) & ~size_t(7));
    EXPECT_EQ(GlobalHeap->GetHeapOf(p + size - 1), heap);
  }
  for (size_t i : {3, 0, 5, 1, 4, 2}) {
    heap->Free(blocks[i].first);
    for (size_t j = 0; j < blocks.size(); ++j) {
      if (blocks[j].first && j != i) {
        EXPECT_EQ(GlobalHeap->GetHeapOf(blocks[j].first), heap);
      }
    }
    blocks[i].first = nullptr;
  }
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

// A freed large block's node leaves the address trie in the same walk that finds it, replaced by
// a leaf that walk passed: after every free in a random order, each survivor is still found with
// its size, from its first and its last byte.
TEST_F(DirectHeapTest, LargeBlocksFreedInAnyOrderLeaveTheOthersFound) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("order", HeapDesc());
  std::mt19937 rng(86);
  std::vector<std::pair<char*, size_t>> blocks;
  for (int i = 0; i < 300; ++i) {
    const size_t size = 520 + 8 * (rng() % 2000);
    auto* p = static_cast<char*>(heap->Alloc(size));
    ASSERT_NE(p, nullptr);
    blocks.emplace_back(p, size);
  }
  std::shuffle(blocks.begin(), blocks.end(), rng);
  while (!blocks.empty()) {
    heap->Free(blocks.back().first);
    blocks.pop_back();
    for (auto [p, size] : blocks) {
      ASSERT_EQ(heap->GetUsableSize(p), size);
      ASSERT_EQ(GlobalHeap->GetHeapOf(p + size - 1), heap);
    }
  }
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

TEST_F(DirectHeapTest, RefusedMemoryGivesNull) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("refused", HeapDesc());
  sysAlloc.refuseAll = true;
  EXPECT_EQ(heap->Alloc(16), nullptr);
  EXPECT_EQ(heap->Alloc(100000), nullptr);
  EXPECT_EQ(GlobalHeap->CreateHeap("none", HeapDesc()), nullptr);
  sysAlloc.refuseAll = false;
  void* p = heap->Alloc(16);
  EXPECT_NE(p, nullptr);
  heap->Free(p);
  heap->Release();
}

TEST_F(DirectHeapTest, DescriptorTablesGrowPastTheFirst) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("many", HeapDesc());
  std::vector<void*> blocks;
  const unsigned tablesBefore = DirectHeapEngine::GetDescriptorTableCount();
  // Seven 512-byte blocks fill a page; 140 pages need a second table of descriptors.
  for (int i = 0; i < 140 * 7; ++i) blocks.push_back(heap->Alloc(512));
  EXPECT_GE(DirectHeapEngine::GetDescriptorTableCount(), 2u);
  EXPECT_GE(tablesBefore, 0u);
  for (void* p : blocks) EXPECT_EQ(heap->GetHeapOf(p), heap);
  for (void* p : blocks) heap->Free(p);
  EXPECT_EQ(heap->GetFootprint(), 0u);
  heap->Release();
}

TEST_F(DirectHeapTest, ThreadsShareTheGlobalHeap) {
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back([t] { Stress(GlobalHeap, 99 + t, 800, 2000); });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), 0u);
}

TEST_F(DirectHeapTest, MinimumAlignmentAboveSixteen) {
  HeapDesc desc;
  desc.MinAlign = 64;
  MemoryHeap* heap = GlobalHeap->CreateHeap("align64", desc);
  for (size_t size : {1, 100, 512, 513, 4000}) {
    void* p = heap->Alloc(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
    heap->Free(p);
  }
  heap->Release();
}

}  // namespace
}  // namespace Calyxa
