#include "uikit/render/context/linear_arena.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Calyxa::Render {
namespace {

class LinearArenaTest : public Calyxa::Testing::KitTest {};

TEST_F(LinearArenaTest, CarvesBlocksInStepsOfEight) {
  LinearArena arena(GlobalHeap, 256);
  auto* a = static_cast<char*>(arena.Alloc(1));
  auto* b = static_cast<char*>(arena.Alloc(13));
  auto* c = static_cast<char*>(arena.Alloc(8));
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
  EXPECT_EQ(arena.GetBlockCount(), 1u);
  void* d = arena.Alloc(256 - 32 + 8);  // does not fit what is left: a new block
  EXPECT_EQ(arena.GetBlockCount(), 2u);
  EXPECT_NE(static_cast<char*>(d), c + 8);
  // Larger than a block: a block of the next multiple of the block size.
  auto* big = static_cast<char*>(arena.Alloc(600));
  ASSERT_NE(big, nullptr);
  EXPECT_GE(GlobalHeap->GetUsableSize(big), 768u);
  std::memset(big, 1, 600);
  arena.FreeAll();
  EXPECT_EQ(arena.GetBlockCount(), 0u);
  EXPECT_NE(arena.Alloc(8), nullptr) << "usable again after FreeAll";
}

TEST_F(LinearArenaTest, AnEmptyBlockTooSmallIsReplacedInPlace) {
  LinearArena arena(GlobalHeap, 64);
  // An empty allocation leaves the block in use empty: a larger request replaces that block
  // instead of leaving it unused behind a new record.
  ASSERT_NE(arena.Alloc(0), nullptr);
  ASSERT_EQ(arena.GetBlockCount(), 1u);
  auto* big = static_cast<char*>(arena.Alloc(100));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(arena.GetBlockCount(), 1u);
  EXPECT_EQ(arena.GetHeldBytes(), 128u);
  std::memset(big, 2, 100);
  // A block holding allocations is never replaced: the next one takes the request.
  ASSERT_NE(arena.Alloc(64), nullptr);
  EXPECT_EQ(arena.GetBlockCount(), 2u);
}

TEST_F(LinearArenaTest, TheBlockTableDoublesAndKeepsEarlierMemory) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("arena", HeapDesc());
  {
    LinearArena arena(heap, 64);
    std::vector<uint64_t*> blocks;
    for (uint64_t i = 0; i < 130; ++i) {  // one block each: past 64 and 128 records
      auto* p = static_cast<uint64_t*>(arena.Alloc(64));
      ASSERT_NE(p, nullptr);
      for (int j = 0; j < 8; ++j) p[j] = i;
      blocks.push_back(p);
    }
    EXPECT_EQ(arena.GetBlockCount(), 130u);
    for (uint64_t i = 0; i < 130; ++i) EXPECT_EQ(blocks[i][7], i);
  }
  EXPECT_EQ(heap->GetUsedSpace(), 0u) << "everything goes back at once";
  heap->Release();
}

TEST_F(LinearArenaTest, RewindRefillsTheKeptBlocksInOrder) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("arena", HeapDesc());
  {
    LinearArena arena(heap, 256);
    auto* a = static_cast<char*>(arena.Alloc(200));
    auto* b = static_cast<char*>(arena.Alloc(200));  // a second block
    auto* big = static_cast<char*>(arena.Alloc(600));  // a block of 768
    ASSERT_TRUE(a && b && big);
    const size_t used = heap->GetUsedSpace();
    EXPECT_EQ(arena.GetHeldBytes(), 256u + 256u + 768u);
    arena.Rewind();
    EXPECT_EQ(arena.GetBlockCount(), 3u) << "the blocks stay";
    EXPECT_EQ(arena.Alloc(8), a);
    EXPECT_EQ(arena.Alloc(250), b) << "does not fit the first block's rest: the second block";
    EXPECT_EQ(arena.Alloc(700), big);
    EXPECT_EQ(heap->GetUsedSpace(), used) << "nothing new from the heap";
    // A kept block too small for the request is passed over for a larger kept one, and kept.
    arena.Rewind();
    EXPECT_EQ(arena.Alloc(8), a);
    EXPECT_EQ(arena.Alloc(700), big);
    EXPECT_EQ(arena.Alloc(250), b);
    EXPECT_EQ(heap->GetUsedSpace(), used);
    // None large enough: a new block, the kept ones stay.
    arena.Rewind();
    auto* larger = static_cast<char*>(arena.Alloc(1000));
    ASSERT_NE(larger, nullptr);
    std::memset(larger, 2, 1000);
    EXPECT_EQ(arena.GetBlockCount(), 4u);
    EXPECT_EQ(arena.GetHeldBytes(), 256u + 256u + 768u + 1024u);
  }
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

TEST_F(LinearArenaTest, AFailingHeapGivesNull) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("arena", HeapDesc());
  LinearArena arena(heap, 8192);
  sysAlloc.refuseAll = true;
  EXPECT_EQ(arena.Alloc(16), nullptr);
  sysAlloc.refuseAll = false;
  EXPECT_NE(arena.Alloc(16), nullptr);
  arena.FreeAll();
  heap->Release();
}

}  // namespace
}  // namespace Calyxa::Render
