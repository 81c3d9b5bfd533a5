/*
 * Tests of the heap tree on the engine the fixture installs as GlobalHeap. They cover reference
 * counts between parents and children, finding a block's owner from its address, separate
 * reporting of Heap_UserDebug heaps, the advisory limit and its handler, release-on-free, the two
 * flags taken from the description, the owner thread, and tearing down a heap that still holds
 * blocks. Each test releases what it creates.
 */
#include "uikit/kernel/memory_heap.h"

#include "uikit/kernel/test_support.h"
#include "uikit/kernel/thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace Calyxa {
namespace {

class HeapTreeTest : public Testing::KitTest {};

TEST_F(HeapTreeTest, ChildrenKeepTheirParentAlive) {
  MemoryHeap* parent = GlobalHeap->CreateHeap("parent", HeapDesc());
  ASSERT_NE(parent, nullptr);
  EXPECT_STREQ(parent->GetName(), "parent");
  EXPECT_EQ(parent->GetParent(), GlobalHeap);
  MemoryHeap* first = parent->CreateHeap("first", HeapDesc());
  MemoryHeap* second = parent->CreateHeap("second", HeapDesc());
  // Three references: the creator's and one held by each child.
  EXPECT_EQ(parent->GetRefCount(), 3);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(parent->GetFirstChild(), first);
  EXPECT_EQ(first->GetNextSibling(), second);
  EXPECT_EQ(second->GetNextSibling(), nullptr);

  first->Release();
  EXPECT_EQ(parent->GetRefCount(), 2);
  EXPECT_EQ(parent->GetFirstChild(), second);
  parent->Release();  // the creator's reference; the child still holds one
  EXPECT_EQ(parent->GetRefCount(), 1);
  EXPECT_EQ(GlobalHeap->GetFirstChild(), parent);
  second->Release();  // last child gone: the parent goes too
  EXPECT_EQ(GlobalHeap->GetFirstChild(), nullptr);
}

TEST_F(HeapTreeTest, ReleasingTheGlobalHeapOnlyLowersItsCount) {
  GlobalHeap->AddRef();
  EXPECT_EQ(GlobalHeap->GetRefCount(), 2);
  GlobalHeap->Release();
  GlobalHeap->Release();
  // The global heap's count reaches 0, yet the heap stays usable; the AddRef at the end puts the
  // count back where it started.
  EXPECT_EQ(GlobalHeap->GetRefCount(), 0);
  void* p = GlobalHeap->Alloc(10);
  EXPECT_NE(p, nullptr) << "the global heap lives until shutdown";
  GlobalHeap->Free(p);
  GlobalHeap->AddRef();
}

TEST_F(HeapTreeTest, FreeOfNullDoesNothing) {
  auto* kept = static_cast<char*>(GlobalHeap->Alloc(64));
  ASSERT_NE(kept, nullptr);
  std::strcpy(kept, "still here");
  const size_t used = GlobalHeap->GetUsedSpace();
  GlobalHeap->Free(nullptr);
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), used);
  EXPECT_EQ(GlobalHeap->GetHeapOf(kept), GlobalHeap);
  EXPECT_STREQ(kept, "still here");
  GlobalHeap->Free(kept);
  EXPECT_LT(GlobalHeap->GetUsedSpace(), used);
}

