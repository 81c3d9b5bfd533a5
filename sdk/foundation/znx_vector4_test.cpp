/*
 * Tests for the four-double vector. Arithmetic and construction reach all four components, while
 * geometry, equality and clearing look at x, y and z only. The tests also fix the edge cases:
 * signed zeros, NaN, byte-wise comparison and out-of-range counts for IsZero.
 */
#include "sdk/foundation/znx_vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place, so results such as 0.6 from 3/5 pass
// without exact bit equality.
void ExpectVec(const ZnxVector4& v, double x, double y, double z, double w) {
  EXPECT_DOUBLE_EQ(v[0], x);
  EXPECT_DOUBLE_EQ(v[1], y);
  EXPECT_DOUBLE_EQ(v[2], z);
  EXPECT_DOUBLE_EQ(v[3], w);
}

TEST(ZnxVector4, ConstructionAndArithmeticReachAllFourComponents) {
  ExpectVec(ZnxVector4(), 0, 0, 0, 0);
  ExpectVec(ZnxVector4(ZnxVector3(1, 2, 3)), 1, 2, 3, 1);
  ZnxVector4 v(1, 2, 3, 4);
  ExpectVec(v + 1.0, 2, 3, 4, 5);
  ExpectVec(v - 1.0, 0, 1, 2, 3);
  ExpectVec(v * 2.0, 2, 4, 6, 8);
  ExpectVec(v / 2.0, 0.5, 1, 1.5, 2);
  ExpectVec(v + v, 2, 4, 6, 8);
  ExpectVec(v * v, 1, 4, 9, 16);
  ExpectVec(v / v, 1, 1, 1, 1);
  ExpectVec(v - v, 0, 0, 0, 0);
  // Negating a default vector flips the sign of each zero, so x and w come out as -0.0.
  ZnxVector4 n = -ZnxVector4();
  EXPECT_TRUE(std::signbit(n[0]) && std::signbit(n[3]));
  ZnxVector4 a = v;
  // Assigning a three-component vector replaces w as well, with 1, not the old 4.
  a = ZnxVector3(7, 8, 9);
  ExpectVec(a, 7, 8, 9, 1);
}

TEST(ZnxVector4, GeometryUsesFirstThreeComponents) {
  // x cross y is z. The w inputs 7 and 9 play no part, and the result's w is set to 1.
  ExpectVec(ZnxVector4(1, 0, 0, 7).CrossProduct(ZnxVector4(0, 1, 0, 9)), 0, 0, 1, 1);
  ZnxVector4 v(3, 0, 4, 9);
  EXPECT_DOUBLE_EQ(v.Length(), 5.0);
  EXPECT_DOUBLE_EQ(v.SquareLength(), 25.0);
  EXPECT_DOUBLE_EQ(v.DotProduct(ZnxVector4(1, 1, 1, 100)), 7.0);
  // Distance ignores w: from (3,0,4) to (3,0,0) is 4, even though w is 9 and -9.
  EXPECT_DOUBLE_EQ(v.Distance(ZnxVector4(3, 0, 0, -9)), 4.0);
  v.Normalize();
  // Normalizing (3,0,4) divides by the length 5 to give (0.6, 0, 0.8), and w stays 9.
  ExpectVec(v, 0.6, 0, 0.8, 9);
  ZnxVector4 z(0, 0, 0, 5);
  z.Normalize();
  ExpectVec(z, 0, 0, 0, 5);
}

TEST(ZnxVector4, ComparisonToleranceAndBytewiseForms) {
  EXPECT_TRUE(ZnxVector4() == ZnxVector4(0.0000009, 0, 0, 99));
  EXPECT_FALSE(ZnxVector4() == ZnxVector4(0.0000011, 0, 0, 0));
  EXPECT_TRUE(ZnxVector4() != ZnxVector4(0.0000011, 0, 0, 0));
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(ZnxVector4(nan, 0, 0, 0) == ZnxVector4());
  // With tolerance 0 the comparison is byte-wise, so 0.0 and -0.0 differ even though they are
  // equal as numbers.
  EXPECT_NE(ZnxVector4().Compare(ZnxVector4(-0.0, 0, 0, 0), 0.0), 0);
  // The byte comparison covers x, y and z only, so differing w values still give 0.
  EXPECT_EQ(ZnxVector4(1, 2, 3, 4).Compare(ZnxVector4(1, 2, 3, 5), 0.0), 0);
  // With a tolerance, 0 means within it: |0 - 0.5| <= 1 gives 0, and |0 - 1.5| > 1 gives 1 on the
  // next line.
  EXPECT_EQ(ZnxVector4().Compare(ZnxVector4(0.5, 0, 0, 0), 1.0), 0);
  EXPECT_EQ(ZnxVector4().Compare(ZnxVector4(1.5, 0, 0, 0), 1.0), 1);
  // -0.0 has its sign bit set, so it is not the positive-zero bit pattern.
  EXPECT_FALSE(ZnxVector4(-0.0, 0, 0, 0).IsZero(4));
  EXPECT_TRUE(ZnxVector4(0, 0, 0, 1).IsZero(3));
  EXPECT_FALSE(ZnxVector4(0, 0, 0, 1).IsZero(4));
  // Out-of-range counts are clamped instead of reading past the four doubles.
  EXPECT_FALSE(ZnxVector4(0, 0, 0, 1).IsZero(9));
  // A count of 0 is clamped to 1, so only x = 0 is checked and the test passes.
  EXPECT_TRUE(ZnxVector4(0, 1, 1, 1).IsZero(0));
}

TEST(ZnxVector4, ClearNonFiniteLeavesW) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  double inf = std::numeric_limits<double>::infinity();
  ZnxVector4 v(nan, inf, 5, nan);
  v.ClearNonFinite();
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 5.0);
  EXPECT_TRUE(std::isnan(v[3]));
  // -inf is cleared, but the largest finite double is kept.
  ZnxVector4 m(-inf, 1.7976931348623157e308, 0, 0);
  m.ClearNonFinite();
  ExpectVec(m, 0, 1.7976931348623157e308, 0, 0);
}

}  // namespace
