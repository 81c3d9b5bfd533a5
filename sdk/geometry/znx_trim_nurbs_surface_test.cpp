/*
 * Exercises boundaries and trimmed surfaces, each test on a fresh manager from SetUp. The fixture
 * helpers build degree-1 curves with clamped knots, wrap curves in a boundary, and make
 * quarter-size squares of either winding. The tests cover boundary validity and orientation,
 * point-in-hull checks, segment intersection and curve copying. They then check how AddBoundary
 * and RebuildRegions group boundaries into regions, how control-point calls reach the connected
 * surface, and what Copy, CopyBoundaries and ClearBoundaries leave behind.
 */
#include "sdk/geometry/znx_trim_nurbs_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_manager.h"

namespace {

// A point in parameter space; Curve writes it as (u, v, 0, 1).
struct Point2 {
  double u, v;
};

class TrimTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // A degree-1 curve through the points; clamped knots (0, 0, 1, ..., n - 1, n - 1).
  ZnxNurbsCurve* Curve(const std::vector<Point2>& points, int32_t type = ZnxNurbsCurve::eOpen,
                       int32_t dimension = 2) {
    // The curve is created through the test's manager.
    ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "c");
    curve->SetOrder(2);
    curve->SetDimension(dimension);
    const int32_t n = int32_t(points.size());
    // The type argument decides open, closed or periodic; the validity cases rely on this choice.
    curve->InitControlPoints(n, type);
    for (int32_t i = 0; i < n; ++i) {
      curve->SetControlPointAt(ZnxVector4(points[i].u, points[i].v, 0, 1), i);
    }
    double* knots = curve->GetKnotVector();
    for (int32_t k = 0; k < curve->GetKnotCount(); ++k) {
      // The value k - 1 is held between 0 and n - 1, so the first two knots are 0 and the top knot
      // repeats. For n = 3 and five knots this gives 0, 0, 1, 2, 2.
      knots[k] = std::fmin(std::fmax(k - 1, 0), n - 1);
    }
    return curve;
  }

  ZnxBoundary* Boundary(const std::vector<ZnxNurbsCurve*>& curves) {
    ZnxBoundary* boundary = ZnxBoundary::Create(mManager, "b");
    // A rejected curve fails the test here. An empty list gives a boundary without curves, the "no
    // curve" case.
    for (ZnxNurbsCurve* curve : curves) EXPECT_TRUE(boundary->AddCurve(curve));
    return boundary;
  }

  // The unit square as one closed curve, counter-clockwise or not.
  ZnxBoundary* Square(bool counterClockwise, double offset = 0) {
    std::vector<Point2> points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    // The same corners in reverse order, so the winding is clockwise.
    if (!counterClockwise) points = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (Point2& p : points) {
      // The square is scaled to side 0.25 and shifted along the diagonal: offset 0.3 gives [0.3,
      // 0.55] in u and v, offset 0.6 gives [0.6, 0.85].
      p.u = p.u * 0.25 + offset;
      p.v = p.v * 0.25 + offset;
    }
    return Boundary({Curve(points, ZnxNurbsCurve::eClosed)});
  }

  ZnxManager* mManager = nullptr;
};

// ---- boundaries -----------------------------------------------------------------------------

TEST_F(TrimTest, BoundaryClassAndProperty) {
  // A new boundary is not outer, and a null curve and indices with no curve behind them are
  // refused.
  ZnxBoundary* boundary = ZnxBoundary::Create(mManager, "b");
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(boundary->GetAttributeType(), ZnxNodeAttribute::eBoundary);
  EXPECT_STREQ(ZnxBoundary::ClassId.GetFileSubType(), "Boundary");
  ASSERT_TRUE(boundary->OuterBoundary.IsValid());
  EXPECT_FALSE(boundary->OuterBoundary.Get());
  boundary->OuterBoundary.Set(true);
  // The reset undoes the Set just before it, so the flag reads false again.
  boundary->ResetOuterBoundary();
  EXPECT_FALSE(boundary->OuterBoundary.Get());
  EXPECT_FALSE(boundary->AddCurve(nullptr));
  EXPECT_EQ(boundary->GetCurve(0), nullptr);
  EXPECT_EQ(boundary->GetCurve(-1), nullptr);
}

