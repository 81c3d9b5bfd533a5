/*
 * Checks that the weighted mapping keeps each relation in both directions and normalises both
 * copies. It also covers zero and absolute sums, out-of-range arguments, and Assign, Reset and
 * Clear. The bit array tests check set-bit searches forward and backward and how the byte storage
 * grows.
 */
#include "sdk/geometry/znx_weighted_mapping.h"

#include <gtest/gtest.h>

#include "sdk/geometry/znx_bit_array.h"

namespace {

// Compares the list's count and then each entry in order. A failed ASSERT leaves only this helper,
// not the calling test.
void ExpectList(const ZnxWeightedMapping& mapping, int32_t table, int32_t element,
                std::initializer_list<ZnxWeightedMapping::Element> expected) {
  ASSERT_EQ(mapping.GetRelationCount(table, element), int32_t(expected.size()));
  int32_t i = 0;
  for (const auto& e : expected) {
    const ZnxWeightedMapping::Element* r = mapping.GetRelation(table, element, i++);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mIndex, e.mIndex);
    EXPECT_DOUBLE_EQ(r->mWeight, e.mWeight);
  }
}

TEST(WeightedMapping, KeepsBothDirectionsAndNormalises) {
  ZnxWeightedMapping mapping(2, 3);
  // Each Add returns the entry's position in the destination list: 0, then 1 for the second
  // relation to destination 1, then 0 in destination 2.
  EXPECT_EQ(mapping.Add(0, 1, 0.5), 0);
  EXPECT_EQ(mapping.Add(1, 1, 1.5), 1);
  EXPECT_EQ(mapping.Add(0, 2, 2.0), 0);
  ExpectList(mapping, 0, 0, {{1, 0.5}, {2, 2.0}});
  ExpectList(mapping, 1, 1, {{0, 0.5}, {1, 1.5}});
  EXPECT_DOUBLE_EQ(mapping.GetRelationSum(1, 1, false), 2.0);

  // Normalizing destinations divides destination 1's weights by 0.5 + 1.5 = 2 and destination 2's
  // by 2.0 alone.
  mapping.Normalize(1, false);
  ExpectList(mapping, 1, 1, {{0, 0.25}, {1, 0.75}});
  // Source 0's mirrored entries follow: 0.5 becomes 0.25 and 2.0 becomes 1.0.
  ExpectList(mapping, 0, 0, {{1, 0.25}, {2, 1.0}});
  ExpectList(mapping, 0, 1, {{1, 0.75}});
}

TEST(WeightedMapping, ZeroAndNegativeSums) {
  ZnxWeightedMapping mapping(2, 1);
  mapping.Add(0, 0, 1.0);
  mapping.Add(1, 0, -1.0);
  // The sum is 1.0 + (-1.0) = 0.
  mapping.Normalize(1, false);  // the sum is 0: every weight becomes 0
  ExpectList(mapping, 1, 0, {{0, 0.0}, {1, 0.0}});
  ExpectList(mapping, 0, 1, {{0, 0.0}});

  ZnxWeightedMapping signed_weights(2, 1);
  signed_weights.Add(0, 0, 3.0);
  signed_weights.Add(1, 0, -1.0);
  // The absolute sum is |3| + |-1| = 4.
  EXPECT_DOUBLE_EQ(signed_weights.GetRelationSum(1, 0, true), 4.0);
  signed_weights.Normalize(1, true);
  ExpectList(signed_weights, 1, 0, {{0, 0.75}, {1, 0.25}});
}

TEST(WeightedMapping, QueriesOutsideTheSetsAnswerNothing) {
  ZnxWeightedMapping mapping(1, 1);
  // The element has no relations yet, so nothing is found.
  EXPECT_EQ(mapping.GetRelationIndex(0, 0, 0), -1);  // empty list
  mapping.Add(0, 0, 1.0);
  EXPECT_EQ(mapping.GetRelationIndex(0, 0, 0), 0);
  // The mapping has one source element, so source index 1 is out of range.
  EXPECT_EQ(mapping.Add(1, 0, 1.0), -1);
  EXPECT_EQ(mapping.Add(0, -1, 1.0), -1);
  EXPECT_EQ(mapping.GetRelationCount(0, 0), 1);
  EXPECT_EQ(mapping.GetRelation(0, 0, 1), nullptr);
  EXPECT_EQ(mapping.GetRelation(2, 0, 0), nullptr);
  EXPECT_EQ(mapping.GetRelationCount(0, 5), 0);
  EXPECT_EQ(mapping.GetElementCount(3), 0);
}

