/*
 * Checks the NURBS curve against hand-worked values: defaults, knot and span counts per form, the
 * Bezier and clamp queries, sampling of polynomial, rational and periodic curves, refusal of
 * broken curves, and Copy. NewCurve sets the order before sizing because the knot count is taken
 * from it, checks that the sized knot vector matches the list given, then writes the points and
 * knots in.
 */
#include "sdk/geometry/znx_nurbs_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/object/znx_manager.h"

namespace {

class NurbsCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxNurbsCurve* NewCurve(int32_t order, int32_t type, const std::vector<ZnxVector4>& points,
                          const std::vector<double>& knots) {
    ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "curve");
    curve->SetOrder(order);
    EXPECT_TRUE(curve->InitControlPoints(int32_t(points.size()), type));
    for (size_t i = 0; i < points.size(); ++i) curve->SetControlPointAt(points[i], int32_t(i));
    EXPECT_EQ(curve->GetKnotCount(), int32_t(knots.size()));
    std::copy(knots.begin(), knots.end(), curve->GetKnotVector());
    return curve;
  }

  // A cubic Bezier arc.
  ZnxNurbsCurve* NewBezier() {
    // Order 4, open, 4 points and 8 clamped knots: one span over 0 to 1.
    return NewCurve(4, 0, {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 0, 1}, {4, 0, 0, 1}},
                    {0, 0, 0, 0, 1, 1, 1, 1});
  }

  ZnxManager* mManager = nullptr;
};

}  // namespace

TEST_F(NurbsCurveTest, NewCurveHasTheDefaults) {
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "c");
  EXPECT_EQ(curve->GetAttributeType(), 13);
  EXPECT_EQ(curve->GetOrder(), -1);
  EXPECT_EQ(curve->GetDimension(), 3);
  EXPECT_EQ(curve->GetStep(), 16);
  EXPECT_TRUE(curve->GetRational());
  EXPECT_EQ(curve->GetType(), 0);
  EXPECT_EQ(curve->GetKnotCount(), 0);
  // With no control points the span count is -1.
  EXPECT_EQ(curve->GetSpanCount(), -1);
  // Order -1 left in place gives count - 1 knots; such a curve is never sampled.
  ASSERT_TRUE(curve->InitControlPoints(4, 0));
  // In the open form, 4 points plus order -1 gives 3 knots.
  EXPECT_EQ(curve->GetKnotCount(), 3);
  ZnxArray<ZnxVector4> points;
  ZnxStatus status;
  EXPECT_EQ(curve->Tessellate(points, 4, &status), 0);
  // Order -1 fails the validity check, which sets InvalidParameter and keeps Tessellate from
  // appending.
  EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
  EXPECT_EQ(points.GetCount(), 0);
}

TEST_F(NurbsCurveTest, KnotAndSpanCountsFollowTheForm) {
  struct Case {
    int32_t mType, mKnots, mSpans;
  };
  // Order 3 and 6 points: the open form gives 9 knots and 6 - 3 + 1 = 4 spans, the closed form 10
  // and 5, and the periodic form 11 and one span per point.
  for (const Case& c : {Case{0, 9, 4}, Case{1, 10, 5}, Case{2, 11, 6}}) {
    ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "c");
    curve->SetOrder(3);
    ASSERT_TRUE(curve->InitControlPoints(6, c.mType));
    EXPECT_EQ(curve->GetKnotCount(), c.mKnots) << c.mType;
    EXPECT_EQ(curve->GetSpanCount(), c.mSpans) << c.mType;
    EXPECT_EQ(curve->GetKnotVector()[c.mKnots - 1], 0.0);
  }
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "c");
  EXPECT_FALSE(curve->InitControlPoints(-2, 0));
  // A refused negative count leaves no knot storage.
  EXPECT_EQ(curve->GetKnotVector(), nullptr);
}