TEST_F(TrimTest, BoundaryValidity) {
  const int32_t open = ZnxNurbsCurve::eOpen;
  // Each case gives the expected result with end-point checking (checked) and without it
  // (unchecked).
  struct Case {
    const char* name;
    std::vector<ZnxNurbsCurve*> curves;
    bool checked, unchecked;
  };
  const Case cases[] = {
      {"no curve", {}, false, false},
      {"one closed", {Curve({{0, 0}, {1, 0}, {0, 1}, {0, 0}}, ZnxNurbsCurve::eClosed)}, true, true},
      {"one periodic", {Curve({{0, 0}, {1, 0}, {0, 1}}, ZnxNurbsCurve::ePeriodic)}, true, true},
      {"one open", {Curve({{0, 0}, {1, 0}, {0, 1}})}, false, false},
      {"two open joined", {Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1, 1}, {0, 1}, {0, 0}})},
       true, true},
      {"two open with a gap",
       {Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1.01, 1}, {0, 1}, {0, 0}})}, false, true},
      {"open and closed",
       {Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1, 1}, {0, 1}, {0, 0}}, ZnxNurbsCurve::eClosed)},
       false, false},
      {"a 3D curve", {Curve({{0, 0}, {1, 0}, {0, 1}, {0, 0}}, ZnxNurbsCurve::eClosed, 3)}, false,
       false},
      {"a curve without points", {Curve({}, ZnxNurbsCurve::eClosed)}, false, false},
  };
  (void)open;
  // Each curve list from the table goes into its own new boundary.
  for (const Case& c : cases) {
    ZnxBoundary* boundary = Boundary(c.curves);
    EXPECT_EQ(boundary->IsValid(true), c.checked) << c.name;
    // Only "two open with a gap" differs between the two modes: its 0.01 gap in u passes only when
    // end points are not compared.
    EXPECT_EQ(boundary->IsValid(false), c.unchecked) << c.name;
  }
}

