/*
 * Tests HashTable's slot layouts by hand-traced cases, then its growth and sizing rules, a refused
 * allocation and a random run against std::unordered_map; it then tests ArrayBuf's capacity rules
 * and element lifetimes. The Identity hash makes a key's home slot its low bits, so each slot can
 * be predicted.
 */
#include "uikit/kernel/hash_table.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace Calyxa {
namespace {

class ContainerTest : public Testing::KitTest {};

// The key is its own hash, so tests choose home slots by hand.
struct Identity {
  uint64_t operator()(uint32_t key) const { return key; }
};
using Table = HashTable<uint32_t, int, Identity>;

// The seven keys 0, 3, 6, 9, 12, 15 and 18 fall in seven different slots of eight (9 at 1, 12 at
// 4, 15 at 7, 18 at 2); after the doubling, each key is rehashed modulo 16, and the lookups check
// that.
TEST_F(ContainerTest, TableGrowsBeforeTheEighthInsert) {
  Table table;
  EXPECT_EQ(table.GetCapacity(), 0u);
  for (uint32_t k = 0; k < 7; ++k) ASSERT_TRUE(table.Add(k * 3, int(k)));
  EXPECT_EQ(table.GetCapacity(), 8u) << "6 x 5 = 30 is not above 7 x 4 + 4 = 32";
  ASSERT_TRUE(table.Add(100, 7));
  EXPECT_EQ(table.GetCapacity(), 16u) << "7 x 5 = 35 is above 32";
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(*table.Get(k * 3), int(k));
  EXPECT_EQ(*table.Get(100), 7);
}

// 11 & 7 = 3 finds key 3 already in its home slot, so 3 moves to the first empty slot after it (4)
// and 11 becomes the head with next 4. Removing that head copies the successor back and empties
// slot 4 instead.
TEST_F(ContainerTest, ChainHeadIsTheLaterEntryAndRemovalMovesTheOlderBack) {
  Table table;
  table.Add(3, 30);
  table.Add(11, 110);  // same home slot 3 in a table of 8
  EXPECT_EQ(table.FindIndex(11), 3);
  EXPECT_EQ(table.FindIndex(3), 4) << "the older entry moved to the next free slot";
  EXPECT_EQ(table.GetSlot(3).next, 4);
  EXPECT_TRUE(table.Remove(11));
  EXPECT_EQ(table.FindIndex(3), 3) << "the successor is copied into the head slot";
  EXPECT_EQ(table.GetSlot(4).next, Table::kEmpty);
  EXPECT_FALSE(table.Remove(11));
  EXPECT_EQ(table.GetSize(), 1u);
}

// Slot 4 holds key 3 of chain 3, so Insert walks chain 3 to the slot that points at 4. It repoints
// that slot at the next empty slot, 5, and moves 3 there, so 4 gets its own slot. Key 19 also
// hashes to 3, walks 3 -> 5 and matches neither key.
TEST_F(ContainerTest, EntryDisplacedFromAForeignSlotIsFoundThroughItsChain) {
  Table table;
  table.Add(3, 30);
  table.Add(11, 110);  // 11 at 3, 3 moved to 4
  table.Add(4, 40);    // slot 4 holds 3, of chain 3: 3 moves on to 5, 4 takes its home slot
  EXPECT_EQ(table.FindIndex(4), 4);
  EXPECT_EQ(table.GetSlot(4).next, Table::kEndOfChain);
  EXPECT_EQ(table.FindIndex(3), 5);
  EXPECT_EQ(table.GetSlot(3).next, 5);
  EXPECT_EQ(*table.Get(3), 30);
  EXPECT_EQ(*table.Get(11), 110);
  EXPECT_EQ(table.Get(19), nullptr);
}

TEST_F(ContainerTest, MatchesAnUnorderedMapUnderRandomOperations) {
  for (const bool collide : {false, true}) {
    std::mt19937 rng(collide ? 7 : 8);
    Table table;
    std::unordered_map<uint32_t, int> model;
    for (int step = 0; step < 20000; ++step) {
      // Colliding keys share their low bits, so chains grow long and cross each other.
      const uint32_t key = collide ? (rng() % 64) * 256 + rng() % 3 : rng() % 500;
      switch (rng() % 4) {
        case 0:
        case 1:
          ASSERT_TRUE(table.Set(key, step));
          model[key] = step;
          break;
        case 2:
          ASSERT_EQ(table.Remove(key), model.erase(key) == 1);
          break;
        default: {
          const int* found = table.Get(key);
          const auto it = model.find(key);
          ASSERT_EQ(found != nullptr, it != model.end());
          if (found) {
            ASSERT_EQ(*found, it->second);
          }
        }
      }
      ASSERT_EQ(table.GetSize(), model.size());
    }
    size_t visited = 0;
    table.ForEach([&](uint32_t key, int value) {
      ++visited;
      EXPECT_EQ(model.at(key), value);
    });
    EXPECT_EQ(visited, model.size());
  }
}

// 12 entries fit in 16 slots without growing, since 11 x 5 = 55 is not above 15 x 4 + 4 = 64.
// Asking for 2 is raised to the live 12, which stays 16. Asking for 0 frees the block, leaving
// GlobalHeap with nothing in use.
TEST_F(ContainerTest, SizingRules) {
  Table table;
  ASSERT_TRUE(table.SetCapacity(5));
  EXPECT_EQ(table.GetCapacity(), 8u);
  ASSERT_TRUE(table.SetCapacity(9));
  EXPECT_EQ(table.GetCapacity(), 16u);
  for (uint32_t k = 0; k < 12; ++k) table.Add(k, int(k));
  ASSERT_TRUE(table.SetCapacity(2));
  EXPECT_EQ(table.GetCapacity(), 16u) << "never below the live entries";
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(*table.Get(k), int(k));
  ASSERT_TRUE(table.SetCapacity(0));
  EXPECT_EQ(table.GetCapacity(), 0u);
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), 0u);
}

