/*
 * Checks the kernel's twelve-double affine transform with gtest: construction layouts, the rule
 * that a call with the same object as target and source writes nothing, local and axis rotations,
 * reflection, both inversion methods and their failure on a singular linear part, normal handling
 * for planes, frames, lines and boxes, and composition order. Expected values follow from the
 * column layout, where a point maps to p.x X + p.y Y + p.z Z + T.
 */
#include "sdk/geometry/kernel/znx_geo_affine3x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rotations keep the determinant at 1 and the axis scales multiply it by 2 * 3 * 0.5 = 3, the
// value CompositionOrder expects; the translation makes the Inverse round trip cover the
// translation as well.
ZnxGeoAffine3x4 Sample() {
  ZnxGeoAffine3x4 a = ZnxGeoAffine3x4::Identity();
  a.RotateLocalX(0.3);
  a.RotateLocalY(-1.1);
  a.ScaleAxes(2, 3, 0.5);
  a.TranslateLocal(1, -2, 4);
  return a;
}

TEST(ZnxGeoAffine3x4, ConstructionLayouts) {
  // Each row's first three entries become a column, so the columns are (1,2,3), (4,5,6), (7,8,9)
  // and translation (10,11,12); the fourth entries 90, 91, 92 and 1 appear in no expected value.
  // For (1,1,1): 1+4+7+10 = 22, 2+5+8+11 = 26, 3+6+9+12 = 30.
  double rows[16] = {1, 2, 3, 90, 4, 5, 6, 91, 7, 8, 9, 92, 10, 11, 12, 1};
  ZnxGeoAffine3x4 a = ZnxGeoAffine3x4::FromMatrix4x4(rows);
  EXPECT_TRUE(Equal(a.Column(0), ZnxGeoPoint3{1, 2, 3}));
  EXPECT_TRUE(Equal(a.GetTranslation(), ZnxGeoPoint3{10, 11, 12}));
  // A point p maps to p.x X + p.y Y + p.z Z + T.
  EXPECT_TRUE(Equal(a.ApplyToPoint({1, 1, 1}), ZnxGeoPoint3{22, 26, 30}));

  float f[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0, 0};
  ZnxGeoAffine3x4 b = ZnxGeoAffine3x4::FromFloats(f);
  EXPECT_EQ(b.m[9], 0.5);
  ZnxGeoFrame3 frame = a.GetFrame();
  EXPECT_TRUE(Equal(ZnxGeoAffine3x4::FromFrame(frame), a));

  ZnxGeoPoint3 u{1, 2, 3}, v{-1, 4, 0.5}, p{0.25, -2, 7};
  ZnxGeoAffine3x4 outer = ZnxGeoAffine3x4::OuterProduct(u, v);
  // Column j is u_j v, so applying it to p sums p_j u_j v = v (u . p).
  EXPECT_TRUE(NearlyEqual(outer.ApplyToPoint(p), v * Dot(u, p), 1e-14));
  EXPECT_TRUE(NearlyEqual(ZnxGeoAffine3x4::CrossMatrix(v).ApplyToPoint(p), Cross(p, v), 1e-14));
  EXPECT_TRUE(Equal(ZnxGeoAffine3x4::UniformScale(2).ApplyToPoint(p), p * 2.0));
  // Every entry of a and b is an integer or 0.5, so adding and subtracting are exact and Equal
  // applies.
  EXPECT_TRUE(Equal(ZnxGeoAffine3x4::Subtract(ZnxGeoAffine3x4::Add(a, b), b), a));
}

TEST(ZnxGeoAffine3x4, SameObjectTargetWritesNothing) {
  ZnxGeoAffine3x4 a = ZnxGeoAffine3x4::UniformScale(3);
  ZnxGeoPoint3 p{1, 2, 3};
  a.TransformPoint(p, p);
  a.TransformVector(p, p);
  EXPECT_TRUE(Equal(p, ZnxGeoPoint3{1, 2, 3}));
  ZnxGeoPoint3 q;
  a.TransformVector(q, p);
  EXPECT_TRUE(Equal(q, ZnxGeoPoint3{3, 6, 9}));
  ZnxGeoPoint4 h{1, 1, 1, 2}, h2;
  ZnxGeoAffine3x4 t = ZnxGeoAffine3x4::Identity();
  t.TranslateLocal(1, 0, 0);
  // The translation is weighted by w: x becomes 1 + 2 * 1 = 3 while y, z and w pass through.
  t.TransformHomogeneous(h2, h);
  EXPECT_TRUE(Equal(h2, ZnxGeoPoint4{3, 1, 1, 2}));
}