TEST_F(TrimTest, OrientationAndContainment) {
  EXPECT_TRUE(Square(true)->IsCounterClockwise());
  EXPECT_FALSE(Square(false)->IsCounterClockwise());
  // A boundary without curves is not counter-clockwise.
  EXPECT_FALSE(ZnxBoundary::Create(mManager, "empty")->IsCounterClockwise());

  ZnxBoundary* square = Boundary({Curve({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
                                        ZnxNurbsCurve::eClosed)});
  struct Case {
    double u, v;
    bool inside;
  };
  // The square spans [0, 1] in u and v, so only (0.5, 0.5) and (0.25, 0.75) lie inside it.
  for (const Case& c : {Case{0.5, 0.5, true}, Case{1.5, 0.5, false}, Case{0.5, 1.5, false},
                        Case{0.5, -0.5, false}, Case{0.25, 0.75, true}}) {
    EXPECT_EQ(square->IsPointInControlHull(ZnxVector4(c.u, c.v, 0, 1)), c.inside)
        << c.u << "," << c.v;
  }
  // A point on a vertical edge, between its ends, counts that edge.
  ZnxBoundary* edge = Boundary({Curve({{1, 0}, {1, 1}})});
  // (1, 1.5) lies above the edge's end at v = 1, so it is outside.
  EXPECT_TRUE(edge->IsPointInControlHull(ZnxVector4(1, 0.5, 0, 1)));
  EXPECT_FALSE(edge->IsPointInControlHull(ZnxVector4(1, 1.5, 0, 1)));

  // Next to the first control point, along the bisector of the first and last edges.
  ZnxVector4 point;
  square->ComputePointInBoundary(point);
  // The first and last edges meet at (0, 0) and run along +u and +v, so the point sits 0.01 along
  // (1, 1) / sqrt(2), about 0.00707 in each coordinate.
  EXPECT_NEAR(point[0], 0.01 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(point[1], 0.01 / std::sqrt(2.0), 1e-15);
  EXPECT_TRUE(square->IsPointInControlHull(point));
  // Too few points for a direction: the point stays.
  ZnxVector4 kept(3, 4, 5, 1);
  // A closed curve with one control point leaves no edge to give a direction.
  Boundary({Curve({{0, 0}}, ZnxNurbsCurve::eClosed)})->ComputePointInBoundary(kept);
  EXPECT_EQ(kept, ZnxVector4(3, 4, 5, 1));
}

// A plain test, as SegmentsIntersect is static and needs no manager.
TEST(BoundarySegments, IntersectionTable) {
  struct Case {
    double a[2], b[2], p[2], q[2];
    bool meet;
  };
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},        // crossing diagonals
      {{0, 0}, {1, 1}, {2, 0}, {3, -1}, false},      // lines meet outside the segments
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},       // parallel
      {{0, 0}, {1, 0}, {1, 0}, {0, 0}, false},       // the same segment reversed
      {{0.5, 0}, {0.5, 2}, {0, 1}, {1, 1}, true},    // vertical against horizontal
      {{0.5, 0}, {0.5, 2}, {1, 0}, {1, 2}, false},   // two verticals
      {{0, 0}, {2, 2}, {1, 0}, {1, 3}, true},        // the second vertical
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true},        // a shared end counts
      {{0, 0}, {1, 0}, {2, 2}, {2, 2}, false},       // a point-like segment
  };
  // Each case tests segment a-b against segment p-q.
  for (const Case& c : cases) {
    const ZnxVector4 a(c.a[0], c.a[1], 0, 1), b(c.b[0], c.b[1], 0, 1);
    const ZnxVector4 p(c.p[0], c.p[1], 0, 1), q(c.q[0], c.q[1], 0, 1);
    EXPECT_EQ(ZnxBoundary::SegmentsIntersect(a, b, p, q), c.meet)
        << c.a[0] << "," << c.a[1] << " " << c.p[0] << "," << c.p[1];
  }
}

TEST_F(TrimTest, BoundaryCopiesAndClearsItsCurves) {
  ZnxBoundary* source = Boundary({Curve({{0, 0}, {1, 0}}), Curve({{1, 0}, {0, 0}})});
  ZnxBoundary* target = ZnxBoundary::Create(mManager, "t");
  target->CopyCurves(*source);
  ASSERT_EQ(target->GetCurveCount(), 2);
  // Distinct pointers show that CopyCurves made new curves rather than sharing the source's.
  EXPECT_NE(target->GetCurve(0), source->GetCurve(0));
  // The second copied curve keeps the source's first point (1, 0).
  EXPECT_EQ(target->GetCurve(1)->GetControlPointAt(0), ZnxVector4(1, 0, 0, 1));
  // Copy drops the target's own curves; the curves are not copied by it.
  target->Copy(*source);
  EXPECT_EQ(target->GetCurveCount(), 0);
  source->ClearCurves();
  EXPECT_EQ(source->GetCurveCount(), 0);
}

// ---- trim regions ---------------------------------------------------------------------------

