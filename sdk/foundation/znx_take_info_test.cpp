/*
 * Checks a take's defaults and that copy construction and assignment give deep copies whose layers
 * outlive the source. Also checks that ZnxItemCountList refuses items in its base form, keeps them
 * in order through an appending subclass, and copies them with Assign.
 */
#include "sdk/foundation/znx_take_info.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_item_count_list.h"

namespace {

TEST(ZnxTakeInfo, StartsEmptyAndSelected) {
  ZnxTakeInfo take;
  EXPECT_EQ(take.mCurrentLayer, -1);
  EXPECT_TRUE(take.mSelected);
  EXPECT_EQ(take.mValue32, 1);
  EXPECT_EQ(take.mValue64, 0);
  EXPECT_TRUE(take.mName.IsEmpty() && take.mImportName.IsEmpty() && take.mDescription.IsEmpty());
  EXPECT_EQ(take.mLocalTimeSpan, ZnxTimeSpan());
  EXPECT_EQ(take.mReferenceTimeSpan, ZnxTimeSpan());
  EXPECT_EQ(take.GetLayerCount(), 0);
  EXPECT_EQ(take.GetLayer(0), nullptr);
}

TEST(ZnxTakeInfo, CopiesOwnTheirLayers) {
  // The source is heap-allocated and deleted before the checks, so the copies must hold records of
  // their own.
  auto* source = ZnxNew<ZnxTakeInfo>();
  source->mName = "Walk";
  source->mImportName = "Walk";
  source->mDescription = "loop";
  source->mSelected = false;
  source->mLocalTimeSpan = ZnxTimeSpan(ZnxTime(1), ZnxTime(9));
  source->mValue64 = 77;
  source->mValue32 = 3;
  source->AddLayer("Base", 1);
  source->AddLayer("Arms", 2);
  source->mCurrentLayer = 1;

  ZnxTakeInfo copy(*source);
  ZnxTakeInfo assigned;
  // The assignment must drop this stale layer, leaving exactly the two source layers.
  assigned.AddLayer("stale", 9);
  assigned = *source;
  const auto& same = assigned;  // through a reference: no compiler warning for self-assignment
  assigned = same;
  ZnxDelete(source);

  for (const ZnxTakeInfo* t : {&copy, &assigned}) {
    EXPECT_EQ(t->mName, "Walk");
    EXPECT_EQ(t->mDescription, "loop");
    EXPECT_FALSE(t->mSelected);
    EXPECT_EQ(t->mLocalTimeSpan, ZnxTimeSpan(ZnxTime(1), ZnxTime(9)));
    EXPECT_EQ(t->mValue64, 77);
    EXPECT_EQ(t->mValue32, 3);
    EXPECT_EQ(t->mCurrentLayer, 1);
    ASSERT_EQ(t->GetLayerCount(), 2);
    EXPECT_EQ(t->GetLayer(0)->mName, "Base");
    EXPECT_EQ(t->GetLayer(1)->mName, "Arms");
    EXPECT_EQ(t->GetLayer(1)->mId, 2);
  }
  // Different addresses at the same index show that each copy made its own records.
  EXPECT_NE(copy.GetLayer(0), assigned.GetLayer(0));
}

class AppendingList : public ZnxItemCountList {
 public:
  // The base AddItem returns false and stores nothing; this subclass stores through AppendItem.
  bool AddItem(const char* name, int32_t count) override { return AppendItem(name, count); }
};

TEST(ZnxItemCountList, BaseTakesNothingAndAssignCopiesInOrder) {
  ZnxItemCountList base;
  EXPECT_FALSE(base.AddItem("Model", 3));
  EXPECT_EQ(base.GetCount(), 0);

  AppendingList announced;
  EXPECT_TRUE(announced.AddItem("Model", 3));
  EXPECT_TRUE(announced.AddItem("Material", 2));
  ZnxItemCountList copy;
  copy.Assign(announced);
  // Assigning the list to itself keeps its two items.
  copy.Assign(copy);
  announced.Clear();
  EXPECT_EQ(announced.GetCount(), 0);

  ASSERT_EQ(copy.GetCount(), 2);
  ZnxString name;
  int32_t count = 0;
  int32_t total = 0;
  const char* expected[] = {"Model", "Material"};
  for (int32_t i = 0; i < copy.GetCount(); ++i) {
    ASSERT_TRUE(copy.GetItem(i, &name, &count));
    EXPECT_EQ(name, expected[i]);
    total += count;
  }
  EXPECT_EQ(total, 5);
  EXPECT_FALSE(copy.GetItem(2, &name, &count));
  // GetItem refuses indexes outside 0 to count-1 and accepts null output pointers for an index in
  // range.
  EXPECT_FALSE(copy.GetItem(-1, nullptr, nullptr));
  EXPECT_TRUE(copy.GetItem(0, nullptr, nullptr));
}

}  // namespace
