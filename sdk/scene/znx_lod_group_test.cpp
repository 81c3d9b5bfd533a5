/*
 * Checks ZnxLODGroup on one fresh group per test: its defaults, appending and overwriting
 * thresholds, percentage mode, display levels, levels created directly under a list, and copying.
 * Cm builds centimetre distances, and Children counts a list's children directly, apart from the
 * group's cached count, so a test can tell what really exists.
 */
#include "sdk/scene/znx_lod_group.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"

namespace {

class LODGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mGroup = ZnxLODGroup::Create(mManager, "lod");
  }
  void TearDown() override { mManager->Destroy(); }

  static ZnxDistance Cm(float value) { return ZnxDistance(value, "cm"); }
  static int32_t Children(const ZnxProperty& list) {
    int32_t count = 0;
    for (ZnxProperty c = list.GetChild(); c.IsValid(); c = c.GetNextSibling()) ++count;
    return count;
  }

  ZnxManager* mManager = nullptr;
  ZnxLODGroup* mGroup = nullptr;
};

TEST_F(LODGroupTest, NewGroup) {
  EXPECT_EQ(mGroup->GetAttributeType(), ZnxNodeAttribute::eLODGroup);
  EXPECT_STREQ(mGroup->GetKindName(), "LodGroup");
  EXPECT_STREQ(mGroup->GetKindFlags().GetStringAt(0), "LodGroup");
  EXPECT_DOUBLE_EQ(mGroup->MinDistance.Get<double>(), -100.0);
  EXPECT_DOUBLE_EQ(mGroup->MaxDistance.Get<double>(), 100.0);
  EXPECT_EQ(mGroup->GetNumThresholds(), 0);
  EXPECT_EQ(mGroup->GetNumDisplayLevels(), 0);
  // A value the getter must leave alone, since there is no level 0.
  ZnxDistance untouched = Cm(9.0f);
  EXPECT_FALSE(mGroup->GetThreshold(0, untouched));
  EXPECT_EQ(untouched, Cm(9.0f));
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetNodeAttribute(mGroup);
  EXPECT_EQ(node->GetLodGroupAttribute(), mGroup);
}

TEST_F(LODGroupTest, ThresholdsAppendWithoutHoles) {
  for (float d : {10.0f, 20.0f, 30.0f}) EXPECT_TRUE(mGroup->AddThreshold(Cm(d)));
  EXPECT_EQ(mGroup->GetNumThresholds(), 3);
  EXPECT_TRUE(mGroup->Thresholds.Find("Level2").IsValid());
  // Past the end, negative: refused, nothing created.
  EXPECT_FALSE(mGroup->SetThreshold(5, Cm(1.0f)));
  EXPECT_FALSE(mGroup->SetThreshold(-1, Cm(1.0f)));
  EXPECT_FALSE(mGroup->Thresholds.Find("Level5").IsValid());
  EXPECT_EQ(Children(mGroup->Thresholds), 3);
  // At the end: appends; inside: overwrites.
  EXPECT_TRUE(mGroup->SetThreshold(3, Cm(40.0f)));
  EXPECT_TRUE(mGroup->SetThreshold(1, Cm(25.0f)));
  EXPECT_EQ(mGroup->GetNumThresholds(), 4);
  ZnxDistance d;
  EXPECT_TRUE(mGroup->GetThreshold(1, d));
  EXPECT_EQ(d, Cm(25.0f));
  EXPECT_TRUE(mGroup->GetThreshold(3, d));
  EXPECT_EQ(d, Cm(40.0f));
  // Index 4 now equals the count, but a getter never appends.
  EXPECT_FALSE(mGroup->GetThreshold(4, d));
  double percentage = -1.0;
  // Read in the wrong mode, the call fails but still fills in the number of the 10 cm level.
  EXPECT_FALSE(mGroup->GetThresholdPercentage(0, percentage));
  EXPECT_DOUBLE_EQ(percentage, 10.0);
}

