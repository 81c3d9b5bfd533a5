/*
 * Unit tests for the geometry kernel covering tolerances, directions, point arithmetic, boxes,
 * outcodes, intervals, the quadratic solver, lines, planes and frames, line-box and line-cylinder
 * intervals, and the planar intersection tests. Each test builds small inputs whose answers can be
 * worked by hand and compares them exactly or within a stated bound. Table-driven cases loop over
 * a struct array and tag each failure with its inputs or a case name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_intersect2d.h"
#include "sdk/geometry/kernel/znx_geo_line.h"
#include "sdk/geometry/kernel/znx_geo_point.h"
#include "sdk/geometry/kernel/znx_geo_tolerance.h"

namespace {

TEST(ZnxGeoKernel, TolerancesFollowTheAngle) {
  // The cosine constant is one minus half the sin-squared constant, the small-angle relation
  // between them.
  EXPECT_NEAR(ZnxGeoTolerance::kSinSquaredAngle, 3.0461741978670857e-14, 1e-26);
  EXPECT_NEAR(ZnxGeoTolerance::kCosAngle, 1.0 - 1.5230870989335429e-14, 1e-20);
}

TEST(ZnxGeoKernel, DirectionNormalisesOrFlagsInvalid) {
  // A length below the validity bound leaves the direction invalid with zeroed components, while
  // 1e-11 is long enough to normalise.
  ZnxGeoDirection3 tiny(0.0, 0.0, 1e-13);
  EXPECT_FALSE(tiny.IsValid());
  EXPECT_EQ(tiny.z, 0.0);
  ZnxGeoDirection3 small(0.0, 0.0, 1e-11);
  EXPECT_TRUE(small.IsValid());
  EXPECT_DOUBLE_EQ(small.z, 1.0);
  ZnxGeoDirection3 d(3.0, 0.0, 4.0);
  EXPECT_DOUBLE_EQ(d.x, 0.6);
  EXPECT_DOUBLE_EQ(d.z, 0.8);
  // Negation keeps the validity either way.
  EXPECT_FALSE((-tiny).IsValid());
  EXPECT_TRUE((-d).IsValid());
  EXPECT_DOUBLE_EQ((-d).x, -0.6);

  // NormalizeInPlace returns false and leaves a too-short vector unchanged.
  ZnxGeoPoint2 v{0.0, 1e-13};
  EXPECT_FALSE(NormalizeInPlace(v));
  EXPECT_EQ(v.y, 1e-13);
  ZnxGeoPoint2 w{0.0, -2.0};
  EXPECT_TRUE(NormalizeInPlace(w));
  EXPECT_EQ(w.y, -1.0);
}

TEST(ZnxGeoKernel, PointArithmeticAcrossTypes) {
  ZnxGeoPoint3 a{1, 2, 3}, b{4, 6, 8};
  EXPECT_TRUE(Equal(Midpoint(a, b), ZnxGeoPoint3{2.5, 4, 5.5}));
  // 2a - b = (2 - 4, 4 - 6, 6 - 8).
  EXPECT_TRUE(Equal(Combine(2.0, a, -1.0, b), ZnxGeoPoint3{-2, -2, -2}));
  EXPECT_TRUE(Equal(Cross(ZnxGeoPoint3{1, 0, 0}, ZnxGeoPoint3{0, 1, 0}), ZnxGeoPoint3{0, 0, 1}));
  EXPECT_EQ(Cross(ZnxGeoPoint2{1, 0}, ZnxGeoPoint2{0, 1}), 1.0);
  EXPECT_EQ(Distance(a, b), std::sqrt(9.0 + 16.0 + 25.0));
  EXPECT_EQ(ProjectionParameter(ZnxGeoPoint3{2, 2, 0}, ZnxGeoPoint3{4, 0, 0}), 0.5);
  // Projecting onto a near-zero vector yields 0 rather than a huge quotient.
  EXPECT_EQ(ProjectionParameter(ZnxGeoPoint3{2, 2, 0}, ZnxGeoPoint3{0, 0, 1e-13}), 0.0);

  ZnxGeoPoint4 h[3] = {{1, 2, 3, 1}, {3, 2, 1, 1}, {2, 2, 2, 4}};
  double weights[3] = {0.5, 0.5, 0.25};
  // 0.5(1,2,3,1) + 0.5(3,2,1,1) + 0.25(2,2,2,4) = (2.5,2.5,2.5,2); Mean averages only the first
  // two points.
  EXPECT_TRUE(Equal(WeightedSum(3, weights, h), ZnxGeoPoint4{2.5, 2.5, 2.5, 2.0}));
  EXPECT_TRUE(Equal(Mean(2, h), ZnxGeoPoint4{2, 2, 2, 1}));
  // This divides (2,2,2) by the weight 4.
  EXPECT_TRUE(Equal(ToCartesian(h[2]), ZnxGeoPoint3{0.5, 0.5, 0.5}));

  ZnxGeoPoint2f f{1.5f, 2.0f};
  f *= 2.0f;
  EXPECT_TRUE(Equal(f, ZnxGeoPoint2f{3.0f, 4.0f}));
  EXPECT_EQ(Length(f), 5.0f);
  EXPECT_TRUE(NearlyEqual(ZnxGeoPoint3f{1, 2, 3}, ZnxGeoPoint3f{1, 2, 3.05f}, 0.1));
  EXPECT_FALSE(NearlyEqual(ZnxGeoPoint3f{1, 2, 3}, ZnxGeoPoint3f{1, 2, 3.2f}, 0.1));
  EXPECT_EQ(Largest4(1, 7, -3, 5), 7);
  EXPECT_EQ(Smallest3(1, 7, -3), -3);
  EXPECT_DOUBLE_EQ(RadiansToDegrees(DegreesToRadians(30.0)), 30.0);
}

TEST(ZnxGeoKernel, AnyPerpendicularCases) {
  struct Case {
    ZnxGeoPoint3 v, expected;
  } cases[] = {
      {{1, 0, 0}, {0, 0, -1}},
      {{1, 1, 1}, {0, 2, -2}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  // The zero vector maps to zero, and each result is exactly perpendicular to its input.
  for (const Case& c : cases) {
    ZnxGeoPoint3 p = AnyPerpendicular(c.v);
    EXPECT_TRUE(Equal(p, c.expected)) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(Dot(p, c.v), 0.0);
  }
  // Every non-zero vector gets a non-zero perpendicular, also those with equal components.
  for (ZnxGeoPoint3 v : {ZnxGeoPoint3{-1, -1, -1}, ZnxGeoPoint3{0, 2, 0}, ZnxGeoPoint3{0, 0, 3}})
    EXPECT_GT(LengthSquared(AnyPerpendicular(v)), 0.0);
}

TEST(ZnxGeoKernel, DirectionsAnglesAndSlerp) {
  ZnxGeoDirection3 x(1, 0, 0), y(0, 1, 0), bad;
  EXPECT_DOUBLE_EQ(Angle(x, y), M_PI / 2);
  double angle = 0.0;
  EXPECT_FALSE(AngleIfValid(x, bad, &angle));
  EXPECT_DOUBLE_EQ(angle, M_PI / 2);
  EXPECT_DOUBLE_EQ(AngleInPlane(ZnxGeoDirection3(0, -1, 0), x, y, false), -M_PI / 2);
  // With the flag set, the angle is given in [0, 2 pi), so -pi/2 becomes 1.5 pi; an invalid
  // direction gives 0.
  EXPECT_DOUBLE_EQ(AngleInPlane(ZnxGeoDirection3(0, -1, 0), x, y, true), 1.5 * M_PI);
  EXPECT_EQ(AngleInPlane(bad, x, y, true), 0.0);
  EXPECT_TRUE(Parallel(x, -x, ZnxGeoTolerance::kCosAngle));
  EXPECT_FALSE(Parallel(x, bad, 0.0));
  EXPECT_TRUE(Perpendicular(x, y, 1e-12));

  ZnxGeoDirection3 half = Slerp(x, y, 0.5);
  EXPECT_NEAR(half.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(half.y, std::sqrt(0.5), 1e-15);
  // Opposite directions turn about a perpendicular; equal ones stay.
  ZnxGeoDirection3 turned = Slerp(x, -x, 0.5);
  EXPECT_NEAR(Dot(turned, x), 0.0, 1e-15);
  EXPECT_TRUE(Equal(Slerp(x, x, 0.5).AsPoint(), x.AsPoint()));
  EXPECT_TRUE(Equal(Slerp(bad, x, 0.5).AsPoint(), bad.AsPoint()));

  // A plain average of (2,0,0) and (0,4,0) has length sqrt 5; the expected 3 shows the length is
  // interpolated too.
  ZnxGeoPoint3 v = InterpolateVectors({2, 0, 0}, {0, 4, 0}, 0.5);
  EXPECT_NEAR(Length(v), 3.0, 1e-14);
  ZnxGeoPoint3 r = RotateAboutAxis(ZnxGeoPoint3{1, 0, 5}, ZnxGeoDirection3(0, 0, 1), M_PI / 2);
  EXPECT_TRUE(NearlyEqual(r, ZnxGeoPoint3{0, 1, 5}, 1e-15));
  // An invalid axis leaves the point unmoved.
  EXPECT_TRUE(Equal(RotateAboutAxis(ZnxGeoPoint3{1, 0, 5}, bad, 1.0), ZnxGeoPoint3{1, 0, 5}));
}

TEST(ZnxGeoKernel, BoxesStartFromAPointAndStayEmpty) {
  // A default box has lower above upper, as ZnxGeoBox2(1, 1, 0, 0) shows. Extend keeps it empty,
  // and the queries below give -1 sizes, distance 0 and Contains true.
  ZnxGeoBox2 empty;
  empty.Extend(5, 5);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(Equal(empty, ZnxGeoBox2(1, 1, 0, 0)));
  EXPECT_TRUE(empty.Contains(ZnxGeoPoint2{1e9, -1e9}, 0.0));
  EXPECT_EQ(empty.Area(), -1.0);
  EXPECT_EQ(empty.Size().x, -1.0);
  EXPECT_EQ(empty.DistanceToPoint({3, 3}), 0.0);

  ZnxGeoBox2 box(ZnxGeoPoint2{5, 5});
  box.Extend({6, 4});
  EXPECT_TRUE(Equal(box, ZnxGeoBox2(5, 4, 6, 5)));
  EXPECT_EQ(box.Area(), 1.0);
  EXPECT_TRUE(box.Contains(ZnxGeoPoint2{6.05, 5}, 0.1));
  EXPECT_FALSE(box.Contains(ZnxGeoPoint2{6.2, 5}, 0.1));
  // (9,9) lies 3 right of and 4 above the corner (6,5), giving 5.
  EXPECT_DOUBLE_EQ(box.DistanceToPoint({9, 9}), 5.0);
  // Overlap is open at the widened bounds.
  EXPECT_FALSE(box.Overlaps(ZnxGeoBox2(6, 4, 7, 5), 0.0));
  // The boxes share the edge x = 6, which counts as overlap only with a positive tolerance.
  EXPECT_TRUE(box.Overlaps(ZnxGeoBox2(6, 4, 7, 5), 0.01));

  ZnxGeoBox2 united = box;
  united.Unite(ZnxGeoBox2(0, 0, 1, 1));
  EXPECT_TRUE(Equal(united, ZnxGeoBox2(0, 0, 6, 5)));
  // Uniting with an empty box makes the result empty rather than leaving it unchanged.
  united.Unite(ZnxGeoBox2());
  EXPECT_TRUE(united.IsEmpty());

  ZnxGeoBox2 cut = box;
  cut.Intersect(ZnxGeoBox2(5.5, 0, 9, 4.5));
  EXPECT_TRUE(Equal(cut, ZnxGeoBox2(5.5, 4, 6, 4.5)));
  ZnxGeoBox2 fromEmpty;
  fromEmpty.Intersect(box);
  // Intersecting an empty box with another box takes the other box.
  EXPECT_TRUE(Equal(fromEmpty, box));

  ZnxGeoPoint2 pts[3] = {{3, 1}, {-1, 2}, {0, -4}};
  EXPECT_TRUE(Equal(BoundingBox(3, pts), ZnxGeoBox2(-1, -4, 3, 2)));

  ZnxGeoBox3 b3(ZnxGeoPoint3{0, 0, 0}, ZnxGeoPoint3{1, 2, 3});
  EXPECT_EQ(b3.Volume(), 6.0);
  EXPECT_EQ(ZnxGeoBox3().Volume(), -1.0);
  // The gaps are 4 - 1 = 3 in x, 6 - 2 = 4 in y and 0 in z, giving 5.
  EXPECT_DOUBLE_EQ(b3.DistanceBetween(ZnxGeoBox3(4, 6, 3, 5, 7, 4)), 5.0);
}

TEST(ZnxGeoKernel, OutcodesAndSegmentClasses) {
  ZnxGeoBox2 box(0, 0, 1, 1);
  // Each side the point lies beyond adds its own bit, so a corner region sums two bits.
  EXPECT_EQ(Outcode(box, {-1, 2}), 1 + 8);
  EXPECT_EQ(Outcode(box, {2, -1}), 2 + 4);
  struct Case {
    ZnxGeoPoint2 a, b;
    int expected;
  } cases[] = {
      {{-1, 0.5}, {-2, 0.7}, 0},  // both left
      {{0.2, 0.5}, {0.7, 0.7}, 1},
      {{0.2, 0.5}, {3, 0.7}, 2},
      {{-1, 0.5}, {2, 0.5}, 3},    // straight through
      {{-1, 0.5}, {0.5, 3}, 4},    // cuts past the corner
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifySegment(box, c.a, c.b), c.expected);
}

TEST(ZnxGeoKernel, IntervalsWithTolerance) {
  ZnxGeoInterval a(0, 1), b(0.5, 2), apart(1.05, 2), far(3, 4);
  // Overlapping intervals give their overlap. A gap of 0.05 within tolerance 0.1 gives the gap
  // itself, a larger gap gives (0, 0), and an empty input yields the other interval.
  EXPECT_TRUE(Equal(IntersectWithTolerance(a, b, 0.1), ZnxGeoInterval(0.5, 1)));
  EXPECT_TRUE(NearlyEqual(IntersectWithTolerance(a, apart, 0.1), ZnxGeoInterval(1, 1.05), 1e-15));
  EXPECT_TRUE(Equal(IntersectWithTolerance(a, far, 0.1), ZnxGeoInterval(0, 0)));
  EXPECT_TRUE(Equal(IntersectWithTolerance(ZnxGeoInterval(), far, 0.1), far));
  EXPECT_EQ(ZnxGeoInterval().Length(), -1.0);
  EXPECT_EQ(a.DistanceToPoint(3.0), 2.0);
}

TEST(ZnxGeoKernel, SolveQuadraticCases) {
  struct Case {
    double a, b, c;
    int count;
    double r0, r1;
  } cases[] = {
      {1, -3, 2, 2, 1, 2},
      {1, 0, 1, 0, 0, 0},
      {0, 2, -4, 1, 2, 0},
      {0, 0, 1, 0, 0, 0},
      {1, 0, -4, 2, -2, 2},
      {2, 0, 0, 2, 0, 0},
      {1e-20, 1e-20, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double roots[2] = {0, 0};
    // Roots come in ascending order. a = 0 falls back to the linear 2x - 4, and coefficients of
    // 1e-20 count as zero.
    ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, roots), c.count) << c.a << " " << c.b << " " << c.c;
    if (c.count >= 1) {
      EXPECT_DOUBLE_EQ(roots[0], c.r0);
    }
    if (c.count == 2) {
      EXPECT_DOUBLE_EQ(roots[1], c.r1);
    }
  }
}

TEST(ZnxGeoKernel, LinesPlanesAndFrames) {
  ZnxGeoLine3 line = LineThrough({1, 1, 0}, {3, 1, 0});
  double t = 0.0;
  ZnxGeoPoint3 foot = ClosestPoint(ZnxGeoPoint3{2, 5, 0}, line, &t);
  EXPECT_TRUE(Equal(foot, ZnxGeoPoint3{2, 1, 0}));
  // The direction is unit length, so t is the distance from the origin (1,1,0) to the foot
  // (2,1,0).
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(DistanceToLine(ZnxGeoPoint3{2, 5, 0}, line), 4.0);
  ZnxGeoRawLine3 seg = RawLine(ZnxGeoPoint3{0, 0, 0}, ZnxGeoPoint3{4, 0, 0});
  // A raw line keeps its length, so (1,3,0) projects to 1 of 4, that is 0.25.
  EXPECT_EQ(ParameterOf(ZnxGeoPoint3{1, 3, 0}, seg), 0.25);
  ClosestPointOnSegment(ZnxGeoPoint3{9, 3, 0}, seg, 0.0, 1.0, &t);
  EXPECT_EQ(t, 1.0);
  EXPECT_TRUE(LinesCoincide(line, LineThrough({5, 1, 0}, {4, 1, 0})));
  EXPECT_FALSE(LinesCoincide(line, LineThrough({5, 1.1, 0}, {4, 1.1, 0})));

  ZnxGeoPlane3 ground = PlaneThrough({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_EQ(ground.normal.z, 1.0);
  EXPECT_EQ(SignedDistance(ground, {5, 5, 5}), 3.0);
  // z = 1.95 is 0.05 below the plane but within the 0.1 tolerance.
  EXPECT_TRUE(AbovePlane({0, 0, 1.95}, ground, 0.1));
  bool hit = false;
  ZnxGeoPoint3 p = LinePlaneIntersection({{1, 1, 7}, ZnxGeoDirection3(0, 0, -1)}, ground, 1e-12, &hit);
  EXPECT_TRUE(hit);
  EXPECT_TRUE(Equal(p, ZnxGeoPoint3{1, 1, 2}));
  // line lies in z = 0, parallel to the ground plane, so there is no hit and its origin comes
  // back.
  p = LinePlaneIntersection(line, ground, 1e-12, &hit);
  EXPECT_FALSE(hit);
  EXPECT_TRUE(Equal(p, line.origin));

  ZnxGeoLine3 l2{{2, -3, 5}, ZnxGeoDirection3(0, 1, 0)};
  p = LineLineClosestPoint(line, l2, &hit);
  EXPECT_TRUE(hit);
  EXPECT_TRUE(NearlyEqual(p, ZnxGeoPoint3{2, 1, 5}, 1e-12));
  // Parallel lines give no closest point.
  LineLineClosestPoint(line, Translate(line, {0, 0, 1}), &hit);
  EXPECT_FALSE(hit);

  ZnxGeoPlane3 wall{{3, 0, 0}, ZnxGeoDirection3(1, 0, 0)};
  ZnxGeoLine3 meet;
  ASSERT_TRUE(PlanePlaneLine(ground, wall, &meet));
  EXPECT_NEAR(SignedDistance(ground, meet.origin), 0.0, 1e-12);
  EXPECT_NEAR(SignedDistance(wall, meet.origin), 0.0, 1e-12);
  EXPECT_FALSE(PlanePlaneLine(ground, Translate(ground, {0, 0, 1}), &meet));
  ZnxGeoPoint3 corner;
  ASSERT_TRUE(ThreePlanePoint(ground, wall, {{0, -1, 0}, ZnxGeoDirection3(0, 1, 0)}, &corner));
  EXPECT_TRUE(NearlyEqual(corner, ZnxGeoPoint3{3, -1, 2}, 1e-12));
  // Opposite normals still coincide.
  EXPECT_TRUE(PlanesCoincide(ground, {{7, 7, 2}, ZnxGeoDirection3(0, 0, -1)}));

  ZnxGeoPlaneFrame3 frame = FrameThrough({0, 0, 0}, {2, 0, 0}, {1, 1, 0});
  EXPECT_EQ(frame.normal.z, 1.0);
  EXPECT_TRUE(NearlyEqual(frame.v, ZnxGeoPoint3{0, 2, 0}, 1e-15));
  ZnxGeoPoint3 onPlane;
  ZnxGeoPoint2 uv = ProjectOnFrame(frame, {1, 3, 4}, &onPlane);
  // With u (2,0,0) and v (0,2,0), (1,3) maps to (0.5, 1.5) and the height 4 is dropped.
  EXPECT_TRUE(NearlyEqual(uv, ZnxGeoPoint2{0.5, 1.5}, 1e-15));
  EXPECT_TRUE(NearlyEqual(onPlane, ZnxGeoPoint3{1, 3, 0}, 1e-15));
  EXPECT_EQ(Reverse(frame).normal.z, -1.0);
}

TEST(ZnxGeoKernel, LineAgainstBoxAndCylinder) {
  ZnxGeoBox3 box(0, 0, 0, 2, 2, 2);
  ZnxGeoInterval in = LineBoxInterval({{-1, 1, 1}, ZnxGeoDirection3(1, 0, 0)}, box);
  EXPECT_TRUE(NearlyEqual(in, ZnxGeoInterval(1, 3), 1e-12));
  EXPECT_TRUE(LineBoxInterval({{-1, 5, 1}, ZnxGeoDirection3(1, 0, 0)}, box).IsEmpty());

  double roots[2];
  ZnxGeoLine3 axis{{0, 0, 0}, ZnxGeoDirection3(0, 0, 1)};
  // The line crosses the radius-2 circle about the z axis at x = -2 and x = 2, which is 3 and 7
  // along from x = -5.
  ASSERT_EQ(LineCylinder({{-5, 0, 3}, ZnxGeoDirection3(1, 0, 0)}, axis, 2.0, roots), 2);
  EXPECT_NEAR(roots[0], 3.0, 1e-12);
  EXPECT_NEAR(roots[1], 7.0, 1e-12);
  // At y = 2 the line is tangent and the double root counts once; a line along the axis gives
  // none.
  EXPECT_EQ(LineCylinder({{-5, 2, 3}, ZnxGeoDirection3(1, 0, 0)}, axis, 2.0, roots), 1);
  EXPECT_EQ(LineCylinder({{1, 0, 0}, ZnxGeoDirection3(0, 0, 1)}, axis, 2.0, roots), 0);
}

TEST(ZnxGeoKernel, SegmentIntersectionCases) {
  struct Case {
    const char* name;
    ZnxGeoPoint2 p0, p1, q0, q1;
    bool hit, single;
    double parameter;
  } cases[] = {
      {"collinear touching at an end", {0, 0}, {1, 0}, {1, 0}, {2, 0}, true, true, 1.0},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, false, 0.5},
      {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, false, -1.0},
      {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, false, -1.0},
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, 0.5},
      {"crossing just beyond the end", {0, 0}, {1, 0}, {1 + 5e-7, -1}, {1 + 5e-7, 1}, true, true, 1 + 5e-7},
      {"crossing well beyond the end", {0, 0}, {1, 0}, {1.01, -1}, {1.01, 1}, false, true, -1.0},
      {"degenerate segment", {0, 0}, {0, 0}, {0, -1}, {0, 1}, false, false, -1.0},
  };
  for (const Case& c : cases) {
    // All cases use t = 1e-6; the parameter stays -1 whenever hit is false.
    ZnxGeoSegmentHit r = SegmentIntersection2D(c.p0, c.p1, c.q0, c.q1, 1e-6);
    EXPECT_EQ(r.hit, c.hit) << c.name;
    EXPECT_EQ(r.singlePoint, c.single) << c.name;
    EXPECT_NEAR(r.parameter, c.parameter, 1e-12) << c.name;
  }
  ZnxGeoSegmentHit touch = SegmentIntersection2D({0, 0}, {1, 0}, {1, 0}, {2, 0}, 1e-6);
  EXPECT_TRUE(Equal(touch.point, ZnxGeoPoint2{1, 0}));
}

TEST(ZnxGeoKernel, NearlyCollinearCases) {
  // The tolerance is t times the longest side, 1e-6 * 10 = 1e-5, so an offset of 1e-7 passes and
  // 1e-4 fails; the order of the points does not matter.
  EXPECT_TRUE(NearlyCollinear({0, 0}, {10, 0}, {5, 1e-7}, 1e-6));
  EXPECT_FALSE(NearlyCollinear({0, 0}, {10, 0}, {5, 1e-4}, 1e-6));
  EXPECT_TRUE(NearlyCollinear({0, 0}, {0, 0}, {5, 5}, 1e-6));
  EXPECT_TRUE(NearlyCollinear({5, 1e-7}, {0, 0}, {10, 0}, 1e-6));
}

TEST(ZnxGeoKernel, PlanarRayAndBoxTests) {
  ZnxGeoLineLineResult r = LineLine2D({{0, 0}, {2, 0}}, {{1, -1}, {0, 2}});
  EXPECT_FALSE(r.parallel);
  EXPECT_EQ(r.ta, 0.5);
  EXPECT_EQ(r.tb, 0.5);
  EXPECT_TRUE(r.withinBoth);
  r = LineLine2D({{0, 0}, {2, 0}}, {{0, 1}, {4, 0}});
  EXPECT_TRUE(r.parallel);
  EXPECT_EQ(r.ta, 0.0);

  double t = -1, u = -1;
  EXPECT_TRUE(RaySegment2D({0, 0}, {1, 0}, {3, -1}, {3, 1}, &t, &u));
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(u, 0.5);
  EXPECT_FALSE(RaySegment2D({0, 0}, {-1, 0}, {3, -1}, {3, 1}, &t, &u));
  EXPECT_TRUE(RaySegment2D({0, 0}, {1, 0}, {5, 0}, {2, 0}, &t, &u));  // along the segment
  EXPECT_EQ(t, 2.0);
  EXPECT_EQ(u, 1.0);
  EXPECT_FALSE(RaySegment2D({0, 0}, {1, 0}, {5, 1}, {2, 1}, &t, &u));

  EXPECT_TRUE(TriangleBoxOverlap({0, 0}, {1, 1}, {0.5f, 0.5f}, {3, 0}, {3, 3}));
  // Separated along the box's x axis: every triangle x is beyond 1.
  EXPECT_FALSE(TriangleBoxOverlap({0, 0}, {1, 1}, {1.5f, 0}, {3, -2}, {3, 3}));
  // Apart only along the triangle's slanted edge.
  EXPECT_FALSE(TriangleBoxOverlap({0, 0}, {1, 1}, {1.8f, 0.5f}, {0.5f, 1.8f}, {3, 3}));

  // SlabTest narrows these values, so they are reset before each call.
  double tmin = 0, tmax = 100;
  EXPECT_TRUE(SlabTest({-2, 0.5}, {1, 0}, ZnxGeoBox2(0, 0, 1, 1), &tmin, &tmax));
  EXPECT_EQ(tmin, 2.0);
  EXPECT_EQ(tmax, 3.0);
  tmin = 0, tmax = 100;
  EXPECT_FALSE(SlabTest({-2, 1.5}, {1, 0}, ZnxGeoBox2(0, 0, 1, 1), &tmin, &tmax));
}

}  // namespace