TEST(WeightedMapping, ResetAssignAndClear) {
  ZnxWeightedMapping source(2, 2);
  source.Add(0, 1, 0.5);
  source.Add(1, 0, 2.0);
  ZnxWeightedMapping copy(3, 2);
  copy.Add(2, 1, 9.0);
  copy.Assign(source);
  ExpectList(copy, 0, 0, {{1, 0.5}});
  ExpectList(copy, 1, 0, {{1, 2.0}});
  // Element 2 lies beyond the source mapping's two elements, so Assign leaves its list alone.
  ExpectList(copy, 0, 2, {{1, 9.0}});  // beyond the source's elements: untouched

  // Reset drops every list, including the copied ones, and gives new empty lists.
  copy.Reset(1, 4);
  EXPECT_EQ(copy.GetElementCount(0), 1);
  EXPECT_EQ(copy.GetElementCount(1), 4);
  EXPECT_EQ(copy.GetRelationCount(1, 1), 0);
  copy.Clear();
  EXPECT_EQ(copy.GetElementCount(0), 0);
  // After Clear no element exists, so Add finds no list.
  EXPECT_EQ(copy.Add(0, 0, 1.0), -1);
}

TEST(BitArray, SearchesInBothDirections) {
  ZnxBitArray bits(0);
  EXPECT_EQ(bits.GetFirstSetBit(), -1);
  EXPECT_EQ(bits.GetLastSetBit(), -1);
  bits.SetBit(10);
  // Setting bit 10 in an empty array grows it to 4 bytes.
  EXPECT_EQ(bits.GetByteCount(), 4);
  EXPECT_EQ(bits.GetFirstSetBit(), 10);
  EXPECT_EQ(bits.GetLastSetBit(), 10);
  // The search starts after the given bit, so nothing lies past bit 10.
  EXPECT_EQ(bits.GetNextSetBit(10), -1);
  EXPECT_EQ(bits.GetNextSetBit(3), 10);
  // A negative starting bit finds nothing.
  EXPECT_EQ(bits.GetNextSetBit(-1), -1);
  // The backward search looks only below the given bit.
  EXPECT_EQ(bits.GetPreviousSetBit(10), -1);
  EXPECT_EQ(bits.GetPreviousSetBit(11), 10);
  // A start beyond the stored bits searches from the last one.
  EXPECT_EQ(bits.GetPreviousSetBit(1000), 10);
  EXPECT_EQ(bits.GetPreviousSetBit(0), -1);

  bits.SetBit(3);
  bits.SetBit(31);
  EXPECT_EQ(bits.GetNextSetBit(3), 10);
  EXPECT_EQ(bits.GetNextSetBit(10), 31);
  EXPECT_EQ(bits.GetPreviousSetBit(10), 3);
  bits.ClearBit(10);
  EXPECT_FALSE(bits.GetBit(10));
  EXPECT_EQ(bits.GetNextSetBit(3), 31);
  bits.SetAll(true);
  EXPECT_EQ(bits.GetLastSetBit(), 31);
  bits.SetAll(false);
  EXPECT_EQ(bits.GetFirstSetBit(), -1);
}

TEST(BitArray, GrowsOnlyWhenWritten) {
  ZnxBitArray bits(40);  // 6 bytes asked, 8 allocated
  EXPECT_EQ(bits.GetByteCount(), 8);
  bits.SetBit(100);  // byte 12: 13 asked, 14 allocated
  EXPECT_EQ(bits.GetByteCount(), 14);
  EXPECT_TRUE(bits.GetBit(100));
  EXPECT_FALSE(bits.GetBit(99));

  ZnxBitArray small(1);
  EXPECT_EQ(small.GetByteCount(), 4);
  // Reads outside the array give false and do not grow it, as the unchanged byte count shows.
  EXPECT_FALSE(small.GetBit(1000));
  EXPECT_FALSE(small.GetBit(-1));
  EXPECT_EQ(small.GetByteCount(), 4);
  // Writes at negative bits are ignored.
  small.SetBit(-5);
  small.ClearBit(-5);
  EXPECT_EQ(small.GetByteCount(), 4);
  EXPECT_EQ(small.GetFirstSetBit(), -1);
}

}  // namespace
