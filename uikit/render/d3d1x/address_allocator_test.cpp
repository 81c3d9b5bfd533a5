// The address allocator and the render-side hash map against plain models under random
// operation streams, and the worked examples.

#include "uikit/render/d3d1x/address_allocator.h"

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/d3d1x/hash_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace Calyxa::Render {
namespace {

// Free ranges in a sorted map: best fit by a scan (smallest sufficient size, lowest start among
// equals), neighbours merged on free.
class FreeRangeModel {
 public:
  // Scans in start order; the strict less-than keeps the first of equal sizes, which is the lowest
  // start, as the allocator does. A fit takes the low end: a 20-unit block at 20 serving 10 leaves
  // {30: 10}.
  uint64_t Alloc(uint64_t n) {
    auto best = ranges.end();
    for (auto i = ranges.begin(); i != ranges.end(); ++i) {
      if (i->second >= n && (best == ranges.end() || i->second < best->second)) best = i;
    }
    if (best == ranges.end()) return AddressAllocator::kFailed;
    const uint64_t start = best->first, size = best->second;
    ranges.erase(best);
    if (size > n) ranges[start + n] = size - n;
    return start;
  }
  // Merges with the right neighbour by an exact lookup of the range's end, then with the block
  // just below its start when that block ends at a. Returns the merged size, as
  // AddressAllocator::Free does.
  uint64_t Free(uint64_t a, uint64_t n) {
    uint64_t start = a, size = n;
    auto right = ranges.find(a + n);
    if (right != ranges.end()) {
      size += right->second;
      ranges.erase(right);
    }
    // Taken after the right neighbour's erase, so no iterator held here is invalidated by it.
    auto after = ranges.lower_bound(a);
    if (after != ranges.begin()) {
      auto left = std::prev(after);
      if (left->first + left->second == a) {
        start = left->first;
        size += left->second;
        ranges.erase(left);
      }
    }
    ranges[start] = size;
    return size;
  }
  std::map<uint64_t, uint64_t> ranges;
};

TEST(AddressAllocatorTest, WorkedExamples) {
  AddressAllocator a;
  a.AddFreeRange(0, 10);
  a.AddFreeRange(20, 20);
  // Blocks of 10 at 0 and 20 at 20: a request of 10 takes the exact fit at 0 although the block at
  // 20 also fits.
  EXPECT_EQ(a.Alloc(10), 0u) << "the exact fit, not the first large enough";
  EXPECT_EQ(a.GetBlocks(), (std::map<uint64_t, uint64_t>{{20, 20}}));
  EXPECT_EQ(a.Alloc(100), AddressAllocator::kFailed);
  EXPECT_EQ(a.GetBlocks(), (std::map<uint64_t, uint64_t>{{20, 20}})) << "a failed request changes nothing";
  EXPECT_EQ(a.Free(0, 10), 10u);
  // Once 0-9 is back it is the exact fit again; the next 10 units then come from the low end of
  // the block at 20.
  EXPECT_EQ(a.Alloc(10), 0u);
  EXPECT_EQ(a.Alloc(10), 20u);
  // {0-9, 20-29} free once 0-9 is given back; freeing 10-19 joins all three.
  a.Clear();
  a.AddFreeRange(0, 10);
  a.AddFreeRange(20, 10);
  EXPECT_EQ(a.Free(10, 10), 30u);
  EXPECT_EQ(a.GetBlocks(), (std::map<uint64_t, uint64_t>{{0, 30}}));
  // Touching only its right neighbour, the freed range becomes that block's start.
  a.Clear();
  a.AddFreeRange(50, 10);
  EXPECT_EQ(a.Free(40, 10), 20u);
  EXPECT_EQ(a.GetBlocks(), (std::map<uint64_t, uint64_t>{{40, 20}}));
  // A zero-unit free reports 0 and adds nothing, as the block map in the next check shows.
  EXPECT_EQ(a.Free(7, 0), 0u);
  // A whole buffer's range given back; a range over a gap is refused.
  EXPECT_TRUE(a.RemoveRange(45, 5));
  EXPECT_EQ(a.GetBlocks(), (std::map<uint64_t, uint64_t>{{40, 5}, {50, 10}}));
  // 42-51 spans the gap just taken out, so it is refused; the free total stays 5 + 10 = 15.
  EXPECT_FALSE(a.RemoveRange(42, 10));
  EXPECT_EQ(a.GetFreeSize(), 15u);
}

// Each round starts from an empty allocator and model. After every step, the returned address and
// the whole block map must agree.
TEST(AddressAllocatorTest, AgreesWithAPlainModelUnderRandomStreams) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 20; ++round) {
    AddressAllocator a;
    FreeRangeModel m;
    // Two buffers' spaces, as the mesh sets add them.
    for (uint64_t buffer : {0u, 1u}) {
      // Shifting the buffer index left by 24 puts the two 4096-unit spaces far apart, so they can
      // never merge.
      a.AddFreeRange(buffer << 24, 4096);
      m.Free(buffer << 24, 4096);
    }
    std::vector<std::pair<uint64_t, uint64_t>> live;
    for (int step = 0; step < 2000; ++step) {
      // Allocates in three steps out of five, and always when nothing is live. Sizes are 1-40
      // three times in four, otherwise 1-900, so large requests start failing as the spaces
      // fragment.
      if (live.empty() || rng() % 5 < 3) {
        const uint64_t n = 1 + rng() % (rng() % 4 ? 40 : 900);
        const uint64_t got = a.Alloc(n);
        ASSERT_EQ(got, m.Alloc(n)) << "round " << round << " step " << step;
        if (got != AddressAllocator::kFailed) live.push_back({got, n});
      } else {
        const size_t i = rng() % live.size();
        // Frees a random live range; moving the last entry into its place removes it without
        // shifting the rest.
        ASSERT_EQ(a.Free(live[i].first, live[i].second), m.Free(live[i].first, live[i].second));
        live[i] = live.back();
        live.pop_back();
      }
      ASSERT_EQ(a.GetBlocks(), m.ranges) << "round " << round << " step " << step;
    }
    uint64_t free = 0;
    for (auto& r : m.ranges) free += r.second;
    EXPECT_EQ(a.GetFreeSize(), free);
  }
}