TEST(ZnxGeoAffine3x4, LocalRotations) {
  ZnxGeoAffine3x4 z = ZnxGeoAffine3x4::Identity();
  z.RotateLocalZ(M_PI / 2);
  EXPECT_TRUE(NearlyEqual(z.ApplyToVector({1, 0, 0}), ZnxGeoPoint3{0, 1, 0}, 1e-15));
  ZnxGeoAffine3x4 x = ZnxGeoAffine3x4::Identity();
  x.RotateLocalX(M_PI / 2);
  EXPECT_TRUE(NearlyEqual(x.ApplyToVector({0, 1, 0}), ZnxGeoPoint3{0, 0, 1}, 1e-15));
  ZnxGeoAffine3x4 y = ZnxGeoAffine3x4::Identity();
  y.RotateLocalY(M_PI / 2);
  EXPECT_TRUE(NearlyEqual(y.ApplyToVector({0, 0, 1}), ZnxGeoPoint3{1, 0, 0}, 1e-15));
  // Rodrigues agrees with the axis rotations.
  ZnxGeoAffine3x4 r = ZnxGeoAffine3x4::Identity();
  r.RotateAboutDirection(M_PI / 2, ZnxGeoDirection3(0, 0, 1));
  EXPECT_TRUE(NearlyEqual(r, z, 1e-15));

  ZnxGeoAffine3x4 aboutLine = ZnxGeoAffine3x4::Identity();
  // The axis runs through (1,1,0) along Z: (1,1,5) lies on it and stays put, while (2,1,0) sits at
  // offset (1,0,0), which a quarter turn takes to (0,1,0), giving (1,2,0).
  aboutLine.RotateAboutLine(M_PI / 2, {{1, 1, 0}, ZnxGeoDirection3(0, 0, 1)});
  EXPECT_TRUE(NearlyEqual(aboutLine.ApplyToPoint({1, 1, 5}), ZnxGeoPoint3{1, 1, 5}, 1e-15));
  EXPECT_TRUE(NearlyEqual(aboutLine.ApplyToPoint({2, 1, 0}), ZnxGeoPoint3{1, 2, 0}, 1e-15));
}

TEST(ZnxGeoAffine3x4, RotateOntoCases) {
  ZnxGeoAffine3x4 a = ZnxGeoAffine3x4::Identity();
  // Opposite directions leave the rotation axis open; the expectation pins it to a half turn about
  // -Z.
  a.RotateOnto(ZnxGeoDirection3(1, 0, 0), ZnxGeoDirection3(-1, 0, 0));
  ZnxGeoAffine3x4 expected = ZnxGeoAffine3x4::Identity();
  expected.RotateAboutDirection(M_PI, ZnxGeoDirection3(0, 0, -1));
  EXPECT_TRUE(NearlyEqual(a, expected, 1e-15));
  EXPECT_TRUE(NearlyEqual(a.ApplyToVector({1, 0, 0}), ZnxGeoPoint3{-1, 0, 0}, 1e-15));

  ZnxGeoAffine3x4 b = ZnxGeoAffine3x4::Identity();
  b.RotateOnto(ZnxGeoDirection3(1, 0, 0), ZnxGeoDirection3(0, 1, 1));
  EXPECT_TRUE(NearlyEqual(b.ApplyToVector({1, 0, 0}), ZnxGeoDirection3(0, 1, 1).AsPoint(), 1e-15));
  ZnxGeoAffine3x4 same = ZnxGeoAffine3x4::Identity();
  same.RotateOnto(ZnxGeoDirection3(0, 1, 0), ZnxGeoDirection3(0, 1, 0));
  EXPECT_TRUE(Equal(same, ZnxGeoAffine3x4::Identity()));
}

