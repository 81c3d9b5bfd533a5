/*
 * Checks ZnxRotationOrder and the free angle helpers against fixed numbers. It covers each Euler
 * order's matrix against precomputed rows and the round trip back to angles, readings in gimbal
 * lock, how the constructor and SetOrder treat the spheric order, and the nearest-equivalent
 * search, wrapping and 3x3 inversion. Each test builds its own objects; only the constant table is
 * shared.
 */
#include "sdk/animation/znx_rotation_order.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_transform_data.h"

namespace {

// Only the first three components are compared; w is never checked.
void ExpectAngles(const ZnxVector4& v, double x, double y, double z, double tolerance = 1e-9) {
  EXPECT_NEAR(v[0], x, tolerance);
  EXPECT_NEAR(v[1], y, tolerance);
  EXPECT_NEAR(v[2], z, tolerance);
}

// Rows of the stored matrix for angles X 25, Y -40, Z 70, computed apart as the product of the
// three axis rotations in each order (column-vector convention) and transposed into rows.
struct OrderCase {
  int32_t mOrder;
  double mRows[9];
};
const OrderCase kOrderCases[] = {
    {0, {0.262002630229, 0.719846310393, 0.642787609687, -0.944561805188, 0.054704464608,
         0.323744370967, 0.197882838907, -0.691974501673, 0.694272044015}},
    {1, {0.262002630229, 0.939692620786, 0.219846310393, -0.924056098853, 0.309975519219,
         -0.223686172253, -0.278343219651, -0.144543958453, 0.949543098627}},
    {2, {0.262002630229, 0.380748534305, 0.886783612488, -0.939692620786, 0.309975519219,
         0.144543958453, -0.219846310393, -0.871174914187, 0.439000989403}},
    {3, {0.517273684841, 0.626935244845, 0.582563416070, -0.851650739639, 0.309975519219,
         0.422618261741, 0.084373886026, -0.714749869714, 0.694272044015}},
    {4, {0.006731575618, 0.851650739639, 0.524066506812, -0.812757375941, 0.309975519219,
         -0.493295677396, -0.582563416070, -0.422618261741, 0.694272044015}},
    {5, {0.262002630229, 0.758739674091, 0.596379685028, -0.719846310393, 0.565246573831,
         -0.402886584768, -0.642787609687, -0.323744370967, 0.694272044015}},
};

// The middle angle of every order (Y -40, Z 70 or X 25) lies inside (-90, 90), so each order must
// read back exactly the angles put in, not an equivalent set.
TEST(RotationOrderTest, EulerOrdersMatchTheProductOfAxisRotations) {
  const ZnxVector4 angles(25, -40, 70, 0);
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.mOrder);
    ZnxRotationOrder order(c.mOrder);
    ZnxAffineMatrix m;
    order.AnglesToMatrix(angles, m);
    for (int r = 0; r < 3; ++r) {
      // Get(r, col) is compared with entry r * 3 + col, so the table holds the matrix row by row.
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.Get(r, col), c.mRows[r * 3 + col], 1e-11);
    }
    ZnxVector4 back(0, 0, 0, 0);
    order.MatrixToAngles(m, back);
    ExpectAngles(back, 25, -40, 70);
  }
}

TEST(RotationOrderTest, GimbalLockPutsTheWholeTurnOnTheFirstAxis) {
  struct Case {
    int32_t mOrder;
    ZnxVector4 mIn;
    ZnxVector4 mOut;
  };
  // With the middle axis at 90, only a combination of the outer angles is fixed: XYZ (30, 90, 20)
  // reads X 10 = 30 - 20, and ZYX (20, 90, 30) reads Z 50 = 20 + 30, with the last axis at 0.
  const Case cases[] = {
      {ZnxRotationOrder::eEulerXYZ, ZnxVector4(30, 90, 20, 0), ZnxVector4(10, 90, 0, 0)},
      {ZnxRotationOrder::eEulerZYX, ZnxVector4(20, 90, 30, 0), ZnxVector4(0, 90, 50, 0)},
  };
  for (const Case& c : cases) {
    ZnxRotationOrder order(c.mOrder);
    ZnxAffineMatrix m;
    order.AnglesToMatrix(c.mIn, m);
    ZnxVector4 back(0, 0, 0, 0);
    order.MatrixToAngles(m, back);
    ExpectAngles(back, c.mOut[0], c.mOut[1], c.mOut[2], 1e-6);
  }
  // X 90 maps the Y axis onto the Z axis.
  ZnxAffineMatrix m;
  ZnxRotationOrder().AnglesToMatrix(ZnxVector4(90, 0, 0, 0), m);
  // Row 1 is where Y goes, which ties the row layout of the table to the rotation direction.
  ExpectAngles(m.GetRow(1), 0, 0, 1, 1e-15);
}

