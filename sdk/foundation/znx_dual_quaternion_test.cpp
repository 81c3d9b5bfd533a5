/*
 * Checks ZnxDualQuaternion with gtest. It covers construction from a rotation and a translation,
 * point transforms, composition order, inversion, weighted blending with renormalisation, the
 * zero-real-part guards, the non-identity default and the part-wise operators. ExpectNear checks
 * all four vector components against one tolerance, and QuarterTurnZ supplies the turn used by
 * several tests.
 */
#include "sdk/foundation/znx_dual_quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const ZnxVector4& v, double x, double y, double z, double w, double tolerance) {
  EXPECT_NEAR(v[0], x, tolerance);
  EXPECT_NEAR(v[1], y, tolerance);
  EXPECT_NEAR(v[2], z, tolerance);
  EXPECT_NEAR(v[3], w, tolerance);
}

// sqrt(0.5) in z and w is the unit quaternion of a 90-degree turn about z, with a half-angle of 45
// degrees.
ZnxQuaternion QuarterTurnZ() { return ZnxQuaternion(0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)); }

TEST(DualQuaternion, TranslationOnlyStoresHalfTheTranslation) {
  // The fourth component 99 is ignored, so the dual part is half of (1, 2, 3) with w 0.
  ZnxDualQuaternion q(ZnxQuaternion(0, 0, 0, 1), ZnxVector4(1, 2, 3, 99));
  EXPECT_EQ(q.GetSecondQuaternion(), ZnxQuaternion(0.5, 1.0, 1.5, 0.0));
  ExpectNear(q.GetTranslation(), 1, 2, 3, 1, 1e-15);
}

TEST(DualQuaternion, TransformPointRotatesThenTranslates) {
  ZnxDualQuaternion q(QuarterTurnZ(), ZnxVector4(1, 0, 0, 1));
  // (1, 0, 0) turns to (0, 1, 0), and the translation (1, 0, 0) then moves it to (1, 1, 0).
  ExpectNear(q.TransformPoint(ZnxVector4(1, 0, 0, 1)), 1, 1, 0, 1, 1e-12);
  ExpectNear(q.GetTranslation(), 1, 0, 0, 1, 1e-12);
  EXPECT_EQ(q.GetRotation(), QuarterTurnZ());
}

TEST(DualQuaternion, ProductComposesWithTheArgumentFirst) {
  ZnxDualQuaternion turn(QuarterTurnZ(), ZnxVector4(0, 0, 0, 1));
  ZnxDualQuaternion move(ZnxQuaternion(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1));
  // Move first, then turn: (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0).
  ExpectNear(turn.Product(move).TransformPoint(ZnxVector4(1, 0, 0, 1)), 0, 2, 0, 1, 1e-12);
  // ProductWithPoint is the product with a pure translation part.
  ZnxVector4 v(3, 4, 5, 1);
  // The dual part is the translation itself, not halved, since ProductWithPoint adds r * v to d
  // unscaled.
  ZnxDualQuaternion asPoint(ZnxQuaternion(0, 0, 0, 1), ZnxQuaternion(3, 4, 5, 0));
  EXPECT_EQ(turn.ProductWithPoint(v), turn.Product(asPoint));
}

TEST(DualQuaternion, InverseUndoesTheTransform) {
  ZnxDualQuaternion q(QuarterTurnZ(), ZnxVector4(1, 2, 3, 1));
  ZnxDualQuaternion inverse(q);
  inverse.Inverse();
  // Applying q and then its inverse must bring (4, -5, 6) back within 1e-12.
  ExpectNear(inverse.TransformPoint(q.TransformPoint(ZnxVector4(4, -5, 6, 1))), 4, -5, 6, 1, 1e-12);
  ZnxDualQuaternion identity(ZnxQuaternion(0, 0, 0, 1), ZnxQuaternion(0, 0, 0, 0));
  // The identity has a zero dual part, unlike the default value.
  EXPECT_EQ(q.Product(inverse), identity);
}

