/*
 * Checks ZnxMatrix against hand-worked values: the product order and its use of column 3, inverses
 * of projective, singular and TRS matrices, the 3x3 determinant, homogeneous division, look-at
 * builders, decomposition into parts, and comparison with an affine matrix.
 */
#include "sdk/foundation/znx_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectVector3(const ZnxVector4& v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

// Row 2 has w = 1 and row 3 has w = 0, so products and the inverse depend on column 3 and are not
// affine.
ZnxMatrix Projective() {
  return ZnxMatrix(2, 0, 0, 0, 0, 3, 0, 0, 0.5, 0.25, 1, 1, 1, 2, -4, 0);
}

TEST(ZnxMatrix, ProductUsesAllSixteenElementsAndAppliesRightFirst) {
  ZnxMatrix t(ZnxVector4(10, 0, 0, 0), ZnxVector4(), ZnxVector4(1, 1, 1, 0));
  ZnxMatrix s(ZnxVector4(), ZnxVector4(), ZnxVector4(3, 3, 3, 0));
  // Scale 3 applies first, then translation by 10: (1,1,1) becomes (3,3,3), then (13,3,3).
  ExpectVector3((t * s).MultiplyNormalize(ZnxVector4(1, 1, 1, 1)), 13, 3, 3);
  ZnxMatrix p = Projective();
  ZnxMatrix q = p * p;
  // Element (3, 3) of p * p involves column 3 of both: 1*0 + 2*0 + (-4)*1 + 0*0.
  EXPECT_DOUBLE_EQ(q.Get(3, 3), -4.0);
  ZnxMatrix r(p);
  r *= p;
  EXPECT_EQ(r.Compare(q, 0.0), 0);
  // Worked values: (2,0) is 0.5 so the sum gives 1; (3,2) is -4 so scaling by 2 gives -8; the
  // transpose's (3,2) is p's (2,3), which is 1.
  EXPECT_EQ((p + p).Get(2, 0), 1.0);
  EXPECT_EQ((p - p).Get(2, 0), 0.0);
  EXPECT_EQ(p.MultiplyScalar(2).Get(3, 2), -8.0);
  EXPECT_EQ(p.Negate().Get(1, 1), -3.0);
  EXPECT_EQ(p.Transpose().Get(3, 2), 1.0);
  ZnxMatrix c;
  // SetColumn writes element 3 of each row, so row 2 then holds 3 in its w slot.
  c.SetColumn(3, ZnxVector4(1, 2, 3, 4));
  EXPECT_EQ(c.GetColumn(3)[2], 3.0);
  EXPECT_EQ(c.GetRow(2)[3], 3.0);
}

