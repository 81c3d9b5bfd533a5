/*
 * Tests the sorted set against hand-worked cases and against a std::multimap model. A counting
 * realloc hook, installed through the SDK's allocation handler, shows when blocks grow and can
 * force growth to fail. Keys reads the set back through GetFromIndex, which sorts first. The
 * random test runs the same operations on the set and on the multimap, compares counts after every
 * step and compares key order at the end.
 */
#include "sdk/foundation/znx_sorted_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

namespace {

int gSetReallocCalls = 0;
bool gSetReallocFails = false;
// Counts every reallocation routed through the SDK, and returns null instead of reallocating while
// gSetReallocFails is set.
void* CountingSetRealloc(void* block, size_t size) {
  ++gSetReallocCalls;
  return gSetReallocFails ? nullptr : std::realloc(block, size);
}

class SetReallocHook {
 public:
  // Saves the previous handler and restores it on destruction, so a failing hook stops at the end
  // of its scope; constructing it also zeroes the call count.
  explicit SetReallocHook(bool fail = false) : mOld(ZnxGetReallocHandler()) {
    gSetReallocCalls = 0;
    gSetReallocFails = fail;
    ZnxSetReallocHandler(&CountingSetRealloc);
  }
  ~SetReallocHook() { ZnxSetReallocHandler(mOld); }

 private:
  ZnxReallocProc mOld;
};

std::vector<uint64_t> Keys(ZnxSortedSet& set) {
  std::vector<uint64_t> keys;
  for (int32_t i = 0; i < set.GetCount(); ++i) {
    uint64_t key = 0;
    set.GetFromIndex(i, &key);
    keys.push_back(key);
  }
  return keys;
}

TEST(ZnxSortedSet, BlockGrowth) {
  struct Case {
    int32_t blockSize;
    int32_t effective;
    std::vector<int> reallocatingAdds;  // 1-based
  };
  // A block size of 0 or -4 acts as 1, so each of the first adds reallocates; with 16, growth
  // happens at adds 1, 17 and 33, one block per 16 items.
  for (const Case& c : {Case{0, 1, {1, 2, 3, 4}}, Case{-4, 1, {1, 2, 3, 4}},
                        Case{16, 16, {1, 17, 33}}}) {
    ZnxSortedSet set(c.blockSize);
    EXPECT_EQ(set.GetBlockSize(), c.effective);
    SetReallocHook hook;
    std::vector<int> seen;
    for (int i = 1; i <= 40; ++i) {
      const int before = gSetReallocCalls;
      ASSERT_TRUE(set.Add(uint64_t(100 - i), uint64_t(i)));
      // Records only the first reallocating adds, as many as the case lists.
      if (gSetReallocCalls != before && seen.size() < c.reallocatingAdds.size()) seen.push_back(i);
    }
    EXPECT_EQ(seen, c.reallocatingAdds) << "block size " << c.blockSize;
  }
}

TEST(ZnxSortedSet, LookupsAndOrder) {
  ZnxSortedSet set(4);
  int32_t index = 7;
  EXPECT_EQ(set.Get(9, &index), 0u);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(set.SetValue(9, 1));
  set.Add(5, 50);
  set.Add(3, 30);
  set.Add(9, 90);
  set.Add(~0ull, 1);  // unsigned order: the largest key
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{3, 5, 9, ~0ull}));
  EXPECT_EQ(set.Get(9, &index), 90u);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(set.Get(4, &index), 0u);
  EXPECT_EQ(index, -1);
  uint64_t key = 123;
  EXPECT_EQ(set.GetFromIndex(4, &key), 0u);
  EXPECT_EQ(set.GetFromIndex(-1, &key), 0u);
  EXPECT_EQ(key, 123u);
  EXPECT_TRUE(set.SetValue(5, 55));
  EXPECT_EQ(set.Get(5), 55u);
  ASSERT_NE(set.FindItem(3), nullptr);
  EXPECT_EQ(set.FindItem(3)->mValue, 30u);
  EXPECT_EQ(set.FindItem(4), nullptr);
}

TEST(ZnxSortedSet, Removal) {
  ZnxSortedSet set(2);
  set.Add(1, 0);  // a value of 0 reads as absent
  set.Add(2, 7);
  set.Add(3, 8);
  set.Add(4, 7);
  set.Add(5, 7);
  EXPECT_FALSE(set.Remove(1));
  EXPECT_FALSE(set.Remove(6));
  EXPECT_EQ(set.GetCount(), 5);
  EXPECT_TRUE(set.RemoveValue(7));
  // Value 7 sat at keys 2, 4 and 5, so keys 1 and 3 remain.
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{1, 3}));
  EXPECT_FALSE(set.RemoveValue(7));
  EXPECT_TRUE(set.Remove(3));
  // Only one item is left after key 3 goes, so index 1 is past the end.
  EXPECT_FALSE(set.RemoveAt(1));
  EXPECT_FALSE(set.RemoveAt(-1));
  EXPECT_TRUE(set.RemoveAt(0));
  EXPECT_EQ(set.GetCount(), 0);
}