TEST_F(LODGroupTest, PercentageMode) {
  mGroup->ThresholdsUsedAsPercentage.Set(true);
  // While percentages are on, both distance setters are refused.
  EXPECT_FALSE(mGroup->AddThreshold(Cm(10.0f)));
  EXPECT_FALSE(mGroup->SetThreshold(0, Cm(10.0f)));
  EXPECT_TRUE(mGroup->AddThresholdPercentage(25.0));
  double percentage = 0.0;
  EXPECT_TRUE(mGroup->GetThresholdPercentage(0, percentage));
  EXPECT_DOUBLE_EQ(percentage, 25.0);
  // The distance is filled, but the mode does not match.
  ZnxDistance d;
  EXPECT_FALSE(mGroup->GetThreshold(0, d));
  EXPECT_FLOAT_EQ(d.Value(), 25.0f);
  // A percentage is kept in a unit whose scale factor and multiplier are both 1.
  EXPECT_DOUBLE_EQ(d.GetUnit().GetScaleFactor(), 1.0);
  EXPECT_DOUBLE_EQ(d.GetUnit().GetMultiplier(), 1.0);
  mGroup->ThresholdsUsedAsPercentage.Set(false);
  // With percentages off again, the percentage setter is refused.
  EXPECT_FALSE(mGroup->AddThresholdPercentage(30.0));
}

TEST_F(LODGroupTest, DisplayLevels) {
  EXPECT_TRUE(mGroup->AddDisplayLevel(1));
  EXPECT_TRUE(mGroup->AddDisplayLevel(2));
  // Index 3 is beyond the count of 2.
  EXPECT_FALSE(mGroup->SetDisplayLevel(3, 0));
  int32_t value = -1;
  EXPECT_TRUE(mGroup->GetDisplayLevel(1, value));
  EXPECT_EQ(value, 2);
  value = -1;
  // Equal to the count, beyond it, negative: false, out value untouched.
  for (int32_t index : {2, 3, -1}) {
    EXPECT_FALSE(mGroup->GetDisplayLevel(index, value)) << index;
  }
  EXPECT_EQ(value, -1);
  // Display levels are stored with the enum data type.
  EXPECT_STREQ(mGroup->DisplayLevels.Find("Level0").GetDataType().GetName(), "Enum");
}

TEST_F(LODGroupTest, LevelsFromElsewhereAreCountedOnFirstUse) {
  // As a reader leaves them: two threshold children the counts have not seen.
  ZnxProperty::CreateUnder(mGroup->Thresholds, ZnxDistanceDT, "Level0", "").Set(Cm(5.0f));
  ZnxProperty::CreateUnder(mGroup->Thresholds, ZnxDistanceDT, "Level1", "").Set(Cm(6.0f));
  EXPECT_EQ(mGroup->GetNumThresholds(), 2);
  EXPECT_TRUE(mGroup->AddThreshold(Cm(7.0f)));
  EXPECT_TRUE(mGroup->Thresholds.Find("Level2").IsValid());
  // A level removed by someone else inside the list is refused, not re-created.
  ASSERT_TRUE(mGroup->Thresholds.Find("Level1").Destroy());
  // The cached count is still 3, so index 1 passes the range test, but no child by that name is
  // found.
  EXPECT_FALSE(mGroup->SetThreshold(1, Cm(1.0f)));
}

TEST_F(LODGroupTest, CopyHoldsTheSourceLevels) {
  ZnxLODGroup* copy = ZnxLODGroup::Create(mManager, "copy");
  for (float d : {1.0f, 2.0f, 3.0f}) copy->AddThreshold(Cm(d));
  mGroup->AddThreshold(Cm(10.0f));
  mGroup->AddThreshold(Cm(20.0f));
  // The copy had three thresholds of its own; after copying it holds only the source's two.
  copy->Copy(*mGroup);
  EXPECT_EQ(copy->GetNumThresholds(), 2);
  ZnxDistance d;
  EXPECT_TRUE(copy->GetThreshold(1, d));
  EXPECT_EQ(d, Cm(20.0f));
  EXPECT_FALSE(copy->GetThreshold(2, d));
  // The zeroed count lets the copy append at index 2.
  EXPECT_TRUE(copy->AddThreshold(Cm(30.0f)));
  EXPECT_EQ(copy->GetNumThresholds(), 3);
  // The source keeps its own two levels.
  EXPECT_EQ(mGroup->GetNumThresholds(), 2);
}

}  // namespace