TEST_F(HeapTreeTest, ReallocStaysInTheOwningHeap) {
  MemoryHeap* child = GlobalHeap->CreateHeap("child", HeapDesc());
  auto* p = static_cast<char*>(child->Alloc(40));
  std::strcpy(p, "kept across the move");
  // Grows through the global heap: Realloc finds the owner from the address, so at each size the
  // block and its text stay in the child heap.
  for (size_t size : {size_t(100), size_t(3000), size_t(40000)}) {
    p = static_cast<char*>(GlobalHeap->Realloc(p, size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalHeap->GetHeapOf(p), child) << size;
    EXPECT_STREQ(p, "kept across the move");
  }
  // An address five bytes inside a block still leads to the owning heap.
  void* q = GlobalHeap->AllocInHeapOf(p + 5, 24);
  EXPECT_EQ(GlobalHeap->GetHeapOf(q), child);
  GlobalHeap->Free(q);
  GlobalHeap->Free(p);
  child->Release();
}

TEST_F(HeapTreeTest, SeparatelyReportedHeapIsLeftOutOfItsParentsTotals) {
  HeapDesc apart;
  apart.Flags = MemoryHeap::Heap_UserDebug;
  MemoryHeap* parent = GlobalHeap->CreateHeap("parent", HeapDesc());
  MemoryHeap* normal = parent->CreateHeap("normal", HeapDesc());
  MemoryHeap* separate = parent->CreateHeap("separate", apart);
  void* a = normal->Alloc(100);
  void* b = separate->Alloc(100);
  void* c = separate->Alloc(1000);
  // Only normal's page counts, because the separate heap is left out of its parent's totals; the
  // 100-byte block is expected to use 112 bytes.
  EXPECT_EQ(parent->GetTotalFootprint(), 4096u);
  EXPECT_EQ(parent->GetTotalUsedSpace(), 112u);
  RootStats stats;
  GlobalHeap->GetRootStats(&stats);
  // The separate heap's page plus its 1000-byte block, which is expected to add 1000 + 32 to the
  // footprint but only 1000 to the used space.
  EXPECT_EQ(stats.SeparateFootprint, 4096u + 1000 + 32);
  EXPECT_EQ(stats.SeparateUsedSpace, 112u + 1000);
  // System memory covers both the global tree's totals and the heaps reported apart.
  EXPECT_EQ(stats.SysMemFootprint, GlobalHeap->GetTotalFootprint() + stats.SeparateFootprint);
  normal->Free(a);
  separate->Free(b);
  separate->Free(c);
  normal->Release();
  separate->Release();
  parent->Release();
}

struct CountingLimitHandler : HeapLimitHandler {
  bool OnExceedLimit(MemoryHeap*, size_t overLimit) override {
    ++calls;
    lastExcess = overLimit;
    // Records the nesting count seen during the call; returning false does not refuse, because
    // Refuses stays clear.
    nestingSeen = NestingCount;
    return false;
  }
  void OnSegmentFreed(MemoryHeap*, size_t) override {}
  int calls = 0;
  size_t lastExcess = 0;
  int32_t nestingSeen = 0;
};

TEST_F(HeapTreeTest, LimitIsAdvisoryAndTellsItsHandler) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("limited", HeapDesc());
  CountingLimitHandler handler;
  heap->SetLimitHandler(&handler);
  heap->SetLimit(5000);
  void* small = heap->Alloc(16);
  EXPECT_EQ(handler.calls, 0);
  void* big = heap->Alloc(2000);  // 4096 + 2000 + 32 passes 5000 by 1128
  EXPECT_NE(big, nullptr) << "the limit never refuses by itself";
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.lastExcess, 4096u + 2000 + 32 - 5000);
  // The engine raises NestingCount to 1 around the call and lowers it back to 0 afterwards.
  EXPECT_EQ(handler.nestingSeen, 1);
  EXPECT_EQ(handler.NestingCount, 0);
  heap->Free(small);
  heap->Free(big);
  heap->Release();
}

TEST_F(HeapTreeTest, LimitBelowTheFootprintBecomesTheFootprint) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("limited", HeapDesc());
  void* p = heap->Alloc(64 * 1024 - 32);
  ASSERT_EQ(heap->GetFootprint(), 64u * 1024);
  // A limit below the current footprint of 65536 is raised to that footprint; a limit above it is
  // kept as given.
  heap->SetLimit(1);
  EXPECT_EQ(heap->GetLimit(), 64u * 1024);
  heap->SetLimit(100000);
  EXPECT_EQ(heap->GetLimit(), 100000u);
  heap->Free(p);
  heap->Release();
}