TEST_F(TrimTest, RegionsGroupOuterBoundariesAndHoles) {
  // A trimmed surface with no boundaries yet.
  ZnxTrimNurbsSurface* trim = ZnxTrimNurbsSurface::Create(mManager, "t");
  ASSERT_NE(trim, nullptr);
  EXPECT_EQ(trim->GetAttributeType(), ZnxNodeAttribute::eTrimNurbsSurface);
  EXPECT_STREQ(ZnxTrimNurbsSurface::ClassId.GetFileSubType(), "TrimNurbsSurface");
  // b[3] is a second square at the origin, so region 1 has its own outer boundary.
  ZnxBoundary* b[4] = {Square(true), Square(true, 0.3), Square(true, 0.6), Square(true)};
  trim->BeginTrimRegion();
  // Region 0 gets b[0] as outer boundary and b[1] and b[2] as holes.
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(trim->AddBoundary(b[i]));
  trim->BeginTrimRegion();
  EXPECT_TRUE(trim->AddBoundary(b[3]));
  trim->EndTrimRegion();
  // A null boundary is rejected and opens no region, so the count below stays 2.
  EXPECT_FALSE(trim->AddBoundary(nullptr));

  EXPECT_EQ(trim->GetTrimRegionCount(), 2);
  const int32_t counts[] = {3, 1, -1, -1};
  const int32_t regions[] = {0, 1, 2, -1};
  // Regions 2 and -1 lie outside the two regions and give -1.
  for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(trim->GetBoundaryCount(regions[n]), counts[n]);
  const bool outer[] = {true, false, false, true};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b[i]->OuterBoundary.Get(), outer[i]) << i;
  // The index comes first and the region second.
  EXPECT_EQ(trim->GetBoundary(0, 1), b[3]);
  EXPECT_EQ(trim->GetBoundary(2, 0), b[2]);
  // Indices outside their region give null, not the next region's boundaries.
  EXPECT_EQ(trim->GetBoundary(3, 0), nullptr);
  // Region 1 holds only one boundary, so index 1 is past its end.
  EXPECT_EQ(trim->GetBoundary(1, 1), nullptr);
  EXPECT_EQ(trim->GetBoundary(-1, 0), nullptr);
  EXPECT_EQ(trim->GetBoundary(0, 2), nullptr);

  // Without surface invalid; with one valid; a clockwise first boundary is invalid.
  EXPECT_FALSE(trim->IsValid());
  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, "s");
  trim->SetNurbsSurface(surface);
  EXPECT_EQ(trim->GetNurbsSurface(), surface);
  // Once a surface is connected, both counter-clockwise outer boundaries make the surface valid.
  EXPECT_TRUE(trim->IsValid());
  EXPECT_TRUE(trim->IsValid(1, true));
  EXPECT_FALSE(trim->IsValid(2, true));
  EXPECT_FALSE(trim->IsValid(-1, true));
  trim->BeginTrimRegion();
  // A clockwise square opens a third region, so both the whole surface and region 2 are now
  // invalid.
  trim->AddBoundary(Square(false));
  EXPECT_FALSE(trim->IsValid());
  EXPECT_FALSE(trim->IsValid(2, true));
  // A surface with no regions counts as valid even without a surface connected.
  EXPECT_TRUE(ZnxTrimNurbsSurface::Create(mManager, "none")->IsValid());
}