TEST_F(NurbsCurveTest, BezierAndClampedShapes) {
  struct Case {
    const char* mName;
    int32_t mOrder;
    std::vector<double> mKnots;
    bool mBezier, mClamped;
  };
  const Case cases[] = {
      {"single cubic segment", 4, {0, 0, 0, 0, 1, 1, 1, 1}, true, true},
      {"two quadratic segments", 3, {0, 0, 0, 1, 1, 2, 2, 2}, true, true},
      {"simple interior knot", 4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, false, true},
      {"uniform", 3, {0, 1, 2, 3, 4, 5, 6}, false, false},
      {"order 1", 1, {0, 0, 0, 0}, false, true},
      {"not a number in a joint", 3, {0, 0, 0, std::nan(""), std::nan(""), 2, 2, 2}, false, true},
  };
  // Order 1 is never Bezier because IsBezier needs order 2, yet it counts as clamped because the
  // clamp loop has nothing to compare; the NaN run fails the Bezier joint test, while the clamp
  // looks only at the ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // The open knot count is points plus order, so the point count is knots minus order: 8 - 4 = 4
    // for the single cubic.
    const int32_t count = int32_t(c.mKnots.size()) - c.mOrder;
    ZnxNurbsCurve* curve = NewCurve(c.mOrder, 0, std::vector<ZnxVector4>(count, {0, 0, 0, 1}),
                                    c.mKnots);
    EXPECT_EQ(curve->IsBezier(), c.mBezier);
    EXPECT_EQ(curve->IsClamped(), c.mClamped);
  }
  // An order larger than the knot vector is no clamp and reads nothing beyond it.
  ZnxNurbsCurve* curve = NewBezier();
  // Order 20 exceeds the 8 knots, which IsClamped refuses before reading any knot.
  curve->SetOrder(20);
  EXPECT_FALSE(curve->IsClamped());
}

// The samples of a cubic Bezier equal its Bernstein form.
TEST_F(NurbsCurveTest, TessellateSamplesEachSpanAndTheLastKnot) {
  ZnxNurbsCurve* curve = NewBezier();
  EXPECT_EQ(curve->GetSpanCount(), 1);
  ZnxArray<ZnxVector4> points;
  // Five samples fall in the span, at 0, 0.2, 0.4, 0.6 and 0.8, plus one at the last knot 1,
  // matching t = i * 0.2 below.
  ASSERT_EQ(curve->Tessellate(points, 5), 6);
  const double px[] = {0, 1, 3, 4};
  const double py[] = {0, 2, 2, 0};
  for (int32_t i = 0; i < 6; ++i) {
    const double t = i * 0.2;
    const double b[] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t),
                        3 * t * t * (1 - t), t * t * t};
    double x = 0, y = 0;
    for (int k = 0; k < 4; ++k) {
      x += b[k] * px[k];
      y += b[k] * py[k];
    }
    EXPECT_NEAR(points[i][0], x, 1e-12) << i;
    EXPECT_NEAR(points[i][1], y, 1e-12) << i;
    EXPECT_EQ(points[i][3], 1.0);
  }

  ZnxLine* line = curve->ConvertToLine(5);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->GetName(), "curve");
  ASSERT_EQ(line->GetControlPointsCount(), 6);
  EXPECT_EQ(line->GetIndexArraySize(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(line->GetPointIndexAt(i), i);
  EXPECT_EQ(line->GetEndPointCount(), 1);
  // There is one polyline, and its end is the last of the 6 points.
  EXPECT_EQ(line->GetEndPointAt(0), 5);
  // The clamped end lands on the last control point, x = 4.
  EXPECT_EQ(line->GetControlPointAt(5)[0], 4.0);
}

// Expected values from de Boor's algorithm (see the kernel's tests): a weighted cubic with two
// interior knots, and a periodic quadratic whose samples near the end wrap to its first points.
TEST_F(NurbsCurveTest, TessellateRationalAndPeriodicCurves) {
  // Six points, order 4, open: the runs start at knots 0, 1, 2 and 3, and the walk ends at index
  // 6, the first of the closing 3s.
  ZnxNurbsCurve* cubic = NewCurve(4, 0,
                                  {{0, 0, 0, 1}, {1, 2, 0, 2}, {3, 3, 1, 1}, {4, 1, 2, 0.5},
                                   {6, 0, 0, 1}, {7, 2, 1, 1}},
                                  {0, 0, 0, 0, 1, 2, 3, 3, 3, 3});
  EXPECT_TRUE(cubic->IsRational());
  ZnxArray<ZnxVector4> points;
  ASSERT_EQ(cubic->Tessellate(points, 2), 7);  // 0, 0.5, 1, 1.5, 2, 2.5, 3
  EXPECT_NEAR(points[1][0], 0.92105263157894723, 1e-12);
  EXPECT_NEAR(points[1][1], 1.2565789473684208, 1e-12);
  EXPECT_NEAR(points[2][2], 0.7857142857142857, 1e-12);
  EXPECT_NEAR(points[6][0], 7.0, 1e-12);

  // Periodic, order 3, with 4 points: the effective count is 4 + 3 - 1 = 6, so the walk covers
  // knots 0 to 6 of the 9.
  ZnxNurbsCurve* loop = NewCurve(3, 2, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8});
  points.Clear();
  ASSERT_EQ(loop->Tessellate(points, 2), 13);  // knots 0 .. 5 twice each, then 6
  EXPECT_NEAR(points[5][0], 0.875, 1e-12);      // 2.5
  EXPECT_NEAR(points[5][1], 0.125, 1e-12);
  EXPECT_NEAR(points[11][0], 0.125, 1e-12);     // 5.5
  EXPECT_NEAR(points[11][1], 0.125, 1e-12);
}

