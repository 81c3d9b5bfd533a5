/*
 * Tests the affine matrix against fixed reference tables and hand-worked cases. Covered are Euler
 * XYZ and all six ordered conversions, quaternion round trips, composition order, decomposition
 * with scale and mirror, gimbal lock, inverse and determinant, and component setters versus part
 * writers. Also covered are the scalar helpers, comparison semantics, alignment angles and counted
 * arrays. No test changes the process-wide Euler threshold.
 */
#include "sdk/foundation/znx_affine_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Reference rotations from an independent library (rotation matrices for extrinsic angles,
// transposed into the row layout: row i is the image of axis i).
const double kXyz10_20_30[9] = {
    0.8137976813493736,  0.4698463103929541, -0.34202014332566866,
    -0.44096961052988237, 0.8825641192593854, 0.1631759111665348,
    0.37852230636979245, 0.01802831123629726, 0.9254165783983233};
const double kQuat10_20_30[4] = {0.03813457647485015, 0.18930785741199999, 0.2392983377447303,
                                 0.9515485246437885};

// Angles (25, -40, 70) applied in the order of each code, about fixed axes.
const double kOrdered[6][9] = {
    {0.26200263022938514, 0.7198463103929541, 0.6427876096865393, -0.944561805187523,
     0.05470446460781192, 0.3237443709670647, 0.19788283890669206, -0.6919745016730192,
     0.6942720440148837},
    {0.2620026302293852, -0.6427876096865394, -0.7198463103929541, 0.5963796850275137,
     0.694272044014884, -0.4028865847678211, 0.7587396740907698, -0.3237443709670646,
     0.5652465738310777},
    {0.6942720440148837, 0.19788283890669206, -0.6919745016730192, 0.6427876096865393,
     0.26200263022938514, 0.7198463103929541, 0.3237443709670647, -0.944561805187523,
     0.05470446460781192},
    {0.5652465738310777, 0.7587396740907698, -0.3237443709670646, -0.7198463103929541,
     0.2620026302293852, -0.6427876096865394, -0.4028865847678211, 0.5963796850275137,
     0.694272044014884},
    {0.05470446460781192, 0.3237443709670647, -0.944561805187523, -0.6919745016730192,
     0.6942720440148837, 0.19788283890669206, 0.7198463103929541, 0.6427876096865393,
     0.26200263022938514},
    {0.694272044014884, -0.4028865847678211, 0.5963796850275137, -0.3237443709670646,
     0.5652465738310778, 0.7587396740907698, -0.6427876096865394, -0.7198463103929541,
     0.2620026302293852},
};

// ref is row-major: ref[r*3+c] holds row r, column c.
void ExpectRotationPart(const ZnxAffineMatrix& m, const double* ref, double tol) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.Get(r, c), ref[r * 3 + c], tol) << r << "," << c;
  }
}

void ExpectVec3(const ZnxVector4& v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

TEST(ZnxAffineMatrix, EulerXyzMatchesReferenceAndRoundTrips) {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(ZnxVector4(10, 20, 30, 0));
  ExpectRotationPart(m, kXyz10_20_30, 1e-15);
  ExpectVec3(m.GetRotationOnly(), 10, 20, 30, 1e-12);
  ZnxQuaternion q = m.GetQuaternionOnly();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], kQuat10_20_30[i], 1e-15);
  ZnxAffineMatrix fromQ;
  fromQ.SetQuaternionOnly(q);
  ExpectRotationPart(fromQ, kXyz10_20_30, 1e-15);
  // +90 about Z takes the X axis to +Y.
  m.SetRotationOnlyXYZ(ZnxVector4(0, 0, 90, 0));
  // Row 0 of a 90-degree Z turn is (0,1,0).
  ExpectVec3(m.MultiplyPoint(ZnxVector4(1, 0, 0, 1)), 0, 1, 0, 1e-15);
}

