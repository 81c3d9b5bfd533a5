/*
 * Checks that each operation's three forms leave the same value and return the old or new value as
 * the header promises. It also checks that increments wrap at the 64-bit limits and that
 * concurrent updates from four threads all land.
 */
#include "sdk/foundation/znx_atomic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Three forms of one operation, each run on 0b1100 with operand 0b1010.
struct FetchCase {
  const char* name;
  int64_t (*fetchOld)(int64_t*, int64_t);
  int64_t (*fetchNew)(int64_t*, int64_t);
  bool (*apply)(int64_t*, int64_t);
  int64_t expected;  // 0b1100 combined with 0b1010
};

TEST(ZnxAtomic, ReadModifyWriteFormsAgree) {
  // Add gives 12 + 10 = 22 and subtract gives 12 - 10 = 2. NAND gives NOT (0b1100 AND 0b1010),
  // which is every bit set except bit 3.
  const FetchCase cases[] = {
      {"add", ZnxAtomicFetchAdd, ZnxAtomicAddFetch, ZnxAtomicAdd, 22},
      {"subtract", ZnxAtomicFetchSubtract, ZnxAtomicSubtractFetch, ZnxAtomicSubtract, 2},
      {"and", ZnxAtomicFetchAnd, ZnxAtomicAndFetch, ZnxAtomicAnd, 0b1000},
      {"or", ZnxAtomicFetchOr, ZnxAtomicOrFetch, ZnxAtomicOr, 0b1110},
      {"xor", ZnxAtomicFetchXor, ZnxAtomicXorFetch, ZnxAtomicXor, 0b0110},
      {"nand", ZnxAtomicFetchNand, ZnxAtomicNandFetch, ZnxAtomicNand, ~int64_t{0b1000}},
  };
  for (const FetchCase& c : cases) {
    int64_t word = 0b1100;
    EXPECT_EQ(c.fetchOld(&word, 0b1010), 0b1100) << c.name;
    EXPECT_EQ(word, c.expected) << c.name;
    word = 0b1100;
    EXPECT_EQ(c.fetchNew(&word, 0b1010), c.expected) << c.name;
    EXPECT_EQ(word, c.expected) << c.name;
    word = 0b1100;
    EXPECT_TRUE(c.apply(&word, 0b1010)) << c.name;
    EXPECT_EQ(word, c.expected) << c.name;
  }
}

TEST(ZnxAtomic, IncrementsExchangesAndWrapAround) {
  int64_t word = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(ZnxAtomicIncrementFetch(&word), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ZnxAtomicDecrementFetch(&word), std::numeric_limits<int64_t>::max());
  word = 5;
  EXPECT_EQ(ZnxAtomicFetchIncrement(&word), 5);
  // The fetch-increment left 6, so this returns 6 and leaves 5; one step up and two down then
  // reach 4.
  EXPECT_EQ(ZnxAtomicFetchDecrement(&word), 6);
  ZnxAtomicIncrement(&word);
  ZnxAtomicDecrement(&word);
  ZnxAtomicDecrement(&word);
  EXPECT_EQ(word, 4);
  EXPECT_FALSE(ZnxAtomicCompareExchange(&word, 3, 9));
  EXPECT_EQ(word, 4);
  EXPECT_TRUE(ZnxAtomicCompareExchange(&word, 4, 9));
  EXPECT_EQ(ZnxAtomicExchange(&word, 1), 9);
  EXPECT_EQ(ZnxAtomicLoad(&word), 1);
}

TEST(ZnxAtomic, ConcurrentIncrementsAreNotLost) {
  alignas(8) int64_t word = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        ZnxAtomicIncrement(&word);
        ZnxAtomicFetchAdd(&word, 3);
        ZnxAtomicSubtractFetch(&word, 2);
      }
    });
  }
  for (auto& w : workers) w.join();
  // Each iteration nets +1 + 3 - 2 = 2, so 4 threads × 10000 × 2 = 80000; any lost update leaves
  // less.
  EXPECT_EQ(word, 80000);
}

}  // namespace