TEST_F(NurbsCurveTest, InvalidCurvesAreRefusedWithAReason) {
  struct Case {
    const char* mName;
    void (*mBreak)(ZnxNurbsCurve*);
  };
  // Each break leaves a curve that IsValid refuses: order 3 asks for 7 knots where 8 are stored,
  // orders 0 and 1000 fall outside 1 to 32, order 5 exceeds the 4 points, form 3 is unknown, index
  // 4 drops below the 0 before it, a zero weight is not positive, and 9 points no longer match the
  // 8 knots.
  const Case cases[] = {
      {"order changed after sizing", [](ZnxNurbsCurve* c) { c->SetOrder(3); }},
      {"order 0", [](ZnxNurbsCurve* c) { c->SetOrder(0); c->InitControlPoints(4, 0); }},
      {"more order than points", [](ZnxNurbsCurve* c) { c->SetOrder(5); c->InitControlPoints(4, 0); }},
      {"absurd order", [](ZnxNurbsCurve* c) { c->SetOrder(1000); c->InitControlPoints(2000, 0); }},
      {"unknown form", [](ZnxNurbsCurve* c) { c->InitControlPoints(4, 3); }},
      {"decreasing knots", [](ZnxNurbsCurve* c) { c->GetKnotVector()[4] = -1; }},
      {"infinite knot", [](ZnxNurbsCurve* c) { c->GetKnotVector()[7] = INFINITY; }},
      {"zero weight", [](ZnxNurbsCurve* c) { c->SetControlPointAt(ZnxVector4(1, 1, 0, 0), 1); }},
      {"points resized alone", [](ZnxNurbsCurve* c) { c->InitControlPoints(9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ZnxNurbsCurve* curve = NewBezier();
    c.mBreak(curve);
    ZnxArray<ZnxVector4> points;
    ZnxStatus status;
    EXPECT_EQ(curve->Tessellate(points, 4, &status), 0);
    EXPECT_EQ(points.GetCount(), 0);
    EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
    EXPECT_EQ(curve->ConvertToLine(4), nullptr);
  }
  ZnxNurbsCurve* curve = NewBezier();
  ZnxArray<ZnxVector4> points;
  // The sample cap refuses this resolution before any evaluation.
  EXPECT_EQ(curve->Tessellate(points, 1 << 30), 0);
  // Resolution 0 gives no samples inside spans, only the one at the last knot.
  EXPECT_EQ(curve->Tessellate(points, 0), 1);  // the last knot only
}

TEST_F(NurbsCurveTest, CopyKeepsShapeAndIgnoresOtherClasses) {
  ZnxNurbsCurve* source = NewBezier();
  source->SetDimension(2);
  source->SetStep(7);
  source->SetRational(false);
  ZnxNurbsCurve* copy = ZnxNurbsCurve::Create(mManager, "c");
  copy->Copy(*source);
  EXPECT_EQ(copy->GetOrder(), 4);
  EXPECT_EQ(copy->GetDimension(), 2);
  EXPECT_EQ(copy->GetStep(), 7);
  // The rational flag is not among the copied fields, so the copy keeps the true that Reset sets.
  EXPECT_TRUE(copy->GetRational());
  ASSERT_EQ(copy->GetKnotCount(), 8);
  EXPECT_EQ(copy->GetKnotVector()[4], 1.0);
  EXPECT_EQ(copy->GetControlPointAt(1)[1], 2.0);
  ZnxLine* line = ZnxLine::Create(mManager, "l");
  // A source of another class, and then the copy itself, must leave the shape as it was.
  copy->Copy(*line);
  copy->Copy(*copy);
  EXPECT_EQ(copy->GetKnotCount(), 8);
  EXPECT_EQ(copy->GetControlPointsCount(), 4);
}
