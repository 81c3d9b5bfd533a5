#include "sdk/scene/znx_evaluation_index.h"

#include <gtest/gtest.h>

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

}  // namespace