TEST(ZnxAffineMatrix, OrderedEulerMatchesReferenceForAllSixOrders) {
  for (int order = 0; order < 6; ++order) {
    SCOPED_TRACE(order);
    ZnxAffineMatrix m;
    m.SetRotationOnlyInOrder(ZnxVector4(25, -40, 70, 0), order);
    ExpectRotationPart(m, kOrdered[order], 1e-14);
    ExpectVec3(m.GetRotationOnlyInOrder(order), 25, -40, 70, 1e-12);
  }
  ZnxAffineMatrix xyz;
  xyz.SetRotationOnlyXYZ(ZnxVector4(25, -40, 70, 0));
  // 7 and -1 fall back to XYZ, and the reset to identity drops the translation (5,6,7) set
  // beforehand.
  for (int bad : {7, -1}) {
    ZnxAffineMatrix m;
    m.SetTranslationOnly(ZnxVector4(5, 6, 7, 0));
    m.SetRotationOnlyInOrder(ZnxVector4(25, -40, 70, 0), bad);
    EXPECT_TRUE(m.Equals(xyz)) << bad;
  }
}

TEST(ZnxAffineMatrix, CompositionScalesThenRotatesThenTranslates) {
  // Bytewise: a zero rotation must write +0.0 everywhere, or memcmp would see a -0.
  EXPECT_EQ(ZnxAffineMatrix().Compare(ZnxAffineMatrix(ZnxVector4(), ZnxVector4(),
                                                      ZnxVector4(1, 1, 1, 0)), 0.0), 0);
  ZnxAffineMatrix id;
  // SetIdentity must overwrite every element, including the row of 5s.
  id.SetRow(2, ZnxVector4(5, 5, 5, 5));
  id.SetIdentity();
  EXPECT_EQ(id.Compare(ZnxAffineMatrix(), 0.0), 0);

  ZnxAffineMatrix m(ZnxVector4(1, 2, 3, 0), ZnxVector4(0, 0, 90, 0), ZnxVector4(2, 2, 2, 0));
  // Scale 2, then 90 about Z, then translate: (1,0,0) goes to (2,0,0), then (0,2,0), then (1,4,3).
  // The w of 7 passes through.
  ExpectVec3(m.MultiplyPoint(ZnxVector4(1, 0, 0, 7)), 1, 4, 3, 1e-15);
  EXPECT_EQ(m.MultiplyPoint(ZnxVector4(1, 0, 0, 7))[3], 7.0);
  // A * B applies B first.
  ZnxAffineMatrix t(ZnxVector4(10, 0, 0, 0), ZnxVector4(), ZnxVector4(1, 1, 1, 0));
  ZnxAffineMatrix s(ZnxVector4(), ZnxVector4(), ZnxVector4(3, 3, 3, 0));
  ExpectVec3((t * s).MultiplyPoint(ZnxVector4(1, 1, 1, 1)), 13, 3, 3);
  // Reversed order: translate first to (11,1,1), then scale by 3 to (33,3,3).
  ExpectVec3((s * t).MultiplyPoint(ZnxVector4(1, 1, 1, 1)), 33, 3, 3);
  ZnxAffineMatrix ts(t);
  ts.MultiplyInPlace(s);
  EXPECT_EQ(ts.Compare(t * s, 0.0), 0);
}

