/*
 * Checks ZnxQuaternion through its public arithmetic, inverse, axis-angle, slerp, spherical-angle
 * and comparison calls. Each test builds quaternions from literal components or from an axis and
 * an angle in degrees. It then compares the components, read as x, y, z, w by index, against
 * hand-worked values. ExpectQuat does that comparison with a default tolerance of 1e-12; a
 * tolerance of 0 demands exact equality.
 */
#include "sdk/foundation/znx_quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Index 3 is the scalar part w, so the identity reads (0, 0, 0, 1).
void ExpectQuat(const ZnxQuaternion& q, double x, double y, double z, double w,
                double tol = 1e-12) {
  EXPECT_NEAR(q[0], x, tol);
  EXPECT_NEAR(q[1], y, tol);
  EXPECT_NEAR(q[2], z, tol);
  EXPECT_NEAR(q[3], w, tol);
}

TEST(ZnxQuaternion, DefaultScalarsAndProducts) {
  ExpectQuat(ZnxQuaternion(), 0, 0, 0, 1);
  ZnxQuaternion q(1, 2, 3, 4);
  ExpectQuat(q.AddScalar(1), 1, 2, 3, 5);
  ExpectQuat(q.SubtractScalar(1), 1, 2, 3, 3);
  ExpectQuat(q.MultiplyScalar(2), 2, 4, 6, 8);
  ExpectQuat(q.DivideScalar(2), 0.5, 1, 1.5, 2);
  ExpectQuat(q.Add(q), 2, 4, 6, 8);
  ExpectQuat(q.Negate(), -1, -2, -3, -4);
  // The dot product of (1, 2, 3, 4) with itself is 1 + 4 + 9 + 16 = 30.
  EXPECT_DOUBLE_EQ(q.DotProduct(q), 30.0);
  ExpectQuat(ZnxQuaternion().Product(q), 1, 2, 3, 4);
  // The basis product i * j gives k.
  ExpectQuat(ZnxQuaternion(1, 0, 0, 0) * ZnxQuaternion(0, 1, 0, 0), 0, 0, 1, 0);
  ZnxQuaternion p(q);
  p.MultiplyInPlace(ZnxQuaternion(0.5, -1, 2, 0.25));
  // A tolerance of 0 requires the in-place product to match Product bit for bit.
  EXPECT_EQ(p.Compare(q.Product(ZnxQuaternion(0.5, -1, 2, 0.25)), 0.0), 0);
  // q / q is the identity rotation.
  ExpectQuat(q.Divide(q), 0, 0, 0, 1);
}

TEST(ZnxQuaternion, InverseRules) {
  ZnxQuaternion zero(0, 0, 0, 0);
  zero.Inverse();
  // A zero quaternion has no inverse; the expectation is that it stays exactly zero, with no NaN.
  ExpectQuat(zero, 0, 0, 0, 0, 0);
  ZnxQuaternion unit(1, 0, 0, 0), conj(1, 0, 0, 0);
  unit.Inverse();
  conj.Conjugate();
  // For a unit quaternion the inverse equals the conjugate exactly.
  EXPECT_EQ(unit.Compare(conj, 0.0), 0);
  ZnxQuaternion q(1, 2, 3, 4);
  q.Inverse();
  // The expected inverse is the conjugate (-1, -2, -3, 4) divided by the squared length 30.
  ExpectQuat(q, -1.0 / 30, -2.0 / 30, -3.0 / 30, 4.0 / 30);
}

TEST(ZnxQuaternion, AxisAngleMatchesReference) {
  ZnxQuaternion q(ZnxVector4(0, 0, 1, 0), 90);
  // 90 degrees about Z gives a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5).
  ExpectQuat(q, 0, 0, std::sqrt(0.5), std::sqrt(0.5));
  // A longer axis no longer gives the stated angle, but stays a unit quaternion.
  ZnxQuaternion l(ZnxVector4(0, 0, 2, 0), 90);
  EXPECT_NEAR(l.Length(), 1.0, 1e-15);
  EXPECT_GT(std::fabs(l[2] - std::sqrt(0.5)), 1e-3);
}

