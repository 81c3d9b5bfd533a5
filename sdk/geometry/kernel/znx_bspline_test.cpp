#include "sdk/geometry/kernel/znx_bspline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectPoint(const double* got, double x, double y, double z, double w) {
  EXPECT_NEAR(got[0], x, 1e-12);
  EXPECT_NEAR(got[1], y, 1e-12);
  EXPECT_NEAR(got[2], z, 1e-12);
  EXPECT_EQ(got[3], w);
}

}  // namespace

TEST(BSpline, LinearOpenCurveEndsOnItsLastPoint) {
  const double knots[] = {0, 0, 1, 1};
  const double points[] = {0, 0, 0, 1, 2, 0, 0, 1};
  double out[4];
  ZnxBSplineCurvePoint(2, 2, 0, 1, 0.5, knots, points, out);
  ExpectPoint(out, 1, 0, 0, 1);
  // u at the last knot: span n, zero denominators, the forced last basis value of 1.
  EXPECT_EQ(ZnxBSplineFindSpan(2, 1, 1.0, knots), 2);
  ZnxBSplineCurvePoint(2, 2, 0, 1, 1.0, knots, points, out);
  ExpectPoint(out, 2, 0, 0, 1);
}

// Expected points from de Boor's algorithm on the homogeneous control points, divided by the
// weight sum.
TEST(BSpline, CurvePointsMatchDeBoor) {
  struct Case {
    const char* mName;
    int32_t mN, mCount, mKind, mDegree;
    const double* mKnots;
    const double* mPoints;
    double mU;
    double mX, mY, mZ;
  };
  const double cubicKnots[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  const double cubic[] = {0, 0, 0, 1, 1, 2, 0, 2, 3, 3, 1, 1, 4, 1, 2, 0.5, 6, 0, 0, 1, 7, 2, 1, 1};
  const double periodicKnots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const double square[] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1};
  const double repeatedKnots[] = {0, 0, 0, 1, 1, 2, 2, 2};
  const double zigzag[] = {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1, 3, 1, 0, 1, 4, 0, 0, 1};
  const Case cases[] = {
      {"rational cubic", 6, 6, 0, 3, cubicKnots, cubic, 0.5, 0.92105263157894723,
       1.2565789473684208, 0.19078947368421054},
      {"rational cubic at a knot", 6, 6, 0, 3, cubicKnots, cubic, 1.0, 2.2857142857142856,
       2.0714285714285716, 0.7857142857142857},
      {"rational cubic, weight 0.5", 6, 6, 0, 3, cubicKnots, cubic, 2.25, 6.339240506329114,
       0.90632911392405058, 1.2962025316455696},
      {"periodic, inside", 6, 4, 2, 2, periodicKnots, square, 2.5, 0.875, 0.125, 0},
      // Near the end the window runs past the last point and takes points 0 and 1.
      {"periodic, wrapping", 6, 4, 2, 2, periodicKnots, square, 5.5, 0.125, 0.125, 0},
      {"double interior knot, before", 5, 5, 0, 2, repeatedKnots, zigzag, 0.5, 1, 0.5, 0},
      {"double interior knot, at it", 5, 5, 0, 2, repeatedKnots, zigzag, 1.0, 2, 0, 0},
      {"double interior knot, after", 5, 5, 0, 2, repeatedKnots, zigzag, 1.5, 3, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    double out[4];
    ZnxBSpline::EvaluateCurvePoint(c.mN, c.mCount, c.mKind, c.mDegree, c.mU, c.mKnots, c.mPoints,
                                   out);
    ExpectPoint(out, c.mX, c.mY, c.mZ, 1);
  }
}

// Five control points, degree 2: the curve passes n = 5, its range ending at U[6].
TEST(BSpline, BasisIsAPartitionOfUnityWithoutDivisionFaults) {
  const double knots[] = {0, 0, 0, 1, 1, 2, 2, 2};
  for (double u : {0.0, 0.25, 1.0, 1.75, 2.0}) {
    SCOPED_TRACE(u);
    const int32_t span = ZnxBSplineFindSpan(5, 2, u, knots);
    EXPECT_GE(span, 2);
    EXPECT_LE(span, 5);
    double N[3];
    ZnxBSplineBasis(5, 0, 2, span, u, knots, N);
    double sum = 0;
    for (double value : N) {
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_GE(value, 0.0);
      sum += value;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  // Parameters outside the range end at a boundary span.
  EXPECT_EQ(ZnxBSplineFindSpan(5, 2, -3.0, knots), 2);
  EXPECT_EQ(ZnxBSplineFindSpan(5, 2, 7.0, knots), 5);
  EXPECT_EQ(ZnxBSplineFindSpan(5, 2, std::nan(""), knots), 4);
}

TEST(BSpline, ZeroWeightSumAndBadArgumentsAreFlagged) {
  const double knots[] = {0, 0, 1, 1};
  const double points[] = {2, 0, 0, 1, 4, 2, 0, -1};
  double out[4];
  ZnxBSplineCurvePoint(2, 2, 0, 1, 0.5, knots, points, out);
  ExpectPoint(out, 3, 1, 0, -1);
  ZnxBSplineCurvePoint(2, 0, 0, 1, 0.5, knots, points, out);
  EXPECT_EQ(out[3], -1);
  ZnxBSplineCurvePoint(0, 2, 0, 1, 0.5, knots, points, out);
  EXPECT_EQ(out[3], -1);
}

// A form without a wrap rule takes the last point for indices past the array, never memory
// beyond it; without the forced end value the weights there sum to zero.
TEST(BSpline, UnknownKindNeverReadsPastThePoints) {
  const double knots[] = {0, 0, 1, 1};
  const double points[] = {0, 0, 0, 1, 2, 0, 0, 1};
  double out[4];
  ZnxBSplineCurvePoint(2, 2, 7, 1, 1.0, knots, points, out);
  EXPECT_EQ(out[3], -1);
  ZnxBSplineCurvePoint(2, 2, 7, 1, 0.5, knots, points, out);
  ExpectPoint(out, 1, 0, 0, 1);
}
