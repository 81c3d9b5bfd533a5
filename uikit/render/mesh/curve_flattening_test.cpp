// Curve flattening: the polyline stays within the tolerance of the curve, degenerate curves and
// the recursion limit.

#include "uikit/render/mesh/curve_flattening.h"

#include "uikit/render/text/cell_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Calyxa::Render {
namespace {

// Collects the points it is given.
class PointSink : public CellRasterizer {
 public:
  void Start(float x, float y) {
    points.clear();
    points.push_back({x, y});
    MoveTo(x, y);
  }
  void AddVertex(float x, float y) override {
    points.push_back({x, y});
    CellRasterizer::AddVertex(x, y);
  }
  std::vector<std::pair<double, double>> points;
};

double SegmentDistance(double px, double py, std::pair<double, double> a, std::pair<double, double> b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double l = dx * dx + dy * dy;
  double t = l > 0 ? ((px - a.first) * dx + (py - a.second) * dy) / l : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(px - (a.first + t * dx), py - (a.second + t * dy));
}

// The largest distance from sampled curve points to the polyline.
template <typename F>
double MaxDeviation(const std::vector<std::pair<double, double>>& poly, F curve) {
  double worst = 0;
  for (int i = 0; i <= 1000; ++i) {
    const auto [x, y] = curve(i / 1000.0);
    double best = 1e30;
    for (size_t k = 1; k < poly.size(); ++k) best = std::fmin(best, SegmentDistance(x, y, poly[k - 1], poly[k]));
    worst = std::fmax(worst, best);
  }
  return worst;
}

TEST(CurveFlatteningTest, PolylinesStayWithinTolerance) {
  MeshTolerances tol;
  PointSink sink;
  for (float tolerance : {1.0f, 0.25f, 0.05f}) {
    tol.CurveTolerance = tolerance;
    tol.SecondCurveTolerance = tolerance;
    sink.Start(0, 0);
    QuadTo(&sink, tol, 50, 120, 100, 0);
    EXPECT_LE(MaxDeviation(sink.points, [](double t) {
      const double u = 1 - t;
      return std::make_pair(2 * u * t * 50 + t * t * 100, 2 * u * t * 120);
    }), tolerance) << tolerance;
    EXPECT_EQ(sink.points.back(), std::make_pair(100.0, 0.0));
    sink.Start(0, 0);
    CubicTo(&sink, tol, 0, 100, 100, 100, 100, 0);
    EXPECT_LE(MaxDeviation(sink.points, [](double t) {
      const double u = 1 - t;
      return std::make_pair(3 * u * t * t * 100 + t * t * t * 100, 3 * u * u * t * 100 + 3 * u * t * t * 100);
    }), tolerance) << tolerance;
    EXPECT_EQ(sink.points.back(), std::make_pair(100.0, 0.0));
  }
}

TEST(CurveFlatteningTest, DegenerateCurvesAndTheRecursionLimit) {
  MeshTolerances tol;
  PointSink sink;
  // Control point on the chord: only the end.
  sink.Start(0, 0);
  QuadTo(&sink, tol, 5, 0, 10, 0);
  EXPECT_EQ(sink.points.size(), 2u);
  // Control point beyond the end: one point on the curve, then the end.
  sink.Start(0, 0);
  QuadTo(&sink, tol, 20, 0, 10, 0);
  ASSERT_EQ(sink.points.size(), 3u);
  EXPECT_NEAR(sink.points[1].first, 40.0 / 3.0, 1e-4);
  // A recursion limit of 0: a curved quadratic gives its end; a cubic that does not stop at depth
  // 0 gives nothing.
  tol.MaxSubdivisionDepth = 0;
  sink.Start(0, 0);
  QuadTo(&sink, tol, 50, 120, 100, 0);
  EXPECT_EQ(sink.points.size(), 2u);
  sink.Start(0, 0);
  CubicTo(&sink, tol, 0, 100, 100, 100, 100, 0);
  EXPECT_EQ(sink.points.size(), 1u);
}

}  // namespace
}  // namespace Calyxa::Render