TEST(ZnxSortedSet, DuplicatesSwapCopyAndClear) {
  ZnxSortedSet set(3);
  set.Add(20, 1);
  set.Add(10, 2);
  set.Add(20, 3);
  // Both equal keys are kept; the test does not check which of the two 20s comes first.
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{10, 20, 20}));
  set.SwapKeysAndValues();
  EXPECT_FALSE(set.NeedsSort());
  // After the swap, keys 1, 2 and 3 map back to 10, 20 and 20, and SwapKeysAndValues leaves the
  // set already sorted.
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(set.Get(2), 10u);

  ZnxSortedSet copy(set);
  EXPECT_EQ(copy.GetBlockSize(), 3);
  EXPECT_EQ(copy.GetBlockCount(), set.GetBlockCount());
  copy.Add(0, 9);
  EXPECT_EQ(set.GetCount(), 3);
  ZnxSortedSet other(50);
  other = copy;
  // Assignment takes the source's block size of 3 rather than keeping 50.
  EXPECT_EQ(other.GetBlockSize(), 3);
  EXPECT_EQ(Keys(other), (std::vector<uint64_t>{0, 1, 2, 3}));
  // Through a reference, so the compiler sees no self-assignment to warn about.
  const ZnxSortedSet& same = other;
  other = same;
  EXPECT_EQ(other.GetCount(), 4);

  other.Clear();
  other.Clear();
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(other.GetBlockCount(), 0);
  EXPECT_EQ(other.GetBlockSize(), 3);
  EXPECT_EQ(other.GetItems(), nullptr);
}

// A failed growth leaves the set exactly as it was.
TEST(ZnxSortedSet, FailedGrowthLeavesSetUnchanged) {
  ZnxSortedSet set(2);
  set.Add(1, 10);
  set.Add(2, 20);
  // Records the storage address so the test can confirm that a failed Add neither moves nor frees
  // it.
  const ZnxSortedSetItem* items = set.GetItems();
  {
    SetReallocHook hook(true);
    // Two items fill one block of size 2, so the third add needs growth, which the hook refuses.
    EXPECT_FALSE(set.Add(3, 30));
  }
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetBlockCount(), 1);
  EXPECT_EQ(set.GetItems(), items);
  EXPECT_EQ(set.Get(3), 0u);
  EXPECT_TRUE(set.Add(3, 30));
  EXPECT_EQ(set.Get(3), 30u);
}

TEST(ZnxSortedSet, MatchesStdMultimapUnderRandomOperations) {
  std::mt19937 random(4242);
  ZnxSortedSet set(5);
  std::multimap<uint64_t, uint64_t> reference;
  for (int step = 0; step < 3000; ++step) {
    const uint64_t key = (random() % 64) * 0x0400000000000001ull;  // high keys too
    const uint64_t value = random() % 8;
    switch (random() % 4) {
      case 0:
      case 1:
        ASSERT_TRUE(set.Add(key, value));
        reference.emplace(key, value);
        break;
      case 2: {
        int32_t index = 0;
        const uint64_t got = set.Get(key, &index);
        auto range = reference.equal_range(key);
        if (range.first == range.second) {
          ASSERT_EQ(index, -1);
          ASSERT_EQ(got, 0u);
        } else {
          uint64_t at = 0;
          // Get may return any item with the key, so the test checks only that its index reads
          // back the same value and key.
          ASSERT_EQ(set.GetFromIndex(index, &at), got);
          ASSERT_EQ(at, key);
        }
        break;
      }
      default:
        if (random() % 2) {
          const bool removed = set.RemoveValue(value);
          bool any = false;
          for (auto it = reference.begin(); it != reference.end();) {
            if (it->second == value) {
              it = reference.erase(it);
              any = true;
            } else {
              ++it;
            }
          }
          ASSERT_EQ(removed, any);
        } else {
          int32_t index = -1;
          const uint64_t got = set.Get(key, &index);
          // Remove drops the item Get finds, so the reference entry to erase is one with that same
          // key and value.
          ASSERT_EQ(set.Remove(key), got != 0);
          if (got != 0) {
            auto range = reference.equal_range(key);
            for (auto it = range.first; it != range.second; ++it) {
              if (it->second == got) {
                reference.erase(it);
                break;
              }
            }
          }
        }
    }
    ASSERT_EQ(set.GetCount(), int32_t(reference.size()));
  }
  std::vector<uint64_t> expected;
  for (auto& [k, v] : reference) expected.push_back(k);
  EXPECT_EQ(Keys(set), expected);
}

TEST(ZnxSortedSet, FindInsertPosition) {
  struct Item {
    int32_t key;
    int32_t pad;
  };
  const Item items[] = {{1, 0}, {3, 0}, {3, 0}, {8, 0}};
  auto compare = [](const void* item, const void* key) {
    const int32_t a = static_cast<const Item*>(item)->key;
    const int32_t b = *static_cast<const int32_t*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
  };
  struct Case {
    int32_t key;
    int32_t count;
    int32_t position;
    bool found;
  };
  // An empty array gives 0; keys below, between and above the items give 0, 1 and 4; the present
  // keys 8 and 1 give their own positions 3 and 0.
  for (const Case& c : {Case{5, 0, 0, false}, Case{0, 4, 0, false}, Case{2, 4, 1, false},
                        Case{9, 4, 4, false}, Case{8, 4, 3, true}, Case{1, 4, 0, true}}) {
    int32_t n = c.count;
    // FindInsertPosition receives the item count through n and leaves the position in it; it
    // returns true when an equal key exists.
    EXPECT_EQ(ZnxSortedSet::FindInsertPosition(&c.key, items, &n, sizeof(Item), compare), c.found)
        << c.key;
    EXPECT_EQ(n, c.position) << c.key;
  }
  int32_t n = 4;
  const int32_t three = 3;
  EXPECT_TRUE(ZnxSortedSet::FindInsertPosition(&three, items, &n, sizeof(Item), compare));
  // Key 3 appears twice, so either of its positions is accepted.
  EXPECT_TRUE(n == 1 || n == 2);
}

}  // namespace
