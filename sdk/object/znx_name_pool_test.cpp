#include "sdk/object/znx_name_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_string.h"

namespace {

class ZnxNamePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ZnxNamePool::Create(); }
  void TearDown() override { ZnxNamePool::Destroy(); }
};

TEST_F(ZnxNamePoolTest, InterningSharesEntries) {
  const std::string built = std::string("Lcl ") + "Translation";
  ZnxPooledName a("Lcl Translation");
  ZnxPooledName b(built.c_str());
  ZnxPooledName upper("LCL TRANSLATION");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GetString(), b.GetString());
  EXPECT_NE(a, upper);  // byte for byte: case matters
  EXPECT_STREQ(a.CStr(), "Lcl Translation");
  EXPECT_EQ(ZnxNamePool::GetCount(), 2);

  ZnxPooledName copy(a);
  EXPECT_EQ(copy, a);
  copy.Clear();
  EXPECT_TRUE(copy.IsNull());
  EXPECT_STREQ(copy.CStr(), "");
  EXPECT_FALSE(a.IsNull());  // clearing one handle leaves the entry alone

  // A null text: the constructor interns the empty text, Assign gives the null handle.
  ZnxPooledName empty(nullptr);
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty, ZnxPooledName(""));
  empty.Assign(nullptr);
  EXPECT_TRUE(empty.IsNull());
  empty.Assign("Lcl Translation");
  EXPECT_EQ(empty, a);
  ZnxNamePool::Create();  // a second create keeps the pool
  EXPECT_EQ(ZnxPooledName("Lcl Translation"), a);
}

// Worker threads of importers intern names while other threads do: each text still gets one
// entry, and every thread sees the same one.
TEST_F(ZnxNamePoolTest, ThreadsInterningTogetherShareEntries) {
  constexpr int kThreads = 4;
  constexpr int kNames = 5000;
  std::vector<std::vector<const ZnxString*>> seen(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen, &ready] {
      // Start together, so that the inserts overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kNames; ++i) {
        // Each thread walks the names from a different start, so inserts collide.
        const int n = (i + t * 97) % kNames;
        seen[t].push_back(ZnxPooledName(("name " + std::to_string(n)).c_str()).GetString());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ZnxNamePool::GetCount(), kNames);
  for (int t = 1; t < kThreads; ++t) {
    for (int i = 0; i < kNames; ++i) {
      const int n = (i + t * 97) % kNames;
      EXPECT_EQ(seen[t][i], seen[0][n]) << "name " << n << " on thread " << t;
    }
  }
  EXPECT_STREQ(seen[2][0]->CStr(), "name 194");
}

TEST(ZnxNamePool, NoPoolGivesNullHandles) {
  ASSERT_FALSE(ZnxNamePool::Exists());
  EXPECT_TRUE(ZnxPooledName("x").IsNull());
  ZnxNamePool::Create();
  EXPECT_FALSE(ZnxPooledName("x").IsNull());
  ZnxNamePool::Destroy();
  ZnxNamePool::Destroy();
  ZnxPooledName after("x");
  EXPECT_TRUE(after.IsNull());
  EXPECT_STREQ(after.CStr(), "");
}

TEST(ZnxNameId, PairsGetStableIds) {
  // Ids are process-wide: compare with the first id this test sees.
  const ZnxNameId first("map1", "UVMapName");
  const ZnxNameId second("map2", "UVMapName");
  const ZnxNameId swapped("UVMapName", "map1");
  const ZnxNameId reversed("b", "a");
  const ZnxNameId pair("a", "b");
  EXPECT_GE(first.GetValue(), 1);
  EXPECT_EQ(second.GetValue(), first.GetValue() + 1);
  EXPECT_EQ(ZnxNameId("map1", "UVMapName"), first);
  EXPECT_NE(swapped, first);
  EXPECT_NE(reversed, pair);
  EXPECT_EQ(ZnxNameId("b", "a"), reversed);
  EXPECT_EQ(ZnxNameId(nullptr, nullptr), ZnxNameId("", ""));
  EXPECT_EQ(ZnxNameId("a", "b").GetValue(), pair.GetValue());
}

}  // namespace