TEST(ZnxAffineMatrix, DecompositionWithScalingAndMirror) {
  ZnxVector4 t(4, 5, 6, 0), r(10, 20, 30, 0);
  ZnxAffineMatrix m(t, r, ZnxVector4(2, 3, 4, 0));
  ExpectVec3(m.GetRotation(), 10, 20, 30);
  ExpectVec3(m.GetScaling(), 2, 3, 4);
  // Tolerance 0: the translation must come back exactly, with w equal to 0.
  ExpectVec3(m.GetTranslation(), 4, 5, 6, 0);
  EXPECT_EQ(m.GetTranslation()[3], 0.0);
  ZnxQuaternion q = m.GetQuaternion();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], kQuat10_20_30[i], 1e-12);

  ZnxAffineMatrix mirrored(t, r, ZnxVector4(-1, 1, 1, 0));
  // Only the determinant's sign is known, so one negative axis reads as three.
  ExpectVec3(mirrored.GetScaling(), -1, -1, -1);
  // The proper rotation has rows: the rotation's row 0, its negated rows 1 and 2.
  ZnxAffineMatrix rot;
  rot.SetRotationOnlyXYZ(r);
  ZnxAffineMatrix expected;
  expected.SetRow(0, rot.GetRow(0));
  expected.SetRow(1, -rot.GetRow(1));
  expected.SetRow(2, -rot.GetRow(2));
  ZnxAffineMatrix back;
  // Dividing by -1 turns the mirrored rows (-r0, r1, r2) into (r0, -r1, -r2), a proper rotation
  // whose angles rebuild exactly that.
  back.SetRotationOnlyXYZ(mirrored.GetRotation());
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.Get(i, c), expected.Get(i, c), 1e-12);
  }
}

TEST(ZnxAffineMatrix, GimbalLockPutsTheTurnIntoX) {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(ZnxVector4(30, 90, 20, 0));
  ZnxVector4 r = m.GetRotationOnly();
  // cos 90 is below the threshold, so z is forced to 0 and x takes 30 - 20 = 10, which rebuilds
  // the same matrix.
  EXPECT_EQ(r[2], 0.0);
  EXPECT_NEAR(r[1], 90, 1e-6);
  ZnxAffineMatrix back;
  back.SetRotationOnlyXYZ(r);
  EXPECT_TRUE(back.Equals(m));
}

TEST(ZnxAffineMatrix, InverseTransposeDeterminant) {
  ZnxAffineMatrix m(ZnxVector4(1, -2, 3, 0), ZnxVector4(15, -25, 40, 0), ZnxVector4(2, 0.5, 3, 0));
  // The rotation has determinant 1, so this is the scale product 2 * 0.5 * 3 = 3.
  EXPECT_NEAR(m.Determinant(), 3.0, 1e-12);
  EXPECT_TRUE(m.Inverse().Multiply(m).IsIdentity(1e-6));
  EXPECT_TRUE(m.Multiply(m.Inverse()).IsIdentity(1e-6));
  ZnxAffineMatrix tiny;
  tiny.SetRow(0, ZnxVector4(1e-17, 0, 0, 0));
  tiny.SetRow(3, ZnxVector4(4, 4, 4, 1));
  // 1e-17 is below 2^-52, so Inverse returns exact identity and drops the (4,4,4) translation.
  EXPECT_EQ(tiny.Inverse().Compare(ZnxAffineMatrix(), 0.0), 0);
  ZnxAffineMatrix tr = m.Transpose();
  // The translation (1,-2,3) moves into column 3.
  EXPECT_EQ(tr.Get(0, 3), 1.0);
  EXPECT_EQ(tr.Get(1, 3), -2.0);
  EXPECT_EQ(tr.Get(3, 0), 0.0);
}

