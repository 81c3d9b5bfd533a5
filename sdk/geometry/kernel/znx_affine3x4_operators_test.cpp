/*
 * Tests that ZnxTransformPoint, ZnxTransformVector and ZnxTransformRay apply a 3x4 affine
 * transform whose m[0..8] hold the images of the three axes and m[9..11] the translation, and that
 * passing the same object as input and output matches a separate target.
 */
#include "sdk/geometry/kernel/znx_affine3x4_operators.h"

#include <gtest/gtest.h>

namespace {

void ExpectPoint(const ZnxGeoPoint3& p, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(p.x, x);
  EXPECT_DOUBLE_EQ(p.y, y);
  EXPECT_DOUBLE_EQ(p.z, z);
}

// Axes X -> (0, 1, 0), Y -> (-1, 0, 0), Z -> (0, 0, 2); translation (1, 2, 3).
ZnxAffine3x4 Turned() { return ZnxAffine3x4{{0, 1, 0, -1, 0, 0, 0, 0, 2, 1, 2, 3}}; }

TEST(Affine3x4Operators, IdentityAxesWithTranslation) {
  ZnxAffine3x4 t = ZnxAffine3x4::Identity();
  // m[9..11] hold the translation, so the origin maps to (1, 2, 3) while a vector ignores it.
  t.m[9] = 1;
  t.m[10] = 2;
  t.m[11] = 3;
  ZnxGeoPoint3 out;
  ExpectPoint(ZnxTransformPoint(out, {0, 0, 0}, t), 1, 2, 3);
  ExpectPoint(ZnxTransformVector(out, {0, 0, 1}, t), 0, 0, 1);
  ZnxGeoRawLine3 ray;
  ZnxTransformRay(ray, {{0, 0, 0}, {0, 0, 1}}, t);
  ExpectPoint(ray.origin, 1, 2, 3);
  ExpectPoint(ray.direction, 0, 0, 1);
}

TEST(Affine3x4Operators, InPlaceGivesTheSameAsSeparateTargets) {
  const ZnxAffine3x4 t = Turned();
  ZnxGeoPoint3 point{1, 2, 3};
  ZnxGeoPoint3 expected;
  ZnxTransformPoint(expected, point, t);
  // 1·(0, 1, 0) + 2·(-1, 0, 0) + 3·(0, 0, 2) + (1, 2, 3) = (-1, 3, 9).
  ExpectPoint(expected, -1, 3, 9);
  ExpectPoint(ZnxTransformPoint(point, point, t), -1, 3, 9);

  ZnxGeoPoint3 vector{1, 2, 3};
  // Without the translation the same sum gives (-2, 1, 6).
  ExpectPoint(ZnxTransformVector(vector, vector, t), -2, 1, 6);

  ZnxGeoRawLine3 ray{{1, 2, 3}, {1, 0, 0}};
  ZnxTransformRay(ray, ray, t);
  ExpectPoint(ray.origin, -1, 3, 9);
  ExpectPoint(ray.direction, 0, 1, 0);
}

}  // namespace
