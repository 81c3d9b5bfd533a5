#include "sdk/object/znx_graph_epoch.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_link_point.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

// Caches derived from the graph trust it while the epoch stands: every kind of change to a
// connection list or a property tree must move it, whether anyone is told or not.
class GraphEpochTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mHolder = ZnxObject::Create(mManager, "holder");
    mFirst = ZnxObject::Create(mManager, "first");
    mSecond = ZnxObject::Create(mManager, "second");
    mValue = ZnxProperty::Create(mHolder, ZnxNumberDT, "Value");
  }
  void TearDown() override { mManager->Destroy(); }

  // True when the step moved the epoch.
  template <typename Step>
  bool Moves(Step step) {
    const uint64_t before = ZnxGraphEpoch();
    step();
    return ZnxGraphEpoch() != before;
  }

  ZnxManager* mManager = nullptr;
  ZnxObject* mHolder = nullptr;
  ZnxObject* mFirst = nullptr;
  ZnxObject* mSecond = nullptr;
  ZnxProperty mValue;
};

TEST_F(GraphEpochTest, EveryChangeOfLinksOrPropertyTreesMovesIt) {
  EXPECT_NE(ZnxGraphEpoch(), 0u);
  EXPECT_TRUE(Moves([&] { ASSERT_TRUE(mValue.ConnectSource(mFirst)); }));
  EXPECT_TRUE(Moves([&] { ASSERT_TRUE(mValue.ConnectSource(mSecond)); }));
  // Reading, and asking for a filtered view, change nothing.
  EXPECT_FALSE(Moves([&] {
    EXPECT_EQ(mValue.CountSources(), 2);
    EXPECT_EQ(mValue.GetSource(1), mSecond);
    double value = 0.0;
    mValue.Get(&value, 12);
  }));
  EXPECT_FALSE(Moves([&] { mValue.Set(3.0); }));

  EXPECT_TRUE(Moves([&] { ASSERT_TRUE(mValue.DisconnectSource(mFirst)); }));
  EXPECT_TRUE(Moves([&] { mSecond->DropAllConnections(); }));  // nobody is told
  EXPECT_EQ(mValue.CountSources(), 0);

  ZnxProperty child;
  EXPECT_TRUE(Moves([&] { child = ZnxProperty::CreateUnder(mValue, ZnxNumberDT, "Child"); }));
  ASSERT_TRUE(child.IsValid());
  EXPECT_TRUE(Moves([&] { ASSERT_TRUE(child.Destroy()); }));
  // Destroying an object takes its links with it.
  ASSERT_TRUE(mValue.ConnectSource(mFirst));
  EXPECT_TRUE(Moves([&] { mFirst->Destroy(); }));
  EXPECT_EQ(mValue.CountSources(), 0);
}

TEST(GraphEpochLinkTest, ReorderingAndWipingSourcesMoveIt) {
  ZnxLinkPoint holder, a, b;
  ASSERT_TRUE(holder.ConnectSource(&a, 0));
  ASSERT_TRUE(holder.ConnectSource(&b, 0));
  uint64_t before = ZnxGraphEpoch();
  ASSERT_TRUE(holder.MoveSourceTo(1, 0));
  EXPECT_EQ(holder.GetSource(0), &b);
  EXPECT_NE(ZnxGraphEpoch(), before);
  before = ZnxGraphEpoch();
  holder.DetachSourcesWithoutNotify();
  EXPECT_EQ(holder.GetSourceCount(), 0);
  EXPECT_NE(ZnxGraphEpoch(), before);
}

}  // namespace
