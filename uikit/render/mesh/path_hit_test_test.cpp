// The drawn-path hit tests: a random sweep against shapely and a winding count, the half-open
// segment ends, stroke ends, the crossing tests of curved edges against a circle, and the cubic
// approximation's degenerate input.

#include "uikit/render/mesh/path_hit_test.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace Calyxa::Render {
namespace {

// A flattened outline over plain vectors.
struct HitTestOutline {
  std::vector<OutlinePoint> points;
  std::vector<OutlinePath> paths;
  void Add(const std::vector<OutlinePoint>& path) {
    paths.push_back({uint32_t(points.size()), uint32_t(path.size())});
    points.insert(points.end(), path.begin(), path.end());
  }
  uint32_t GetPathCount() const { return uint32_t(paths.size()); }
  OutlinePath GetPath(uint32_t i) const { return paths[i]; }
  OutlinePoint GetPoint(uint32_t i) const { return points[i]; }
};

class PathHitTest : public Calyxa::Testing::KitTest {};

TEST_F(PathHitTest, RandomPathsAgainstIndependentModels) {
  Calyxa::Testing::TestFolder folder("path_hit");
  const std::string cases = folder.PathOf("cases.txt");
  std::ofstream out(cases);
  out.precision(9);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-10, 10), width(0.2f, 6);
  std::uniform_int_distribution<int> count(3, 9);
  for (int c = 0; c < 300; ++c) {
    HitTestOutline o;
    const int kind = c % 4;
    if (kind < 2) {
      // A star-shaped simple polygon, clockwise or counter-clockwise, closed by its first point.
      std::vector<OutlinePoint> pts;
      const int n = count(rng);
      for (int i = 0; i < n; ++i) {
        const float a = float(2 * M_PI * i / n) * (kind == 0 ? 1 : -1);
        const float r = 2 + std::fabs(coord(rng)) * 0.6f;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
      }
      pts.push_back(pts[0]);
      o.Add(pts);
    } else {
      // Random self-intersecting paths, some with repeated points, one left open.
      for (int p = 0; p < 1 + kind - 2; ++p) {
        std::vector<OutlinePoint> pts;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
          pts.push_back({coord(rng), coord(rng)});
          if (i % 4 == 3) pts.push_back(pts.back());
        }
        if (p == 0) pts.push_back(pts[0]);
        o.Add(pts);
      }
    }
    std::string paths;
    for (const OutlinePath& p : o.paths) {
      paths += " path=";
      for (uint32_t i = 0; i < p.Count; ++i) {
        const OutlinePoint& v = o.points[p.First + i];
        paths += (i ? "," : "") + std::to_string(v.x) + "," + std::to_string(v.y);
      }
    }
    // The text form rounds to six decimals: the points are read back from it.
    for (OutlinePath& p : o.paths) {
      for (uint32_t i = 0; i < p.Count; ++i) {
        OutlinePoint& v = o.points[p.First + i];
        v = {std::stof(std::to_string(v.x)), std::stof(std::to_string(v.y))};
      }
    }
    const float w = width(rng);
    for (int k = 0; k < 12; ++k) {
      const float x = coord(rng), y = coord(rng);
      out << "fill " << x << ' ' << y << ' ' << FillHitTest(o, x, y) << paths << '\n';
      out << "stroke " << w << ' ' << x << ' ' << y << ' ' << StrokeHitTest(o, w, x, y) << paths << '\n';
    }
  }
  out.close();
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/hit_test_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, cases});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with shapely is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST_F(PathHitTest, SegmentEndsAndStrokeEnds) {
  HitTestOutline square;  // (0,0)-(10,10), clockwise in y-down coordinates
  square.Add({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  HitTestOutline reversed;
  reversed.Add({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  for (const HitTestOutline* o : {&square, &reversed}) {
    EXPECT_TRUE(FillHitTest(*o, 5, 5));
    EXPECT_TRUE(FillHitTest(*o, 5, 0)) << "level with the sides' lower ends";
    EXPECT_FALSE(FillHitTest(*o, 5, 10)) << "level with their upper ends";
    EXPECT_FALSE(FillHitTest(*o, 11, 5));
    EXPECT_FALSE(FillHitTest(*o, std::numeric_limits<float>::quiet_NaN(), 5));
  }
  HitTestOutline open;  // no closing segment is added
  open.Add({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_TRUE(FillHitTest(open, 11, 5)) << "the one side's winding";
  EXPECT_FALSE(FillHitTest(open, 9, 5));
  open.paths[0].Count = 1;
  EXPECT_FALSE(FillHitTest(open, 11, 5));

  HitTestOutline line;
  line.Add({{0, 0}, {10, 0}});
  struct Case {
    float x, y;
    bool hit;
  } strokes[] = {{5, 2, true}, {5, -2, true}, {5, 2.01f, false}, {12, 0, true}, {12, 0.1f, false},
                 {-1.4f, 1.4f, true}, {11.5f, 1.5f, false}};
  for (const Case& c : strokes) EXPECT_EQ(StrokeHitTest(line, 4, c.x, c.y), c.hit) << c.x << "," << c.y;
  HitTestOutline dot;
  dot.Add({{3, 3}, {3, 3}});
  EXPECT_TRUE(StrokeHitTest(dot, 2, 3.5f, 3.5f)) << "a zero-length segment is its disc";
  EXPECT_FALSE(StrokeHitTest(dot, 2, 4.5f, 3));
}

// Parity of a point against a closed path of curved edges.
bool HitInsideCubics(const std::vector<std::array<OutlinePoint, 4>>& cubics, OutlinePoint p) {
  bool parity = false;
  for (const auto& c : cubics) parity = CubicCrossing(parity, c[0], c[1], c[2], c[3], p);
  return parity;
}

TEST_F(PathHitTest, CurvedEdgesAgainstACircle) {
  // A circle of radius 10 as four cubics (error under 0.03 % of the radius) and as eight
  // quadratics (under 0.3 %); points clear of the circle by 1 % are judged.
  const float r = 10, k = 0.5522847f * r;
  const std::vector<std::array<OutlinePoint, 4>> cubics = {
      {{{r, 0}, {r, k}, {k, r}, {0, r}}}, {{{0, r}, {-k, r}, {-r, k}, {-r, 0}}},
      {{{-r, 0}, {-r, -k}, {-k, -r}, {0, -r}}}, {{{0, -r}, {k, -r}, {r, -k}, {r, 0}}}};
  std::vector<std::array<OutlinePoint, 3>> quads;
  for (int i = 0; i < 8; ++i) {
    const float a0 = float(M_PI / 4 * i), a1 = float(M_PI / 4 * (i + 1)), c = r / std::cos(float(M_PI / 8));
    quads.push_back({{{r * std::cos(a0), r * std::sin(a0)},
                      {c * std::cos((a0 + a1) / 2), c * std::sin((a0 + a1) / 2)},
                      {r * std::cos(a1), r * std::sin(a1)}}});
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-13, 13);
  int judged = 0;
  for (int i = 0; i < 4000; ++i) {
    const OutlinePoint p{coord(rng), coord(rng)};
    const float d = std::sqrt(p.x * p.x + p.y * p.y);
    if (std::fabs(d - r) < 0.1f) continue;
    ++judged;
    ASSERT_EQ(HitInsideCubics(cubics, p), d < r) << p.x << "," << p.y;
    bool parity = false;
    for (const auto& q : quads) parity = QuadCrossing(parity, q[0], q[1], q[2], p);
    ASSERT_EQ(parity, d < r) << p.x << "," << p.y;
  }
  EXPECT_GT(judged, 3500);
}

TEST_F(PathHitTest, CubicApproximation) {
  QuadList quads;
  ASSERT_TRUE(CubicToQuads({0, 0}, {1, 1}, {2, 2}, {3, 3}, &quads));
  EXPECT_EQ(quads.GetSize(), 1u) << "a straight cubic";
  EXPECT_EQ(quads[0].End.x, 3);

  const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 3e38f;
  const std::array<OutlinePoint, 4> degenerate[] = {
      {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},          // zero length
      {{{0, 0}, {0, 0}, {10, 10}, {10, 10}}},      // tangents of zero length
      {{{0, 0}, {nan, 1}, {2, nan}, {3, 3}}},      // NaN coordinates
      {{{-huge, 0}, {huge, huge}, {-huge, -huge}, {huge, 0}}},  // errors that overflow
  };
  for (const auto& c : degenerate) {
    quads.Clear();
    EXPECT_TRUE(CubicToQuads(c[0], c[1], c[2], c[3], &quads));
    EXPECT_GE(quads.GetSize(), 1u);
    EXPECT_LE(quads.GetSize(), 3u << 16) << "splitting stops";
    CubicCrossing(false, c[0], c[1], c[2], c[3], {1, 1});
  }

  // An S curve whose x runs evenly splits at its inflection (t = 0.5), although its inflection
  // equation has no square term; closed by its chord, its lobes hold points (the curve reaches
  // y = 5.625 at x = 7.5 and -5.625 at x = 22.5).
  quads.Clear();
  ASSERT_TRUE(CubicToQuads({0, 0}, {10, 20}, {20, -20}, {30, 0}, &quads));
  EXPECT_GE(quads.GetSize(), 2u);
  EXPECT_EQ(quads[quads.GetSize() - 1].End.x, 30);
  for (auto [x, y, in] : {std::tuple{7.5f, 2.0f, true}, {7.5f, 5.9f, false}, {22.5f, -4.0f, true}, {15.0f, 2.0f, false}}) {
    bool parity = CubicCrossing(false, {0, 0}, {10, 20}, {20, -20}, {30, 0}, {x, y});
    parity = QuadCrossing(parity, {30, 0}, {15, 0}, {0, 0}, {x, y});
    EXPECT_EQ(parity, in) << x << "," << y;
  }

  // Past the 32 inline quadratics the list moves to the heap and keeps its contents.
  QuadList many;
  for (uint32_t i = 0; i < 100; ++i) ASSERT_TRUE(many.PushBack({{float(i), 0}, {0, float(i)}}));
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(many[i].Control.x, float(i));

  OutlinePoint c[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, a[4], b[4];
  SplitCubic(c, 0.5f, a, b);
  EXPECT_EQ(a[3].x, 5);
  EXPECT_EQ(a[3].y, 7.5f);
  EXPECT_EQ(b[0].x, a[3].x);
  SplitCubic(c, 0.25f, c, b);  // in place
  EXPECT_EQ(b[3].x, 10);
  EXPECT_EQ(c[0].x, 0);
}

}  // namespace
}  // namespace Calyxa::Render