TEST(ZnxGeoAffine3x4, ReflectionMirrorsAcrossThePlane) {
  ZnxGeoAffine3x4 a = ZnxGeoAffine3x4::Identity();
  // The plane is z = 2; (1,2,5) lies 3 above it and lands 3 below at z = -1.
  a.ReflectThrough({{0, 0, 2}, ZnxGeoDirection3(0, 0, 1)});
  EXPECT_TRUE(NearlyEqual(a.ApplyToPoint({1, 2, 5}), ZnxGeoPoint3{1, 2, -1}, 1e-15));
  EXPECT_LT(a.Determinant(), 0.0);
}

TEST(ZnxGeoAffine3x4, InversionBothWays) {
  ZnxGeoAffine3x4 s = ZnxGeoAffine3x4::Identity();
  // diag(2,4,8) inverts to diag(0.5,0.25,0.125), and the translation becomes -L^-1 T = -(2/2, 4/4,
  // 8/8) = (-1,-1,-1).
  s.ScaleAxes(2, 4, 8);
  s.SetColumn(3, {2, 4, 8});
  ZnxGeoAffine3x4 expected = ZnxGeoAffine3x4::Identity();
  expected.ScaleAxes(0.5, 0.25, 0.125);
  expected.SetColumn(3, {-1, -1, -1});
  ZnxGeoAffine3x4 gj = s, adj = s;
  ASSERT_TRUE(gj.InvertGaussJordan());
  ASSERT_TRUE(adj.InvertAdjugate());
  EXPECT_TRUE(NearlyEqual(gj, expected, 1e-15));
  EXPECT_TRUE(NearlyEqual(adj, expected, 1e-15));

  ZnxGeoAffine3x4 a = Sample();
  ZnxGeoAffine3x4 round = ZnxGeoAffine3x4::Compose(a, ZnxGeoAffine3x4::Inverse(a));
  EXPECT_TRUE(NearlyEqual(round, ZnxGeoAffine3x4::Identity(), 1e-14));
  ZnxGeoAffine3x4 adjInv = a;
  ASSERT_TRUE(adjInv.InvertAdjugate());
  EXPECT_TRUE(NearlyEqual(adjInv, ZnxGeoAffine3x4::Inverse(a), 1e-14));

  // A permutation needs the pivot swap.
  double rows[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  ZnxGeoAffine3x4 perm = ZnxGeoAffine3x4::FromMatrix4x4(rows);
  EXPECT_TRUE(NearlyEqual(ZnxGeoAffine3x4::Compose(perm, ZnxGeoAffine3x4::Inverse(perm)),
                          ZnxGeoAffine3x4::Identity(), 1e-15));

  ZnxGeoAffine3x4 flat = ZnxGeoAffine3x4::Identity();
  // Scaling Z by 0 makes the linear part singular while the translation stays nonzero, so each
  // inversion must fail and leave the copy as it was.
  flat.ScaleAxes(1, 1, 0);
  flat.SetColumn(3, {5, 5, 5});
  ZnxGeoAffine3x4 copy = flat;
  EXPECT_FALSE(copy.InvertGaussJordan());
  EXPECT_TRUE(Equal(copy, flat));
  EXPECT_FALSE(copy.InvertAdjugate());
  EXPECT_TRUE(Equal(copy, flat));
  EXPECT_FALSE(flat.IsInvertible());
  bool ok = true;
  ZnxGeoAffine3x4 n = ZnxGeoAffine3x4::NormalMatrix(flat, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Equal(n, flat));
}

TEST(ZnxGeoAffine3x4, NormalsPlanesFramesAndBoxes) {
  // A shear keeps a plane's normal perpendicular to the plane only through the normal matrix.
  ZnxGeoAffine3x4 shear = ZnxGeoAffine3x4::Identity();
  // The shear sends X to (1,1,0) and keeps Y and Z. Mapping the normal (1,0,0) as a plain vector
  // would give (1,1,0), whose dot with the in-plane image (0,1,0) is 1; the inverse transpose maps
  // it to (1,0,0), dot 0.
  shear.SetColumn(0, {1, 1, 0});
  ZnxGeoPlane3 plane{{0, 0, 0}, ZnxGeoDirection3(1, 0, 0)}, moved;
  shear.TransformPlane(moved, plane);
  ZnxGeoPoint3 inPlane = shear.ApplyToVector({0, 1, 0});
  EXPECT_NEAR(Dot(moved.normal, inPlane), 0.0, 1e-15);
  EXPECT_NEAR(LengthSquared(moved.normal.AsPoint()), 1.0, 1e-15);

  ZnxGeoAffine3x4 mirror = ZnxGeoAffine3x4::Identity();
  mirror.ScaleAxes(-1, 1, 1);
  // diag(-1,1,1) is its own inverse transpose, so the plain normal matrix sends (1,0,0) to
  // (-1,0,0); the negative determinant flips it back.
  ZnxGeoAffine3x4 oriented = ZnxGeoAffine3x4::OrientedNormalMatrix(mirror);
  EXPECT_TRUE(NearlyEqual(oriented.ApplyToVector({1, 0, 0}), ZnxGeoPoint3{1, 0, 0}, 1e-15));

  ZnxGeoPlaneFrame3 frame = FrameThrough({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), out;
  shear.TransformFrame(out, frame);
  EXPECT_NEAR(Dot(out.u, out.v), 0.0, 1e-15);
  EXPECT_NEAR(Dot(out.normal, out.u), 0.0, 1e-15);

  ZnxGeoLine3 line{{1, 0, 0}, ZnxGeoDirection3(0, 1, 0)}, tl;
  shear.TransformLine(tl, line);
  EXPECT_TRUE(Equal(tl.origin, ZnxGeoPoint3{1, 1, 0}));
  EXPECT_TRUE(tl.direction.IsValid());

  ZnxGeoBox3 box, target(0, 0, 0, 1, 1, 1);
  ZnxGeoAffine3x4 rot = ZnxGeoAffine3x4::Identity();
  rot.RotateLocalZ(M_PI / 4);
  rot.TransformBox(target, box);
  EXPECT_TRUE(target.IsEmpty());
  // A 45 degree turn about Z sends corner (0,1) to (-sqrt 0.5, sqrt 0.5) and corner (1,1) to (0,
  // sqrt 2), which set lowerX and upperY.
  rot.TransformBox(target, ZnxGeoBox3(0, 0, 0, 1, 1, 1));
  EXPECT_NEAR(target.lowerX, -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(target.upperY, std::sqrt(2.0), 1e-15);
}

TEST(ZnxGeoAffine3x4, CompositionOrder) {
  ZnxGeoAffine3x4 t = ZnxGeoAffine3x4::Identity();
  t.TranslateLocal(5, 0, 0);
  ZnxGeoAffine3x4 s = ZnxGeoAffine3x4::UniformScale(2);
  // t o s scales first.
  EXPECT_TRUE(Equal(ZnxGeoAffine3x4::Compose(t, s).ApplyToPoint({1, 0, 0}), ZnxGeoPoint3{7, 0, 0}));
  ZnxGeoAffine3x4 post = t, pre = t;
  post.PostMultiply(s);
  // pre is s o t, so the translation comes first: (1 + 5) * 2 = 12; post is t o s and matches the
  // 7 above.
  pre.PreMultiply(s);
  EXPECT_TRUE(Equal(post.ApplyToPoint({1, 0, 0}), ZnxGeoPoint3{7, 0, 0}));
  EXPECT_TRUE(Equal(pre.ApplyToPoint({1, 0, 0}), ZnxGeoPoint3{12, 0, 0}));
  ZnxGeoAffine3x4 a = Sample();
  double det = a.Determinant();
  EXPECT_NEAR(det, 3.0, 1e-14);
  // Scaling all three columns by 2 multiplies the determinant by 8: 3 * 8 = 24.
  a.ScaleLinear(2);
  EXPECT_NEAR(a.Determinant(), 24.0, 1e-13);
  ZnxGeoAffine3x4 tr = a;
  tr.TransposeLinear();
  EXPECT_EQ(tr.L(0, 1), a.L(1, 0));
  EXPECT_TRUE(Equal(tr.GetTranslation(), ZnxGeoPoint3{0, 0, 0}));
}

}  // namespace