class HashMapTest : public Calyxa::Testing::KitTest {};

// Keys come from 0-299, so sets, removes and finds keep hitting the same keys; the counts are
// compared after every step.
TEST_F(HashMapTest, AgreesWithUnorderedMapUnderRandomStreams) {
  std::mt19937 rng(7);
  HashMap<uint32_t, uint64_t> map;
  std::unordered_map<uint32_t, uint64_t> model;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t key = rng() % 300;
    switch (rng() % 3) {
      case 0: {
        const uint64_t value = rng();
        ASSERT_TRUE(map.Set(key, value));
        model[key] = value;
        break;
      }
      case 1:
        // Remove's result must say whether the key was there, just as the model's erase count
        // does.
        EXPECT_EQ(map.Remove(key), model.erase(key) == 1);
        break;
      default: {
        uint64_t* found = map.Find(key);
        auto it = model.find(key);
        ASSERT_EQ(found != nullptr, it != model.end()) << "key " << key << " step " << step;
        if (found) {
          EXPECT_EQ(*found, it->second);
        }
      }
    }
    ASSERT_EQ(map.GetCount(), model.size());
  }
  size_t visited = 0;
  // Counting the visits, together with the per-key check, shows that ForEach reaches each live key
  // once with its current value.
  map.ForEach([&](uint32_t key, uint64_t value) {
    ++visited;
    EXPECT_EQ(model.at(key), value);
  });
  EXPECT_EQ(visited, model.size());
}

TEST_F(HashMapTest, GrowsPastFourFifthsAndChainsKeysOfOneSlot) {
  HashMap<uint64_t, int> map;
  for (uint64_t k = 0; k < 7; ++k) ASSERT_TRUE(map.Add(k, int(k)));
  // Growth is expected when the count before an add, times 5, exceeds the capacity times 4; the
  // capacity then doubles from 8 to 16.
  EXPECT_EQ(map.GetCapacity(), 8u) << "6 x 5 <= 32 left it alone at the seventh";
  ASSERT_TRUE(map.Add(7, 7));
  EXPECT_EQ(map.GetCapacity(), 16u) << "7 x 5 > 32 grew it at the eighth";
  for (uint64_t k = 0; k < 8; ++k) ASSERT_TRUE(map.Find(k) && *map.Find(k) == int(k));
  // Keys whose natural slots agree in a table of 8: each is found through the chain.
  HashMap<uint64_t, int> chained;
  std::vector<uint64_t> same;
  const uint64_t zero = 0;
  // The key's bytes masked by 7 give its slot in an 8-entry table; collecting three keys that
  // share zero's slot forces a chain.
  const uint64_t home = HashMapHashBytes(&zero, sizeof(zero)) & 7;
  for (uint64_t k = 0; same.size() < 3; ++k) {
    if ((HashMapHashBytes(&k, sizeof(k)) & 7) == home) same.push_back(k);
  }
  for (size_t i = 0; i < same.size(); ++i) ASSERT_TRUE(chained.Add(same[i], int(i)));
  for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(*chained.Find(same[i]), int(i));
  // Removing the chain's first key must still leave the later keys reachable.
  EXPECT_TRUE(chained.Remove(same[0]));
  EXPECT_EQ(chained.Find(same[0]), nullptr);
  EXPECT_EQ(*chained.Find(same[2]), 2);
  // A request for 100 is expected to give capacity 128, and the chained keys must survive the
  // rehash; Resize(0) then empties the map.
  ASSERT_TRUE(chained.Resize(100));
  EXPECT_EQ(chained.GetCapacity(), 128u);
  EXPECT_EQ(*chained.Find(same[1]), 1);
  ASSERT_TRUE(chained.Resize(0));
  EXPECT_EQ(chained.GetCount(), 0u);
}

TEST_F(HashMapTest, CountedValuesAreHeldOnce) {
  struct Counted : RefCountBase {};
  // Each object starts with its creator's reference, so the map's own hold shows as 2. The Release
  // calls at the end give back the creators' references.
  auto* a = new Counted;
  auto* b = new Counted;
  {
    HashMap<uint32_t, Counted*, HashMapCountedValues> map;
    ASSERT_TRUE(map.Set(1, a));
    EXPECT_EQ(a->GetRefCount(), 2);
    ASSERT_TRUE(map.Set(1, b));
    EXPECT_EQ(a->GetRefCount(), 1) << "the replaced value is released";
    EXPECT_EQ(b->GetRefCount(), 2);
  }
  EXPECT_EQ(b->GetRefCount(), 1) << "clearing the map releases what it held";
  a->Release();
  b->Release();
}

}  // namespace
}  // namespace Calyxa::Render