TEST(ZnxMatrix, InverseHandlesProjectiveAndSingular) {
  ZnxMatrix p = Projective();
  // The == operator uses a tolerance of 1e-6, which absorbs rounding in the product.
  EXPECT_TRUE((p * p.Inverse()) == ZnxMatrix());
  EXPECT_EQ((p.Inverse() * p).Compare(ZnxMatrix(), 1e-9), 0);
  // With (3,3) zero, the inverse must draw on column 3 of other rows.
  ZnxMatrix col3(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  col3.Set(3, 2, 1);
  EXPECT_EQ((col3 * col3.Inverse()).Compare(ZnxMatrix(), 1e-9), 0);
  ZnxMatrix singular(p);
  // A zero row makes the matrix singular, so the result must be exactly the identity.
  singular.SetRow(1, ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(singular.Inverse().Compare(ZnxMatrix(), 0.0), 0);
  // The full inverse of a TRS matrix must match the affine class's inverse to within 1e-12.
  ZnxMatrix trs(ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 20, 30, 0), ZnxVector4(2, 3, 4, 0));
  EXPECT_EQ(trs.Inverse().Compare(ZnxMatrix(ZnxAffineMatrix(ZnxVector4(1, 2, 3, 0),
                                                            ZnxVector4(10, 20, 30, 0),
                                                            ZnxVector4(2, 3, 4, 0))
                                                .Inverse()),
                                  1e-12),
            0);
}

TEST(ZnxMatrix, DeterminantIsThreeByThree) {
  ZnxMatrix d(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  // Element (3,3) = 5 is ignored: 2 * 3 * 4 = 24.
  EXPECT_DOUBLE_EQ(d.Determinant(), 24.0);
}

TEST(ZnxMatrix, MultiplyNormalizeDividesByHomogeneous) {
  ZnxMatrix m;
  m.Set(2, 3, 1);
  m.Set(3, 3, 0);
  // The input w of 0 is ignored; h = z = 2 divides (4,6,2) into (2,3,1).
  ZnxVector4 r = m.MultiplyNormalize(ZnxVector4(4, 6, 2, 0));
  ExpectVector3(r, 2, 3, 1, 0);
  EXPECT_EQ(r[3], 1.0);
}

TEST(ZnxMatrix, LookAtMapsTargetOntoForwardAxis) {
  ZnxMatrix m;
  // The eye sits 5 behind the origin along z, so the origin maps 5 ahead and the eye to zero.
  m.SetLookTarget(ZnxVector4(0, 0, -5, 1), ZnxVector4(0, 0, 0, 1), ZnxVector4(0, 1, 0, 0));
  ExpectVector3(m.MultiplyNormalize(ZnxVector4(0, 0, 0, 1)), 0, 0, 5);
  ExpectVector3(m.MultiplyNormalize(ZnxVector4(0, 0, -5, 1)), 0, 0, 0);
  ZnxMatrix rh;
  rh.SetLookTargetRightHanded(ZnxVector4(0, 0, -5, 1), ZnxVector4(0, 0, 0, 1),
                              ZnxVector4(0, 1, 0, 0));
  ExpectVector3(rh.MultiplyNormalize(ZnxVector4(0, 0, 0, 1)), 0, 0, -5);
  ZnxMatrix dir;
  // A direction of length 3 gives the same matrix as the target, since it is normalized.
  dir.SetLookDirection(ZnxVector4(0, 0, -5, 1), ZnxVector4(0, 0, 3, 0), ZnxVector4(0, 1, 0, 0));
  EXPECT_TRUE(dir == m);
}

TEST(ZnxMatrix, DecomposeSplitsTrsShearAndSign) {
  ZnxVector4 t, r, shear, s;
  double sign = 0;
  ZnxMatrix(ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 20, 30, 0), ZnxVector4(2, 3, 4, 0))
      .Decompose(t, r, shear, s, sign);
  ExpectVector3(t, 1, 2, 3);
  EXPECT_EQ(t[3], 1.0);
  ExpectVector3(r, 10, 20, 30);
  ExpectVector3(shear, 0, 0, 0);
  ExpectVector3(s, 2, 3, 4);
  EXPECT_EQ(sign, 1.0);

  // A negative x scale comes back as a positive 2 with sign -1.
  ZnxMatrix(ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 20, 30, 0), ZnxVector4(-2, 3, 4, 0))
      .Decompose(t, r, shear, s, sign);
  ExpectVector3(s, 2, 3, 4);
  EXPECT_EQ(sign, -1.0);

  ZnxQuaternion q;
  ZnxMatrix(ZnxVector4(), ZnxVector4(0, 0, 90, 0), ZnxVector4(1, 1, 1, 0))
      .DecomposeQuaternion(t, q, shear, s, sign);
  EXPECT_TRUE(q.Equals(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 90)));

  // Row 1 leaning towards X by 0.5 of its own length.
  ZnxMatrix sheared(1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  sheared.Decompose(t, r, shear, s, sign);
  ExpectVector3(shear, 0.5, 0, 0);
  ExpectVector3(r, 0, 0, 0);

  double untouched = 42;
  // A zero third row gives determinant 0, so sign keeps its earlier value.
  ZnxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1).Decompose(t, r, shear, s, untouched);
  EXPECT_EQ(untouched, 42.0);
}

TEST(ZnxMatrix, CompareAgainstAffine) {
  ZnxAffineMatrix a(ZnxVector4(1, 2, 3, 0), ZnxVector4(5, 6, 7, 0), ZnxVector4(1, 2, 3, 0));
  ZnxMatrix m(a);
  EXPECT_EQ(m.Compare(a, 0.0), 0);
  EXPECT_TRUE(m == a);
  m.Set(0, 3, 1e-5);
  EXPECT_TRUE(m != a);
  // The 1e-5 in column 3 fails the default 1e-6 but passes 1e-4.
  EXPECT_EQ(m.Compare(a, 1e-4), 0);
}

}  // namespace