TEST_F(HeapTreeTest, ReleaseOnFreeBlockReleasesItsHeapOnce) {
  MemoryHeap* parent = GlobalHeap->CreateHeap("parent", HeapDesc());
  MemoryHeap* heap = parent->CreateHeap("owned", HeapDesc());
  void* other = heap->Alloc(32);
  void* block = heap->Alloc(32);
  heap->SetReleaseOnFree(block);
  // The creator's reference plus the one the child heap holds.
  EXPECT_EQ(parent->GetRefCount(), 2);
  GlobalHeap->Free(other);
  EXPECT_EQ(heap->GetRefCount(), 1) << "another block of the heap changes nothing";
  // Freeing the marked block drops the child's only reference, so the child is destroyed and
  // unlinked and its parent's count falls; the free goes through the global heap because the owner
  // is found from the address.
  GlobalHeap->Free(block);
  EXPECT_EQ(parent->GetRefCount(), 1) << "freeing the block released the heap";
  EXPECT_EQ(parent->GetFirstChild(), nullptr);
  parent->Release();
}

TEST_F(HeapTreeTest, NewHeapRecordAndItsTwoFlags) {
  struct Case {
    unsigned flags;
    bool usesLocks;
    bool secondFlag;
  };
  const Case cases[] = {
      {0, true, true},
      {MemoryHeap::Heap_ThreadUnsafe, false, true},
      {MemoryHeap::Heap_NoSecondFlag, true, false},
      {MemoryHeap::Heap_ThreadUnsafe | MemoryHeap::Heap_NoSecondFlag, false, false},
  };
  // Heap_ThreadUnsafe clears UsesLocks and Heap_NoSecondFlag clears the second flag, each
  // independently of the other, as the table pairs them.
  for (const Case& c : cases) {
    HeapDesc desc;
    desc.Flags = c.flags;
    desc.HeapId = 77;
    MemoryHeap* heap = GlobalHeap->CreateHeap("flags", desc);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetRefCount(), 1);
    EXPECT_EQ(heap->GetOwnerThread(), 0u);
    EXPECT_EQ(heap->GetFirstChild(), nullptr);
    EXPECT_EQ(heap->GetId(), 77u);
    EXPECT_EQ(heap->UsesLocks(), c.usesLocks) << c.flags;
    EXPECT_EQ(heap->GetSecondFlag(), c.secondFlag) << c.flags;
    // A heap that takes no locks still lists its children in order.
    MemoryHeap* a = heap->CreateHeap("a", HeapDesc());
    MemoryHeap* b = heap->CreateHeap("b", HeapDesc());
    EXPECT_EQ(heap->GetFirstChild(), a);
    EXPECT_EQ(a->GetNextSibling(), b);
    a->Release();
    b->Release();
    heap->Release();
  }
}

TEST_F(HeapTreeTest, OwnerThreadIsTheCallersThread) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("owned", HeapDesc());
  uint64_t seen = 0;
  std::thread other([&] {
    // Called on another thread, so the recorded id must be that thread's; the later call on this
    // thread replaces it.
    heap->SetOwnerThread();
    seen = Thread::CurrentId();
  });
  other.join();
  EXPECT_NE(seen, 0u);
  EXPECT_EQ(heap->GetOwnerThread(), seen);
  heap->SetOwnerThread();
  EXPECT_EQ(heap->GetOwnerThread(), uint64_t(Thread::CurrentId()));
  EXPECT_NE(heap->GetOwnerThread(), seen);
  heap->Release();
}

TEST_F(HeapTreeTest, DestroyedHeapReturnsItsPagesAndForgetsItsBlocks) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("dropped", HeapDesc());
  void* small = heap->Alloc(48);
  void* large = heap->Alloc(3000);
  const size_t blocksBefore = sysAlloc.BlockCount();
  heap->Release();
  // The page goes back with the heap; the large block's memory is lost to the engine, but no
  // lookup answers with the dead heap any more.
  EXPECT_EQ(sysAlloc.BlockCount(), blocksBefore - 2);
  EXPECT_EQ(GlobalHeap->GetHeapOf(small), nullptr);
  EXPECT_EQ(GlobalHeap->GetHeapOf(large), nullptr);
  // The test hands the large block back to the system allocator itself, with size 3000 + 32 and
  // alignment 16.
  sysAlloc.Free(large, 3000 + 32, 16);
}

}  // namespace
}  // namespace Calyxa
