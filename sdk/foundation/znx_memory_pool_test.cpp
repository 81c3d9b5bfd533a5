/*
 * Tests a pool of fixed-size blocks. Blocks released to it come back last-in first-out. A pool
 * built with a block count starts with that many free blocks, while one built with zero and the
 * third flag false refuses to allocate. The concurrent form keeps every block when several threads
 * allocate and release at once. Blocks taken out with TakeFree belong to the caller, who gives
 * them back with ZnxFree.
 */
#include "sdk/foundation/znx_memory_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

namespace {

TEST(ZnxMemoryPool, GrowingPlainPoolHandsOutLastReleasedFirst) {
  ZnxMemoryPool pool(24, 0, true, false);
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  std::memset(a, 0xAB, 24);
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(pool.GetFreeCount(), 2);
  // b was released last, so it comes back first, and a follows.
  EXPECT_EQ(pool.Allocate(), b);
  EXPECT_EQ(pool.Allocate(), a);
  EXPECT_EQ(pool.GetFreeCount(), 0);
  pool.Release(a);
  pool.Release(b);
}

TEST(ZnxMemoryPool, FixedPoolRefusesOnlyWhenItsCountIsNotBelowTheLimit) {
  ZnxMemoryPool four(16, 4, false, false);
  EXPECT_EQ(four.GetFreeCount(), 4);
  std::vector<void*> taken;
  // Five allocations from a pool that starts with four free blocks.
  for (int i = 0; i < 5; ++i) taken.push_back(four.Allocate());
  // The fifth is fresh: the free count (0) is below the limit (4).
  for (void* b : taken) EXPECT_NE(b, nullptr);
  for (void* b : taken) four.Release(b);
  // All five come back, so the free count ends one above the starting four.
  EXPECT_EQ(four.GetFreeCount(), 5);

  ZnxMemoryPool none(16, 0, false, false);
  EXPECT_EQ(none.Allocate(), nullptr);
}

TEST(ZnxMemoryPool, TakeFreeAndFreeAllAndNullRelease) {
  for (bool concurrent : {false, true}) {
    ZnxMemoryPool pool(4, 2, false, concurrent);  // smaller than a link
    pool.Release(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 2) << concurrent;
    void* b = pool.TakeFree();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 2) << concurrent;
    ZnxFree(b);
    pool.FreeAll();
    // After FreeAll the pool has nothing left to take.
    EXPECT_EQ(pool.TakeFree(), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1) << concurrent;
  }
}

TEST(ZnxMemoryPool, ConcurrentPoolIsSharedWithoutLosingBlocks) {
  ZnxMemoryPool pool(32, 8, true, true);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&pool, t] {
      void* held[4];
      for (int round = 0; round < 2000; ++round) {
        for (void*& h : held) {
          h = pool.Allocate();
          std::memset(h, t, 32);
        }
        for (void* h : held) pool.Release(h);
      }
    });
  }
  for (auto& w : workers) w.join();
  int64_t freeCount = pool.GetFreeCount();
  // Four threads each hold four blocks at a time, so at most 16 are out at once; with 8 to start,
  // the pool should end with between 8 and 16 free blocks.
  EXPECT_GE(freeCount, 8);
  EXPECT_LE(freeCount, 16);
  std::vector<void*> all;
  while (void* b = pool.TakeFree()) all.push_back(b);
  // Draining with TakeFree must yield exactly the counted blocks, so none was lost or listed
  // twice.
  EXPECT_EQ(static_cast<int64_t>(all.size()), freeCount);
  for (void* b : all) ZnxFree(b);
}

}  // namespace