TEST(ZnxQuaternion, SlerpEndsAndBranches) {
  ZnxQuaternion a(ZnxVector4(1, 0, 0, 0), 10), b(ZnxVector4(0, 1, 0, 0), 80);
  EXPECT_TRUE(a.Slerp(b, 0).Equals(a));
  // The endpoints t = 0 and t = 1 give back a and b.
  EXPECT_TRUE(a.Slerp(b, 1).Equals(b));
  // Halfway between rotations about Z by 0 and 90 degrees is the 45 degree rotation.
  ZnxQuaternion h = ZnxQuaternion().Slerp(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 90), 0.5);
  EXPECT_TRUE(h.Equals(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 45)));
  // Negative dot product: the shortest path ends on -q.
  EXPECT_TRUE(a.Slerp(b.Negate(), 1).Equals(b));
  ExpectQuat(ZnxQuaternion().Slerp(ZnxQuaternion(0, 0, 0, -1), 0.3), 0, 0, 0, -1, 0);
  // q against -q: nearly opposite branch, perpendicular blend.
  ZnxQuaternion c(0.6, 0, 0, 0.8);
  ZnxQuaternion r = c.Slerp(c.Negate(), 0.5);
  // The expected result is perpendicular to c: 0.6 * 0 + 0.8 * 0 = 0. It is also unit length: 0.36
  // + 0.64 = 1.
  ExpectQuat(r, 0, 0.6, -0.8, 0);
}

TEST(ZnxQuaternion, SphericalRoundTripAndPoleCase) {
  const double cases[][3] = {{10, 20, 30}, {-35, 15, 5}, {60, -10, 25}};
  for (const auto& a : cases) {
    ZnxQuaternion q;
    // The three angles go in as degrees in the first three components; the fourth is 0.
    q.SetSphericalXYZ(ZnxVector4(a[0], a[1], a[2], 0));
    ZnxVector4 back = q.GetSphericalXYZ();
    EXPECT_NEAR(back[0], a[0], 1e-9);
    EXPECT_NEAR(back[1], a[1], 1e-9);
    EXPECT_NEAR(back[2], a[2], 1e-9);
    // The fourth component comes back exactly zero, not merely near it.
    EXPECT_EQ(back[3], 0.0);
  }
  // w = 0: the first half angle is taken as pi/2, giving 180 degrees.
  EXPECT_NEAR(ZnxQuaternion(1, 0, 0, 0).GetSphericalXYZ()[0], 180.0, 1e-9);
}

TEST(ZnxQuaternion, CompareAndNormalize) {
  // 0.0 == -0.0 in plain comparison, yet Compare with tolerance 0 still reports a difference for
  // the sign of zero.
  EXPECT_NE(ZnxQuaternion(0, 0, 0, 1).Compare(ZnxQuaternion(-0.0, 0, 0, 1), 0.0), 0);
  // Equals tolerates a difference of 5e-7, while NotEquals on the next line sees 2e-6; the default
  // tolerance lies between the two.
  EXPECT_TRUE(ZnxQuaternion(0, 0, 0, 1).Equals(ZnxQuaternion(0, 0, 0.0000005, 1)));
  EXPECT_TRUE(ZnxQuaternion(0, 0, 0, 1).NotEquals(ZnxQuaternion(0, 0, 0.000002, 1)));
  ZnxQuaternion q(0, 3, 0, 4);
  // Normalize returns the length before scaling: sqrt(9 + 16) = 5.
  EXPECT_DOUBLE_EQ(q.Normalize(), 5.0);
  ExpectQuat(q, 0, 0.6, 0, 0.8);
  ZnxQuaternion z(0, 0, 0, 0);
  z.Normalize();
  // A zero length divides 0 by 0, leaving NaN components.
  EXPECT_TRUE(std::isnan(z[3]));
}

}  // namespace