TEST(DualQuaternion, BlendedSumRenormalises) {
  ZnxDualQuaternion a(ZnxQuaternion(0, 0, 0, 1), ZnxVector4(2, 0, 0, 1));
  ZnxDualQuaternion b(ZnxQuaternion(0, 0, 0, 1), ZnxVector4(0, 4, 0, 1));
  // With weights of 0.25, the real part sums to (0, 0, 0, 0.5) and the dual to (0.25, 0.5, 0, 0);
  // dividing by the length 0.5 gives the translation (1, 2, 0), the average of (2, 0, 0) and (0,
  // 4, 0).
  ZnxDualQuaternion blend = a.MultiplyScalar(0.25) + b.MultiplyScalar(0.25);
  blend.Normalize();
  EXPECT_NEAR(blend.GetFirstQuaternion().Length(), 1.0, 1e-15);
  ExpectNear(blend.TransformPoint(ZnxVector4(0, 0, 0, 1)), 1, 2, 0, 1, 1e-12);
}

TEST(DualQuaternion, ZeroRealPartIsLeftAlone) {
  // An all-zero real part has length and squared length 0, below the epsilon, so both Normalize
  // and Inverse return early.
  const ZnxDualQuaternion zero(0, 0, 0, 0, 1, 2, 3, 4);
  ZnxDualQuaternion q = zero;
  q.Normalize();
  EXPECT_EQ(q, zero);
  q.Inverse();
  EXPECT_EQ(q, zero);
}

TEST(DualQuaternion, DefaultIsNotTheIdentityTransform) {
  ZnxDualQuaternion d;
  // Both parts start as the quaternion default (0, 0, 0, 1).
  EXPECT_EQ(d, ZnxDualQuaternion(ZnxQuaternion(0, 0, 0, 1), ZnxQuaternion(0, 0, 0, 1)));
  EXPECT_NE(d, ZnxDualQuaternion(ZnxQuaternion(0, 0, 0, 1), ZnxQuaternion(0, 0, 0, 0)));
}

TEST(DualQuaternion, PartwiseOperations) {
  const ZnxDualQuaternion q(1, 2, 3, 4, 5, 6, 7, 8);
  const ZnxDualQuaternion p(0, 0, 1, 1, 1, 0, 0, 2);
  struct Case {
    const char* label;
    ZnxDualQuaternion got;
    ZnxDualQuaternion expected;
  };
  // These are copies because the conjugate and negate methods work in place.
  ZnxDualQuaternion conjugated = q, negatedDual = q, both = q;
  conjugated.ConjugateParts();
  negatedDual.NegateDual();
  both.ConjugateAndNegateDual();
  // Scalar add and subtract change only the w of each part (4 to 5 and 8 to 9), while scaling
  // touches all eight values.
  const Case cases[] = {
      {"add scalar", q.AddScalar(1), ZnxDualQuaternion(1, 2, 3, 5, 5, 6, 7, 9)},
      {"subtract scalar", q.SubtractScalar(1), ZnxDualQuaternion(1, 2, 3, 3, 5, 6, 7, 7)},
      {"multiply scalar", q.MultiplyScalar(2), ZnxDualQuaternion(2, 4, 6, 8, 10, 12, 14, 16)},
      {"divide scalar", q.DivideScalar(2), ZnxDualQuaternion(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4)},
      {"negate", -q, ZnxDualQuaternion(-1, -2, -3, -4, -5, -6, -7, -8)},
      {"add", q + p, ZnxDualQuaternion(1, 2, 4, 5, 6, 6, 7, 10)},
      {"subtract", q - p, ZnxDualQuaternion(1, 2, 2, 3, 4, 6, 7, 6)},
      {"multiply parts",
       q.MultiplyParts(p),
       ZnxDualQuaternion(q.GetFirstQuaternion() * p.GetFirstQuaternion(),
                         q.GetSecondQuaternion() * p.GetSecondQuaternion())},
      {"divide parts undoes multiply parts", q.MultiplyParts(p).DivideParts(p), q},
      {"conjugate parts", conjugated, ZnxDualQuaternion(-1, -2, -3, 4, -5, -6, -7, 8)},
      {"negate dual", negatedDual, ZnxDualQuaternion(1, 2, 3, 4, -5, -6, -7, -8)},
      {"conjugate and negate dual", both, ZnxDualQuaternion(-1, -2, -3, 4, 5, 6, 7, -8)},
  };
  for (const Case& c : cases) {
    // The label is attached to any failure, so it shows which case failed.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.got, c.expected);
  }
}

}  // namespace