TEST(ZnxAffineMatrix, ComponentSettersDropShearButPartWritersKeepIt) {
  // Adding 0.5 to x of row 1 is a shear that no TRS can express.
  ZnxAffineMatrix sheared(ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 0, 0, 0), ZnxVector4(1, 2, 1, 0));
  ZnxVector4 row1 = sheared.GetRow(1);
  row1[0] += 0.5;
  sheared.SetRow(1, row1);
  ZnxAffineMatrix kept(sheared);
  kept.SetTranslationOnly(ZnxVector4(7, 8, 9, 0));
  EXPECT_EQ(kept.Get(1, 0), sheared.Get(1, 0));
  ZnxAffineMatrix rebuilt(sheared);
  // Decomposes and recomposes, so the shear is lost.
  rebuilt.SetTranslation(ZnxVector4(7, 8, 9, 0));
  EXPECT_TRUE(rebuilt.Equals(ZnxAffineMatrix(ZnxVector4(7, 8, 9, 0), sheared.GetRotation(),
                                             sheared.GetScaling())));
  EXPECT_NE(rebuilt.Get(1, 0), sheared.Get(1, 0));

  ZnxAffineMatrix m(ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 20, 30, 0), ZnxVector4(2, 3, 4, 0));
  m.SetScaling(ZnxVector4(5, 5, 5, 0));
  ExpectVec3(m.GetScaling(), 5, 5, 5);
  ExpectVec3(m.GetRotation(), 10, 20, 30);
  m.SetRotation(ZnxVector4(0, 45, 0, 0));
  ExpectVec3(m.GetRotation(), 0, 45, 0);
  ExpectVec3(m.GetTranslation(), 1, 2, 3);
  m.SetQuaternion(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 30));
  ExpectVec3(m.GetRotation(), 0, 0, 30);
  ExpectVec3(m.GetScaling(), 5, 5, 5);

  ZnxAffineMatrix tqs;
  tqs.SetTQS(ZnxVector4(1, 2, 3, 0), ZnxQuaternion(ZnxVector4(1, 0, 0, 0), 90),
             ZnxVector4(2, 2, 2, 0));
  // 90 about X with scale 2: (0,1,0) goes to (0,2,0), then (0,0,2), then plus (1,2,3) gives
  // (1,2,5).
  ExpectVec3(tqs.MultiplyPoint(ZnxVector4(0, 1, 0, 1)), 1, 2, 5);
  EXPECT_TRUE(tqs.Equals(ZnxAffineMatrix(ZnxVector4(1, 2, 3, 0),
                                         ZnxQuaternion(ZnxVector4(1, 0, 0, 0), 90),
                                         ZnxVector4(2, 2, 2, 0))));

  ZnxAffineMatrix zq;
  zq.SetRotationOnlyXYZ(ZnxVector4(1, 2, 3, 0));
  zq.SetQuaternionOnly(ZnxQuaternion(0, 0, 0, 0));
  // A zero quaternion gives s = 0, so the 3x3 is bytewise identity.
  EXPECT_TRUE(zq.IsIdentity(0.0));
}

TEST(ZnxAffineMatrix, ScalarProductsAndProductHelpers) {
  ZnxAffineMatrix m(ZnxVector4(1, 2, 3, 0), ZnxVector4(), ZnxVector4(1, 1, 1, 0));
  ZnxAffineMatrix twice = m.MultiplyScalar(2);
  // MultiplyScalar drops the translation; the in-place form keeps (1,2,3).
  ExpectVec3(twice.GetTranslation(), 0, 0, 0, 0);
  EXPECT_EQ(twice.Get(0, 0), 2.0);
  EXPECT_EQ(twice.Get(3, 3), 1.0);
  ZnxAffineMatrix inPlace(m);
  inPlace.MultiplyScalarInPlace(2);
  ExpectVec3(inPlace.GetTranslation(), 1, 2, 3, 0);
  EXPECT_EQ(inPlace.Get(1, 1), 2.0);
  EXPECT_EQ(m.DivideScalar(4).Get(2, 2), 0.25);
  EXPECT_EQ(m.Negate().Get(3, 3), -1.0);

  ZnxAffineMatrix rz(ZnxVector4(), ZnxVector4(0, 0, 30, 0), ZnxVector4(2, 2, 2, 0));
  // Scale 2 is divided out first: 30 + 15 about Z gives 45.
  ExpectVec3(rz.MultiplyRotation(ZnxVector4(0, 0, 15, 0)), 0, 0, 45);
  ExpectVec3(rz.MultiplyScaling(ZnxVector4(1, 2, 3, 0)), 2, 4, 6);
  ZnxQuaternion q = ZnxAffineMatrix(ZnxVector4(), ZnxVector4(0, 0, 30, 0), ZnxVector4(1, 1, 1, 0))
                        .MultiplyQuaternion(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 15));
  EXPECT_TRUE(q.Equals(ZnxQuaternion(ZnxVector4(0, 0, 1, 0), 45)));

  ZnxAffineMatrix a(ZnxVector4(9, 9, 9, 0), ZnxVector4(0, 0, 0, 0), ZnxVector4(1, 1, 1, 0));
  ZnxAffineMatrix b(ZnxVector4(), ZnxVector4(0, 0, 90, 0), ZnxVector4(3, 3, 3, 0));
  // Half of 0 and 90 about Z is 45; the (9,9,9) translation does not carry over.
  ZnxAffineMatrix half = a.Slerp(b, 0.5);
  ExpectVec3(half.GetRotation(), 0, 0, 45);
  ExpectVec3(half.GetTranslation(), 0, 0, 0, 0);
}

