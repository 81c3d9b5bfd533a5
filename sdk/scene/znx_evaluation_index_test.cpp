#include "sdk/scene/znx_evaluation_index.h"

#include "sdk/scene/znx_evaluation_index_pool.h"
#include "sdk/scene/znx_evaluation_index_regions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct EvaluationIndexTestKey {
  int64_t mA;
  int32_t mB;
  bool operator==(const EvaluationIndexTestKey& other) const {
    return mA == other.mA && mB == other.mB;
  }
};

// Every key collides into a handful of slots: the probing, not the hash, must keep them apart.
struct EvaluationIndexPoorHasher {
  static uint64_t Hash(const EvaluationIndexTestKey& key) { return uint64_t(key.mB % 3); }
};

struct EvaluationIndexGoodHasher {
  static uint64_t Hash(const EvaluationIndexTestKey& key) {
    return ZnxEvaluationIndexMix(uint64_t(key.mA) * 31 + uint64_t(key.mB));
  }
};

template <typename Hasher>
void CheckEvaluationIndex(int count) {
  ZnxEvaluationIndex<EvaluationIndexTestKey, int, Hasher> index;
  std::vector<int> values(count);
  for (int i = 0; i < count; ++i) {
    values[i] = i;
    // Keys that differ in one field only.
    index.Insert({i / 2, i % 2}, &values[i]);
  }
  EXPECT_EQ(index.GetCount(), count);
  for (int i = 0; i < count; ++i) ASSERT_EQ(index.Find({i / 2, i % 2}), &values[i]) << i;
  EXPECT_EQ(index.Find({count, 0}), nullptr);
  EXPECT_EQ(index.Find({0, 7}), nullptr);
  int64_t sum = 0, visited = 0;
  index.ForEach([&](int* v) { sum += *v, ++visited; });
  EXPECT_EQ(visited, count);
  EXPECT_EQ(sum, int64_t(count) * (count - 1) / 2);
  index.Clear();
  EXPECT_EQ(index.GetCount(), 0);
  EXPECT_EQ(index.Find({0, 0}), nullptr);
  index.Insert({5, 5}, &values[0]);
  EXPECT_EQ(index.Find({5, 5}), &values[0]);
}

TEST(ZnxEvaluationIndexTest, FindsEveryKeyAcrossGrowth) {
  CheckEvaluationIndex<EvaluationIndexGoodHasher>(20000);
  CheckEvaluationIndex<EvaluationIndexPoorHasher>(500);
}

// Keys are addresses that are never read. Each row lays its keys out another way: many to a
// region (nodes made one after the other), one per region, and keys that jump between two
// regions at every step, so that the region kept from the last lookup is the wrong one.
TEST(ZnxEvaluationIndexTest, RegionIndexFindsEveryKeyWhereverItLies) {
  struct Layout {
    const char* name;
    uintptr_t start;
    uintptr_t step;
    int count;
    bool alternate;
  };
  const Layout layouts[] = {
      {"dense", 0x10000000, 1400, 5000, false},
      {"one per region", 0x20000000, 3 << 20, 300, false},
      {"across a region's edge", (uintptr_t{0x30} << 20) - 8 * 1400, 1400, 16, false},
      {"two regions in turns", 0x40000000, 1400, 4000, true},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    auto keyAt = [&](int i) {
      uintptr_t at = layout.start + uintptr_t(layout.alternate ? i / 2 : i) * layout.step;
      if (layout.alternate && i % 2 == 1) at += uintptr_t{64} << 20;
      return reinterpret_cast<const int*>(at);
    };
    ZnxEvaluationRegionIndex<const int*, int> index;
    std::vector<int> values(size_t(layout.count));
    for (int i = 0; i < layout.count; ++i) {
      values[size_t(i)] = i;
      ASSERT_EQ(index.Find(keyAt(i)), nullptr) << i;
      index.Insert(keyAt(i), &values[size_t(i)]);
    }
    EXPECT_EQ(index.GetCount(), layout.count);
    for (int i = layout.count - 1; i >= 0; --i) ASSERT_EQ(index.Find(keyAt(i)), &values[size_t(i)]);
    // Next to a key, in a known region, and in a region no key lies in.
    EXPECT_EQ(index.Find(reinterpret_cast<const int*>(layout.start + 8)), nullptr);
    EXPECT_EQ(index.Find(reinterpret_cast<const int*>(layout.start + (uintptr_t{1} << 40))),
              nullptr);
    int64_t sum = 0, visited = 0;
    index.ForEach([&](int* v) { sum += *v, ++visited; });
    EXPECT_EQ(visited, layout.count);
    EXPECT_EQ(sum, int64_t(layout.count) * (layout.count - 1) / 2);
    index.Clear();
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.Find(keyAt(0)), nullptr);
    index.Insert(keyAt(1), &values[0]);
    EXPECT_EQ(index.Find(keyAt(1)), &values[0]);
    EXPECT_EQ(index.Find(keyAt(0)), nullptr);
  }
}

// Tables carved from shared blocks: every table taken must stay apart from every other one
// still held, including tables handed out again after their return, and past the largest
// pooled size.
TEST(ZnxEvaluationIndexTest, PooledTablesNeverOverlap) {
  ZnxEvaluationTablePool pool;
  struct Held {
    unsigned char* table;
    size_t bytes;
    unsigned char mark;
  };
  std::vector<Held> held;
  auto take = [&](size_t bytes) {
    const unsigned char mark = static_cast<unsigned char>(held.size() * 37 + 1);
    auto* table = static_cast<unsigned char*>(pool.Take(bytes));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 16, 0u);
    for (size_t i = 0; i < bytes; ++i) table[i] = mark;
    held.push_back({table, bytes, mark});
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t bytes = 256; bytes <= (size_t{2} << 20); bytes *= 2) take(bytes);
    for (int i = 0; i < 300; ++i) take(size_t{256} << (i % 8));
    // Every other table back, and as many taken again, to be reused.
    for (size_t i = 0; i < held.size(); i += 2) {
      pool.Give(held[i].table, held[i].bytes);
      held[i].table = nullptr;
    }
    std::vector<Held> kept;
    for (const Held& h : held) {
      if (h.table) kept.push_back(h);
    }
    held = kept;
    for (int i = 0; i < 100; ++i) take(size_t{256} << (i % 8));
  }
  for (const Held& h : held) {
    for (size_t i = 0; i < h.bytes; ++i) ASSERT_EQ(h.table[i], h.mark);
  }
  for (const Held& h : held) pool.Give(h.table, h.bytes);
  pool.Release();
}

}  // namespace