TEST(RotationOrderTest, SphericOrderIsKeptOnlyByTheConstructor) {
  // The constructor keeps 6, but SetOrder turns both 6 and -1 into 0 and keeps 5.
  ZnxRotationOrder order(6);
  EXPECT_EQ(order.GetOrder(), 6);
  order.SetOrder(6);
  EXPECT_EQ(order.GetOrder(), 0);
  order.SetOrder(-1);
  EXPECT_EQ(order.GetOrder(), 0);
  order.SetOrder(5);
  EXPECT_EQ(order.GetOrder(), 5);

  ZnxRotationOrder spheric(6);
  ZnxAffineMatrix m;
  spheric.AnglesToMatrix(ZnxVector4(0, 0, 0, 0), m);
  EXPECT_TRUE(m.IsIdentity(1e-12));
  ZnxVector4 angles(1, 2, 3, 0);
  spheric.MatrixToAngles(m, angles);
  ExpectAngles(angles, 0, 0, 0);
  // Half a turn about Y: the reading gives 180 on every axis.
  ZnxAffineMatrix flip;
  flip.SetRotationOnlyXYZ(ZnxVector4(0, 180, 0, 0));
  spheric.MatrixToAngles(flip, angles);
  ExpectAngles(angles, 180, 180, 180);
  // A pure X turn reads back through the spheric form.
  spheric.AnglesToMatrix(ZnxVector4(40, 0, 0, 0), m);
  spheric.MatrixToAngles(m, angles);
  ExpectAngles(angles, 40, 0, 0, 1e-9);
  // Spheric has no equivalent-angle search.
  ZnxVector4 out(0, 0, 0, 0);
  // The result is false and out gets the input unchanged, 370 included, with no wrapping.
  EXPECT_FALSE(spheric.NearestEquivalentAngles(out, ZnxVector4(370, 5, 6, 0), ZnxVector4(0, 0, 0, 0)));
  ExpectAngles(out, 370, 5, 6);
}

TEST(RotationOrderTest, NearestEquivalentAngles) {
  // (725 - 10) / 360 is about 1.99, so k = 2 gives 730; (-190 - 10) / 360 is about -0.56, so k =
  // -1 gives -350.
  EXPECT_DOUBLE_EQ(NearestEquivalentAngle(10, 725), 730);
  EXPECT_DOUBLE_EQ(NearestEquivalentAngle(10, -190), -350);
  EXPECT_DOUBLE_EQ(NearestEquivalentAngle(10, 10), 10);
  EXPECT_DOUBLE_EQ(WrapAngle360(-30), 330);
  // 360 is outside [0, 360), so 720 wraps to 0.
  EXPECT_DOUBLE_EQ(WrapAngle360(720), 0);

  ZnxVector4 out(0, 0, 0, 0);
  // 190 - 360 = -170 already matches the reference, so the unflipped form wins and the result is
  // false.
  EXPECT_FALSE(NearestEquivalentAnglesXYZ(out, ZnxVector4(190, 0, 0, 0), ZnxVector4(-170, 0, 0, 0)));
  ExpectAngles(out, -170, 0, 0);
  // (10, 170, 0) is the same rotation as (190, 10, 180): the flipped form is nearer.
  EXPECT_TRUE(NearestEquivalentAnglesXYZ(out, ZnxVector4(10, 170, 0, 0), ZnxVector4(180, 10, 180, 0)));
  ExpectAngles(out, 190, 10, 180);
  // In gimbal lock the remaining difference is shared by the first and third axes.
  EXPECT_FALSE(NearestEquivalentAnglesXYZ(out, ZnxVector4(0, 90, 0, 0), ZnxVector4(10, 90, 30, 0)));
  // The reference has X 10 and Z 30; both come out at 20 while Y stays 90.
  ExpectAngles(out, 20, 90, 20);
  // A null axis row returns false.
  EXPECT_FALSE(NearestEquivalentAnglesByAxes(out, ZnxVector4(0, 0, 0, 0), ZnxVector4(0, 0, 0, 0), nullptr));

  ZnxAffineMatrix m;
  ZnxRotationOrder(3).AnglesToMatrix(ZnxVector4(10, 20, 30, 0), m);
  ZnxAffineMatrix inverse;
  Invert3x3(inverse, m);
  EXPECT_TRUE((inverse * m).IsIdentity(1e-12));
  ZnxAffineMatrix singular;
  // Zeroing the X row makes the 3x3 part singular, so the default matrix must come back bit for
  // bit.
  singular.ScaleRowsInPlace(ZnxVector4(0, 1, 1, 1));
  ZnxAffineMatrix untouched;
  Invert3x3(untouched, singular);
  EXPECT_TRUE(untouched.IsIdentity(0.0));
}

}  // namespace