TEST(ZnxAffineMatrix, CompareZeroToleranceIsBytewise) {
  ZnxAffineMatrix a, b;
  b.SetRow(3, ZnxVector4(-0.0, 0, 0, 1));
  // -0.0 and 0.0 differ in bytes but are equal within tolerance.
  EXPECT_NE(a.Compare(b, 0.0), 0);
  EXPECT_TRUE(a.Equals(b));
  b.SetRow(3, ZnxVector4(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1));
  // fabs(NaN) > tolerance is false, so NaN is not a difference.
  EXPECT_EQ(a.Compare(b, 1e-6), 0);
  b.SetRow(3, ZnxVector4(2e-6, 0, 0, 1));
  EXPECT_TRUE(a.NotEquals(b));
}

TEST(ZnxAffineMatrix, AlignmentAnglesAndEulerFromQuaternion) {
  // (2,0.0005,0) normalizes to within 0.001 of +X and counts as aligned; -X takes the 180-about-X
  // branch.
  struct Case {
    ZnxVector4 b;
    double x, y, z;
  } cases[] = {
      {ZnxVector4(0, 1, 0, 0), 0, 0, 90},
      {ZnxVector4(-1, 0, 0, 0), 180, 0, 0},
      {ZnxVector4(2, 0.0005, 0, 0), 0, 0, 0},
      {ZnxVector4(0, 0, -3, 0), 0, 90, 0},
  };
  for (const Case& c : cases) {
    ZnxVector4 angles(7, 7, 7, 42);
    EXPECT_TRUE(ZnxVector4::AlignmentAngles(ZnxVector4(), ZnxVector4(1, 0, 0, 0), c.b, angles));
    ExpectVec3(angles, c.x, c.y, c.z);
    // Only x, y and z are written, so w stays 42.
    EXPECT_EQ(angles[3], 42.0);
  }
  ZnxVector4 e(1, 1, 1, 1);
  e.SetEulerFromQuaternion(ZnxQuaternion(kQuat10_20_30[0], kQuat10_20_30[1], kQuat10_20_30[2],
                                         kQuat10_20_30[3]));
  ExpectVec3(e, 10, 20, 30, 1e-12);
  EXPECT_EQ(e[3], 0.0);
}

TEST(ZnxAffineMatrix, CountedArrayKeepsAlignmentAndCount) {
  ZnxAffineMatrix* a = ZnxNewArray<ZnxAffineMatrix>(3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  int32_t stored;
  // The count occupies the four bytes just before the first element.
  std::memcpy(&stored, reinterpret_cast<char*>(a) - 4, 4);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(ZnxArrayCount(a), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].IsIdentity(0.0));
  ZnxDeleteArray(a);
  EXPECT_EQ(ZnxNewArray<ZnxAffineMatrix>(-1), nullptr);
  // A count of 0 still yields a block whose stored count reads 0.
  ZnxAffineMatrix* none = ZnxNewArray<ZnxAffineMatrix>(0);
  EXPECT_EQ(ZnxArrayCount(none), 0);
  ZnxDeleteArray(none);
}

}  // namespace
