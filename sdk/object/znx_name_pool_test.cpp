#include "sdk/object/znx_name_pool.h"

#include <gtest/gtest.h>

#include <string>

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
