/*
 * Exercises ZnxStringVector's insertion of single and repeated copies at the front, middle and
 * past the end, the removal of ranges cut to the count, and capacity growth to the larger of the
 * need and 1.5 times the old capacity.
 */
#include "sdk/foundation/znx_string_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const ZnxStringVector& v) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < v.GetCount(); ++i) texts.push_back(v[i].CStr());
  return texts;
}

}  // namespace

TEST(ZnxStringVector, InsertsCopiesAndRemovesRanges) {
  ZnxStringVector v;
  EXPECT_TRUE(v.InsertAt(0, "b"));
  EXPECT_TRUE(v.InsertAt(0, "a"));
  EXPECT_TRUE(v.InsertAt(99, "d"));  // past the end: appended
  EXPECT_TRUE(v.InsertAt(2, "c", 3));
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "b", "c", "c", "c", "d"}));
  // The source is v[5], an element that this insertion shifts; the expected "d" at index 1 shows
  // that the value before the move is what gets copied.
  EXPECT_TRUE(v.InsertAt(1, v[5]));  // an element of the vector itself
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "d", "b", "c", "c", "c", "d"}));
  v.RemoveAt(3, 2);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "d", "b", "c", "d"}));
  v.RemoveAt(3, 100);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "d", "b"}));
  // A negative start and a start equal to the count both remove nothing, so the count stays at 3.
  v.RemoveAt(-1);
  v.RemoveAt(3);
  EXPECT_EQ(v.GetCount(), 3);
}

TEST(ZnxStringVector, CapacityGrowsByHalf) {
  ZnxStringVector v;
  v.InsertAt(0, "x", 4);
  EXPECT_EQ(v.GetCapacity(), 4);
  v.InsertAt(4, "y");
  EXPECT_EQ(v.GetCapacity(), 6);  // 1.5 x 4
  v.InsertAt(0, "z", 10);
  EXPECT_EQ(v.GetCapacity(), 15);  // the need beats 1.5 x 6
}