TEST_F(TrimTest, RebuildRegionsFromTheOuterFlags) {
  struct Case {
    std::vector<bool> flags;
    std::vector<int32_t> ends;
  };
  // Each case lists the OuterBoundary flags in connection order and the region end indices
  // expected from them.
  const Case cases[] = {
      {{false, true, false}, {0, 2}},
      {{false, false, false}, {2}},
      {{true, true, false, true}, {0, 2, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    ZnxTrimNurbsSurface* trim = ZnxTrimNurbsSurface::Create(mManager, "t");
    std::vector<ZnxBoundary*> boundaries;
    for (bool flag : c.flags) {
      ZnxBoundary* boundary = Square(true);
      // Connecting through the root property skips AddBoundary, so no regions exist until
      // RebuildRegions.
      ASSERT_TRUE(trim->GetRootProperty().ConnectSource(boundary));
      boundary->OuterBoundary.Set(flag);
      boundaries.push_back(boundary);
    }
    trim->RebuildRegions();
    ASSERT_EQ(trim->GetTrimRegionCount(), int32_t(c.ends.size()));
    int32_t start = 0;
    for (int32_t r = 0; r < int32_t(c.ends.size()); ++r) {
      // A region's count is its end minus its start plus one. For ends {0, 2, 3} that gives 1, 2
      // and 1.
      EXPECT_EQ(trim->GetBoundaryCount(r), c.ends[r] - start + 1);
      start = c.ends[r] + 1;
    }
    if (!boundaries.empty()) {
      // The first boundary ends up outer even when its flag was false, as in {false, false,
      // false}, which gives one region.
      EXPECT_TRUE(boundaries[0]->OuterBoundary.Get());
    }
  }
}

TEST_F(TrimTest, ControlPointsAreTheSurfaces) {
  ZnxTrimNurbsSurface* trim = ZnxTrimNurbsSurface::Create(mManager, "t");
  ZnxStatus status;
  EXPECT_EQ(trim->GetControlPointsCount(), 0);
  EXPECT_EQ(trim->GetControlPoints(&status), nullptr);
  // Without a surface the count is 0, and the status gets code 1 with a null result.
  EXPECT_EQ(status.GetCode(), 1);
  // With no surface this set changes nothing; the test only needs the call to return.
  trim->SetControlPointAt(ZnxVector4(1, 2, 3, 1), ZnxVector4(0, 0, 1, 0), 0);

  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, "s");
  surface->InitControlPoints(3);
  trim->SetNurbsSurface(surface);
  EXPECT_EQ(trim->GetControlPointsCount(), 3);
  // The returned array is the surface's own, and the status is cleared to 0.
  EXPECT_EQ(trim->GetControlPoints(&status), surface->GetControlPoints());
  EXPECT_EQ(status.GetCode(), 0);
  surface->CreateLayer();
  trim->SetControlPointAt(ZnxVector4(1, 2, 3, 1), ZnxVector4(0, 0, 1, 0), 1);
  EXPECT_EQ(surface->GetControlPointAt(1), ZnxVector4(1, 2, 3, 1));
  // A new surface replaces the old one.
  ZnxNurbsSurface* other = ZnxNurbsSurface::Create(mManager, "o");
  trim->SetNurbsSurface(other);
  EXPECT_EQ(trim->GetNurbsSurface(), other);
  // Only the latest surface stays connected.
  EXPECT_EQ(trim->GetSourceObjectCount<ZnxNurbsSurface>(), 1);
  trim->SetNurbsSurface(nullptr);
  EXPECT_EQ(trim->GetNurbsSurface(), nullptr);
}

TEST_F(TrimTest, CopyAndCopyBoundaries) {
  ZnxTrimNurbsSurface* source = ZnxTrimNurbsSurface::Create(mManager, "s");
  source->FlipNormals = true;
  // No BeginTrimRegion is needed for the first boundary: a new trimmed surface already opens a
  // region on its first add.
  source->AddBoundary(Square(true));
  source->AddBoundary(Square(true, 0.3));
  source->BeginTrimRegion();
  source->AddBoundary(Square(true, 0.6));

  ZnxTrimNurbsSurface* target = ZnxTrimNurbsSurface::Create(mManager, "t");
  target->CopyBoundaries(*source);
  EXPECT_EQ(target->GetTrimRegionCount(), 2);
  EXPECT_EQ(target->GetBoundaryCount(0), 2);
  EXPECT_EQ(target->GetBoundaryCount(1), 1);
  ASSERT_NE(target->GetBoundary(1, 0), nullptr);
  // CopyBoundaries connects new boundaries, not the source's.
  EXPECT_NE(target->GetBoundary(1, 0), source->GetBoundary(1, 0));
  // The copied hole keeps its false outer flag.
  EXPECT_FALSE(target->GetBoundary(1, 0)->OuterBoundary.Get());

  ZnxTrimNurbsSurface* copy = ZnxTrimNurbsSurface::Create(mManager, "c");
  copy->AddBoundary(Square(true));
  // Copy brings FlipNormals and the region count but no boundaries, and it destroys the target's
  // own boundary.
  copy->Copy(*source);
  EXPECT_TRUE(copy->FlipNormals);
  EXPECT_EQ(copy->GetTrimRegionCount(), 2);
  EXPECT_EQ(copy->GetSourceObjectCount<ZnxBoundary>(), 0);  // its own were destroyed
  // The copied regions have no boundaries behind them, so lookups give null.
  EXPECT_EQ(copy->GetBoundary(0, 0), nullptr);

  source->ClearBoundaries();
  EXPECT_EQ(source->GetTrimRegionCount(), 0);
  // Clearing removes both the regions and every connected boundary.
  EXPECT_EQ(source->GetSourceObjectCount<ZnxBoundary>(), 0);
}

}  // namespace
