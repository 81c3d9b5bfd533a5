/*
 * Drives one table through refused names, repeated adds, lookups, reordering and clearing.
 */
#include "sdk/io/native/writer/znx_object_type_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> TableNames(const ZnxObjectTypeTable& table) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < table.GetCount(); ++i) names.push_back(table.GetAt(i)->mTypeName.CStr());
  return names;
}

TEST(ObjectTypeTable, AddsCountsAndMoves) {
  ZnxObjectTypeTable table;
  EXPECT_FALSE(table.Add("", ZnxClassId(), true));
  EXPECT_FALSE(table.Add(nullptr, ZnxClassId(), true));
  // Seven accepted adds over five distinct names: the total counts all seven, while the three
  // Model adds make one entry whose count is 3.
  for (const char* name : {"Texture", "Model", "Material", "Model", "Video", "Constraint", "Model"})
    EXPECT_TRUE(table.Add(name, ZnxClassId(), true));
  EXPECT_EQ(table.GetTotal(), 7);
  // Entries keep the order in which each name was first added, neither sorted nor ranked by count.
  EXPECT_EQ(TableNames(table), (std::vector<std::string>{"Texture", "Model", "Material", "Video", "Constraint"}));
  ASSERT_NE(table.Find("Model"), nullptr);
  EXPECT_EQ(table.Find("Model")->mCount, 3);
  EXPECT_TRUE(table.Find("Model")->mGeneric);
  EXPECT_EQ(table.Find("Missing"), nullptr);
  // The 6.x order: "Model", "Material", "Texture", "Video" first, "Constraint" last.
  EXPECT_TRUE(table.MoveTo("Model", 0));
  EXPECT_TRUE(table.MoveTo("Material", 1));
  EXPECT_TRUE(table.MoveTo("Texture", 2));
  EXPECT_TRUE(table.MoveTo("Video", 3));
  EXPECT_TRUE(table.MoveToEnd("Constraint"));
  // MoveToEnd on an absent name answers false and leaves the order as it was, as the next check
  // shows.
  EXPECT_FALSE(table.MoveToEnd("Clip"));
  EXPECT_EQ(TableNames(table), (std::vector<std::string>{"Model", "Material", "Texture", "Video", "Constraint"}));
  // With five entries, Video's removal leaves four, so 99 clamps to 4, the last index.
  EXPECT_TRUE(table.MoveTo("Video", 99));  // clamped to the end
  EXPECT_EQ(table.GetAt(table.GetCount() - 1)->mTypeName, "Video");
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.GetTotal(), 0);
}

}  // namespace