// The first Add has no table yet, and the refused allocation of its eight slots makes it fail and
// leave none.
TEST_F(ContainerTest, RefusedMemoryLeavesTheTableAsItWas) {
  Table table;
  sysAlloc.refuseAll = true;
  EXPECT_FALSE(table.Add(1, 1));
  sysAlloc.refuseAll = false;
  EXPECT_TRUE(table.Add(1, 1));
  EXPECT_EQ(*table.Get(1), 1);
}

TEST_F(ContainerTest, IntegerKeyOneLandsInSlotSix) {
  // 5381 * 65599^4 + 1 modulo 2^64 ends in the bits 110: slot 6 of eight.
  HashTable<uint32_t, int, IntHash4> table;
  ASSERT_TRUE(table.Add(1, 10));
  EXPECT_EQ(table.GetCapacity(), 8u);
  EXPECT_EQ(table.FindIndex(1), 6);
  EXPECT_EQ(table.GetSlot(6).home, 6u);
}

// Folds the bytes by hand, most significant first, to pin the order IntHash4 reads them in.
TEST(IntHash4, BytesFromTheMostSignificant) {
  uint64_t h = 5381;
  for (uint64_t byte : {0x12u, 0x34u, 0x56u, 0x78u}) h = h * 65599 + byte;
  EXPECT_EQ(IntHash4()(0x12345678u), h);
}

TEST_F(ContainerTest, ArrayBufGrowthAndShrinkRules) {
  ArrayBuf<int> array;
  ASSERT_TRUE(array.Resize(10));
  EXPECT_EQ(array.GetCapacity(), 12u) << "10 + 10/4 = 12";
  for (int i = 0; i < 10; ++i) array[i] = i;
  array.Resize(3);
  EXPECT_EQ(array.GetCapacity(), 4u) << "below half the capacity: reserve(3) rounds to 4";
  EXPECT_EQ(array[2], 2);
  array.Resize(13);
  EXPECT_EQ(array.GetCapacity(), 16u) << "13 + 3";
  EXPECT_EQ(array[0], 0);
  array.Reserve(0);
  EXPECT_EQ(array.GetCapacity(), 16u) << "storage in use is not freed under live elements";
  array.Clear();
  EXPECT_EQ(array.GetCapacity(), 0u);
  EXPECT_EQ(array.GetData(), nullptr);
}

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static inline int alive = 0;
};

// The array object lives in a heap made for the test, and ContainerHeap::Owner must put its
// elements in that same heap. It was placed with placement new, so its destructor is called by
// hand before the memory goes back and the heap is released.
TEST_F(ContainerTest, ArrayBufDestroysDroppedElementsAndLivesInItsOwnersHeap) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("owner", HeapDesc());
  using OwnedArray = ArrayBuf<Counted, ContainerHeap::Owner>;
  void* memory = heap->Alloc(sizeof(OwnedArray));
  auto* array = new (memory) OwnedArray();
  Counted::alive = 0;
  ASSERT_TRUE(array->Resize(6));
  EXPECT_EQ(Counted::alive, 6);
  EXPECT_EQ(GlobalHeap->GetHeapOf(array->GetData()), heap);
  array->Resize(2);
  EXPECT_EQ(Counted::alive, 2);
  array->~OwnedArray();
  EXPECT_EQ(Counted::alive, 0);
  heap->Free(memory);
  heap->Release();
}

}  // namespace
}  // namespace Calyxa
