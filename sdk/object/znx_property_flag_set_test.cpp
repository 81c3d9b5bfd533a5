#include "sdk/object/znx_property_flag_set.h"

#include <gtest/gtest.h>

namespace {

TEST(ZnxPropertyFlagSet, LocalAndInheritedBits) {
  const ZnxPropertyFlagSet fromWord(0x5);
  EXPECT_EQ(fromWord.GetMask(), 0x5u);
  EXPECT_EQ(fromWord.GetFlags(), 0x5u);
  EXPECT_TRUE(fromWord.IsInherited(0x2));
  EXPECT_FALSE(fromWord.IsInherited(0x1));
  EXPECT_FALSE(fromWord.IsInherited(0x3));

  ZnxPropertyFlagSet set;
  EXPECT_TRUE(set.IsInherited(~0u));
  EXPECT_EQ(set.GetMergedFlags(0x3), 0x3u);
  EXPECT_TRUE(set.SetFlag(0x2, false));
  EXPECT_EQ(set.GetMergedFlags(0x3), 0x1u);
  EXPECT_TRUE(set.SetFlag(0x8, true));
  EXPECT_EQ(set.GetMergedFlags(0x3), 0x9u);

  // Reverting a bit set to 0 locally lets it come from the inherited flags again; a bit still
  // 1 in the values stays 1.
  set.Revert(0x2 | 0x8);
  EXPECT_TRUE(set.IsInherited(0x2));
  EXPECT_EQ(set.GetMergedFlags(0x3), 0xBu);
  set.Override(0x2);
  EXPECT_EQ(set.GetMergedFlags(0x3), 0x9u);
}

TEST(ZnxPropertyFlagSet, ModifyAndCompare) {
  ZnxPropertyFlagSet set(0x1);
  EXPECT_TRUE(set.ModifyFlags(0x6, 0x4));  // bit 0x2 cleared, 0x4 set, 0x1 kept
  EXPECT_EQ(set.GetMask(), 0x7u);
  EXPECT_EQ(set.GetFlags(), 0x5u);
  ZnxPropertyFlagSet other(0x4);
  EXPECT_TRUE(set.Equal(other, 0x6));
  EXPECT_FALSE(set.Equal(other, 0x1));
}

}  // namespace
