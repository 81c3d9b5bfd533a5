#include "sdk/geometry/kernel/znx_polygon_triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Triangle = std::array<int32_t, 3>;
using Loop = std::vector<int32_t>;

struct Result {
  bool ok = false;
  std::vector<Triangle> triangles;
};

Result Triangulate(ZnxPolygonTriangulator& t, const std::vector<ZnxGeoPoint2>& pts, const std::vector<Loop>& loops,
           uint8_t flag, int32_t start) {
  ZnxGenericArray points(&kZnxElementOpsPoint2), indices(&kZnxElementOpsInt32), lengths(&kZnxElementOpsInt32),
      out(&kZnxElementOpsInt32);
  for (const ZnxGeoPoint2& p : pts) points.Push(&p);
  for (const Loop& l : loops) {
    int32_t n = static_cast<int32_t>(l.size());
    lengths.Push(&n);
    for (int32_t i : l) indices.Push(&i);
  }
  Result r;
  r.ok = t.Triangulate(points, start, indices, lengths, flag, out);
  EXPECT_EQ(out.Count() % 3, 0);
  for (int32_t i = 0; i + 2 < out.Count(); i += 3)
    r.triangles.push_back({out.Get<int32_t>(i), out.Get<int32_t>(i + 1), out.Get<int32_t>(i + 2)});
  return r;
}

Result Triangulate(const std::vector<ZnxGeoPoint2>& pts, const std::vector<Loop>& loops, uint8_t flag = 1,
           int32_t start = 0) {
  ZnxPolygonTriangulator t;
  return Triangulate(t, pts, loops, flag, start);
}

Loop ClosedLoop(int32_t first, int32_t count) {
  Loop l;
  for (int32_t i = 0; i < count; ++i) l.push_back(first + i);
  l.push_back(first);
  return l;
}

double SignedArea(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b, const ZnxGeoPoint2& c) {
  return 0.5 * Cross(b - a, c - a);
}

double LoopArea(const std::vector<ZnxGeoPoint2>& pts, const Loop& loop) {
  double s = 0.0;
  for (size_t i = 0; i + 1 < loop.size(); ++i) s += Cross(pts[loop[i]], pts[loop[i + 1]]);
  return 0.5 * s;
}

double Incircle(const ZnxGeoPoint2& a0, const ZnxGeoPoint2& b0, const ZnxGeoPoint2& c0, const ZnxGeoPoint2& d) {
  ZnxGeoPoint2 a = a0 - d, b = b0 - d, c = c0 - d;
  return LengthSquared(a) * Cross(b, c) + LengthSquared(b) * Cross(c, a) + LengthSquared(c) * Cross(a, b);
}

// Checks everything a constrained Delaunay triangulation of a polygon with holes must
// satisfy; loops[0] is the outer boundary, the others holes, all closed.
void ExpectValidTriangulation(const std::vector<ZnxGeoPoint2>& pts, const std::vector<Loop>& loops, uint8_t flag,
                              const Result& r, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(r.ok);
  int32_t n = static_cast<int32_t>(pts.size());
  int32_t holes = static_cast<int32_t>(loops.size()) - 1;
  EXPECT_EQ(static_cast<int32_t>(r.triangles.size()), n - 2 + 2 * holes);

  const double sense = flag ? 1.0 : -1.0;
  double expectedArea = 0.0;
  for (const Loop& l : loops) expectedArea += sense * LoopArea(pts, l);
  double area = 0.0;
  std::map<std::pair<int32_t, int32_t>, int32_t> edgeOwner;  // directed edge -> opposite corner
  for (const Triangle& t : r.triangles) {
    double a = sense * SignedArea(pts[t[0]], pts[t[1]], pts[t[2]]);
    EXPECT_GT(a, 0.0) << "triangle turns the wrong way: " << t[0] << " " << t[1] << " " << t[2];
    area += a;
    for (int i = 0; i < 3; ++i) {
      auto key = std::make_pair(t[i], t[(i + 1) % 3]);
      EXPECT_EQ(edgeOwner.count(key), 0u) << "edge used twice";
      edgeOwner[key] = t[(i + 2) % 3];
    }
  }
  EXPECT_NEAR(area, expectedArea, 1e-9 * std::fabs(expectedArea));

  std::set<std::pair<int32_t, int32_t>> constraints;
  for (const Loop& l : loops)
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      EXPECT_EQ(edgeOwner.count({l[i], l[i + 1]}), 1u) << "boundary edge " << l[i] << "->" << l[i + 1] << " missing";
      constraints.insert({std::min(l[i], l[i + 1]), std::max(l[i], l[i + 1])});
    }

  // Constrained empty circle: across every edge that is not a constraint, the far corner
  // lies outside (or on) the circle of the near triangle.
  int violations = 0;
  for (const auto& [edge, apex] : edgeOwner) {
    auto other = edgeOwner.find({edge.second, edge.first});
    if (other == edgeOwner.end()) continue;
    if (constraints.count({std::min(edge.first, edge.second), std::max(edge.first, edge.second)})) continue;
    double det = sense * Incircle(pts[edge.first], pts[edge.second], pts[apex], pts[other->second]);
    if (det > 1e-10) ++violations;
  }
  EXPECT_EQ(violations, 0);
}

// A random star-shaped outer boundary with small star-shaped holes well inside it. With
// flag 0 the picture is mirrored, so the loops turn the other way.
struct Polygon {
  std::vector<ZnxGeoPoint2> points;
  std::vector<Loop> loops;
};

void AddStar(Polygon& poly, std::mt19937& rng, ZnxGeoPoint2 centre, double rMin, double rMax, int32_t count,
             bool clockwise) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int32_t first = static_cast<int32_t>(poly.points.size());
  for (int32_t i = 0; i < count; ++i) {
    double angle = 2.0 * M_PI * (i + 0.8 * unit(rng)) / count;
    if (clockwise) angle = -angle;
    double r = rMin + (rMax - rMin) * unit(rng);
    poly.points.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  poly.loops.push_back(ClosedLoop(first, count));
}

Polygon RandomPolygon(std::mt19937& rng, int32_t outerCount, int32_t holeCount, uint8_t flag) {
  Polygon poly;
  AddStar(poly, rng, {0, 0}, 0.6, 1.0, outerCount, false);
  const ZnxGeoPoint2 centres[9] = {{-0.2, -0.2}, {0, -0.2}, {0.2, -0.2}, {-0.2, 0}, {0, 0},
                                   {0.2, 0},     {-0.2, 0.2}, {0, 0.2},  {0.2, 0.2}};
  std::uniform_int_distribution<int32_t> corners(3, 9);
  for (int32_t h = 0; h < holeCount; ++h) AddStar(poly, rng, centres[h], 0.03, 0.08, corners(rng), true);
  if (!flag)
    for (ZnxGeoPoint2& p : poly.points) p.x = -p.x;
  return poly;
}

TEST(ZnxPolygonTriangulator, RandomPolygonsWithAndWithoutHoles) {
  std::mt19937 rng(20261213);
  ZnxPolygonTriangulator reused;
  for (int trial = 0; trial < 60; ++trial) {
    uint8_t flag = trial % 2 == 0 ? 1 : 0;
    int32_t outer = 8 + static_cast<int32_t>(rng() % 120);
    int32_t holes = trial % 3 == 0 ? 0 : static_cast<int32_t>(rng() % 10);
    Polygon poly = RandomPolygon(rng, outer, holes, flag);
    int32_t n = static_cast<int32_t>(poly.points.size());
    // Both start indices the callers use: 0 and the point count.
    int32_t start = trial % 4 < 2 ? 0 : n;
    Result r = Triangulate(reused, poly.points, poly.loops, flag, start);
    std::string what = "trial " + std::to_string(trial) + " flag " + std::to_string(flag) + " holes " +
                       std::to_string(holes) + " start " + std::to_string(start);
    ExpectValidTriangulation(poly.points, poly.loops, flag, r, what.c_str());
  }
}

TEST(ZnxPolygonTriangulator, NamedCases) {
  const std::vector<ZnxGeoPoint2> quad = {{0, 0}, {2, 0}, {2.2, 1.5}, {0, 1}};
  const std::vector<ZnxGeoPoint2> lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const std::vector<ZnxGeoPoint2> squareWithHole = {{0, 0}, {4, 0}, {4, 4}, {0, 4},
                                                    {1, 1}, {1, 3}, {3, 3}, {3, 1}};
  // Eight corners of a regular octagon: every point lies on one circle.
  std::vector<ZnxGeoPoint2> octagon;
  for (int i = 0; i < 8; ++i) octagon.push_back({std::cos(i * M_PI / 4), std::sin(i * M_PI / 4)});
  const std::vector<ZnxGeoPoint2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // A comb: the teeth force long constraint edges through the cavity between them.
  std::vector<ZnxGeoPoint2> comb = {{0, 0}, {10, 0}};
  for (int i = 10; i >= 0; --i) {
    comb.push_back({double(i), 3});
    if (i > 0) comb.push_back({i - 0.5, 0.2});
  }
  struct Case {
    const char* name;
    std::vector<ZnxGeoPoint2> points;
    std::vector<Loop> loops;
  } cases[] = {
      {"convex quad", quad, {ClosedLoop(0, 4)}},
      {"L-shape", lShape, {ClosedLoop(0, 6)}},
      {"square with a square hole", squareWithHole, {ClosedLoop(0, 4), {4, 5, 6, 7, 4}}},
      {"cocircular octagon", octagon, {ClosedLoop(0, 8)}},
      {"cocircular square", square, {ClosedLoop(0, 4)}},
      {"comb", comb, {ClosedLoop(0, static_cast<int32_t>(comb.size()))}},
  };
  for (const Case& c : cases) {
    for (int32_t start : {0, static_cast<int32_t>(c.points.size())}) {
      Result r = Triangulate(c.points, c.loops, 1, start);
      ExpectValidTriangulation(c.points, c.loops, 1, r, c.name);
    }
  }

  // The notch of the L is outside: no triangle may cover its centre.
  Result l = Triangulate(lShape, {ClosedLoop(0, 6)});
  for (const Triangle& t : l.triangles) {
    ZnxGeoPoint2 centre = (lShape[t[0]] + lShape[t[1]] + lShape[t[2]]) / 3.0;
    EXPECT_FALSE(centre.x > 1 && centre.y > 1);
  }
}

TEST(ZnxPolygonTriangulator, DegenerateInputs) {
  struct Case {
    const char* name;
    std::vector<ZnxGeoPoint2> points;
    std::vector<Triangle> expected;
  } cases[] = {
      {"four points on one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
      {"only two distinct points", {{0, 0}, {1, 0}, {0, 0}, {1, 0}}, {}},
      {"three points", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}},
      {"three collinear points", {{0, 0}, {1, 0}, {2, 0}}, {{0, 1, 2}}},
      {"clockwise three points", {{0, 0}, {0, 1}, {1, 0}}, {{0, 1, 2}}},
      {"two points", {{0, 0}, {1, 0}}, {}},
  };
  for (const Case& c : cases) {
    Result r = Triangulate(c.points, {ClosedLoop(0, static_cast<int32_t>(c.points.size()))});
    EXPECT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.triangles, c.expected) << c.name;
  }
}

TEST(ZnxPolygonTriangulator, ConverterStartIndexOrdersTheInsertions) {
  std::vector<ZnxGeoPoint2> pts;
  for (int i = 0; i < 12; ++i) pts.push_back({std::cos(i * M_PI / 6) * (1 + 0.1 * (i % 2)), std::sin(i * M_PI / 6)});
  struct Case {
    int32_t start;
    std::vector<int32_t> order;
  } cases[] = {
      {12, {0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}},
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {7, {7, 8, 9, 10, 11, 0, 5, 1, 2, 3, 4, 6}},
  };
  for (const Case& c : cases) {
    ZnxPolygonTriangulator t;
    Result r = Triangulate(t, pts, {ClosedLoop(0, 12)}, 1, c.start);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.triangles.size(), 10u);
    // The mesh lists vertices in creation order: the super-triangle, then the points.
    std::vector<int32_t> order;
    for (const ZnxHalfEdgeMesh::Vertex* v = t.Mesh()->FirstVertex(); v; v = v->next) order.push_back(t.IndexOf(v));
    ASSERT_EQ(order.size(), 15u);
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 3), (std::vector<int32_t>{12, 13, 14}));
    EXPECT_EQ(std::vector<int32_t>(order.begin() + 3, order.end()), c.order) << "start " << c.start;
  }
}

TEST(ZnxPolygonTriangulator, ConstraintSegments) {
  // A square with a diagonal constraint that Delaunay alone would not choose.
  std::vector<ZnxGeoPoint2> pts = {{0, 0}, {4, 0}, {4, 1}, {0, 1}, {2, -0.2}, {2, 1.2}};
  std::vector<Loop> loops = {{0, 4, 1, 2, 5, 3, 0}, {4, 5}};
  Result r = Triangulate(pts, loops);
  ASSERT_TRUE(r.ok);
  std::set<std::pair<int32_t, int32_t>> edges;
  for (const Triangle& t : r.triangles)
    for (int i = 0; i < 3; ++i) edges.insert({t[i], t[(i + 1) % 3]});
  EXPECT_TRUE(edges.count({4, 5}) || edges.count({5, 4}));
  EXPECT_EQ(r.triangles.size(), 4u);

  // A segment running exactly through another point cannot be forced as one edge; as a
  // lone segment that does not fail the call.
  std::vector<ZnxGeoPoint2> through = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 2}, {2, 2}, {3, 2}};
  Result t = Triangulate(through, {ClosedLoop(0, 4), {4, 6}});
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.triangles.size(), 8u);
}

TEST(ZnxPolygonTriangulator, FarFromTheOrigin) {
  std::vector<ZnxGeoPoint2> pts = {{1e6, 1e6}, {1e6 + 2, 1e6}, {1e6 + 2, 1e6 + 1}, {1e6 + 1, 1e6 + 0.5},
                                   {1e6, 1e6 + 1}};
  Result r = Triangulate(pts, {ClosedLoop(0, 5)});
  ExpectValidTriangulation(pts, {ClosedLoop(0, 5)}, 1, r, "far from the origin");
}

TEST(ZnxPolygonTriangulator, BadLoopsAreRefused) {
  std::vector<ZnxGeoPoint2> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    const char* name;
    std::vector<int32_t> indices, lengths;
    int32_t start;
  } cases[] = {
      {"index past the points", {0, 1, 2, 7, 0}, {5}, 0},
      {"negative index", {0, 1, -2, 3, 0}, {5}, 0},
      {"length past the indices", {0, 1, 2, 3, 0}, {9}, 0},
      {"negative length", {0, 1, 2, 3, 0}, {-1, 5}, 0},
      {"start index past the points", {0, 1, 2, 3, 0}, {5}, 5},
      {"negative start index", {0, 1, 2, 3, 0}, {5}, -1},
  };
  for (const Case& c : cases) {
    ZnxPolygonTriangulator t;
    ZnxGenericArray points(&kZnxElementOpsPoint2), indices(&kZnxElementOpsInt32), lengths(&kZnxElementOpsInt32),
        out(&kZnxElementOpsInt32);
    for (const ZnxGeoPoint2& p : pts) points.Push(&p);
    for (int32_t i : c.indices) indices.Push(&i);
    for (int32_t i : c.lengths) lengths.Push(&i);
    EXPECT_FALSE(t.Triangulate(points, c.start, indices, lengths, 1, out)) << c.name;
    EXPECT_EQ(out.Count(), 0) << c.name;
  }

  // Non-finite coordinates and repeated points end with an answer, not a crash or a hang.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(Triangulate({{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, {ClosedLoop(0, 4)}).ok);
  EXPECT_FALSE(Triangulate({{0, 0}, {1, 0}, {INFINITY, 1}, {0, 1}}, {ClosedLoop(0, 4)}).ok);
  Result dup = Triangulate({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {ClosedLoop(0, 5)});
  for (const Triangle& t : dup.triangles)
    for (int32_t i : t) EXPECT_LT(i, 5);
}

TEST(ZnxPolygonTriangulator, ArbitraryLoopsNeverBreakIt) {
  // Self-crossing loops, repeated and collinear points on a coarse grid, stray segments:
  // whatever the answer, every reported index is a point and the mesh stays sound.
  std::mt19937 rng(99);
  ZnxPolygonTriangulator t;
  for (int trial = 0; trial < 300; ++trial) {
    int32_t n = 4 + static_cast<int32_t>(rng() % 40);
    std::vector<ZnxGeoPoint2> pts;
    for (int32_t i = 0; i < n; ++i) pts.push_back({double(rng() % 7), double(rng() % 7)});
    std::vector<Loop> loops;
    int32_t loopCount = 1 + static_cast<int32_t>(rng() % 3);
    for (int32_t l = 0; l < loopCount; ++l) {
      Loop loop;
      int32_t len = 2 + static_cast<int32_t>(rng() % 8);
      for (int32_t k = 0; k < len; ++k) loop.push_back(static_cast<int32_t>(rng() % n));
      if (rng() % 2) loop.push_back(loop[0]);
      loops.push_back(loop);
    }
    uint8_t flag = static_cast<uint8_t>(rng() % 2);
    int32_t start = rng() % 2 ? 0 : n;
    Result r = Triangulate(t, pts, loops, flag, start);
    for (const Triangle& tri : r.triangles)
      for (int32_t i : tri) ASSERT_TRUE(i >= 0 && i < n) << "trial " << trial;
    const ZnxHalfEdgeMesh* mesh = t.Mesh();
    if (!mesh) continue;
    int32_t halfEdges = 0;
    for (const ZnxHalfEdgeMesh::HalfEdge* h = mesh->FirstHalfEdge(); h; h = h->listNext) {
      ++halfEdges;
      ASSERT_EQ(h->next->prev, h) << "trial " << trial;
      ASSERT_EQ(h->next->face, h->face) << "trial " << trial;
      if (h->twin) {
        ASSERT_EQ(h->twin->twin, h) << "trial " << trial;
      }
    }
    ASSERT_EQ(halfEdges, mesh->HalfEdgeCount());
  }
}

TEST(ZnxPolygonTriangulator, LargePolygonNeedsNoDeepRecursion) {
  // Thousands of corners on a wavy circle and one long constraint across a dense cloud:
  // the legalisation and cavity re-triangulation run deep without using the call stack.
  std::vector<ZnxGeoPoint2> pts;
  const int32_t n = 20000;
  for (int32_t i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    double r = 1.0 + 0.02 * std::sin(40.0 * a);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  std::vector<Loop> loops = {ClosedLoop(0, n)};
  Result r = Triangulate(pts, loops, 1, n);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(static_cast<int32_t>(r.triangles.size()), n - 2);

  std::vector<ZnxGeoPoint2> cloud = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-0.999, 0.0001}, {0.999, -0.0001}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-0.99, 0.99);
  for (int i = 0; i < 3000; ++i) cloud.push_back({coord(rng), coord(rng)});
  Result c = Triangulate(cloud, {ClosedLoop(0, 4), {4, 5}});
  ASSERT_TRUE(c.ok);
  bool found = false;
  for (const Triangle& t : c.triangles)
    for (int i = 0; i < 3; ++i) found = found || (t[i] == 4 && t[(i + 1) % 3] == 5) || (t[i] == 5 && t[(i + 1) % 3] == 4);
  EXPECT_TRUE(found);
}

// Triangles as sets of corners, each turned to start at its smallest index.
std::set<Triangle> CanonicalTriangles(const std::vector<Triangle>& triangles, const std::vector<int32_t>& toOriginal) {
  std::set<Triangle> out;
  for (const Triangle& t : triangles) {
    Triangle m = {toOriginal[t[0]], toOriginal[t[1]], toOriginal[t[2]]};
    std::rotate(m.begin(), std::min_element(m.begin(), m.end()), m.end());
    out.insert(m);
  }
  return out;
}

TEST(ZnxPolygonTriangulator, CornersInAnyOrderGiveTheSameTriangles) {
  // Large enough for the nearby-start location of big point sets. Corners in general
  // position have one constrained Delaunay triangulation, so storing them shuffled may change
  // the order of the triangles but never which ones come out.
  for (uint8_t flag : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(flag ? "counter-clockwise" : "clockwise");
    std::mt19937 rng(flag ? 41 : 42);
    Polygon poly = RandomPolygon(rng, 1500, 6, flag);
    const auto n = static_cast<int32_t>(poly.points.size());
    std::vector<int32_t> identity(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) identity[static_cast<size_t>(i)] = i;
    Result inOrder = Triangulate(poly.points, poly.loops, flag, n);
    ExpectValidTriangulation(poly.points, poly.loops, flag, inOrder, "in order");

    std::vector<int32_t> toOriginal = identity;
    std::shuffle(toOriginal.begin(), toOriginal.end(), rng);
    std::vector<int32_t> toShuffled(static_cast<size_t>(n));
    std::vector<ZnxGeoPoint2> shuffled(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      toShuffled[static_cast<size_t>(toOriginal[static_cast<size_t>(i)])] = i;
      shuffled[static_cast<size_t>(i)] = poly.points[static_cast<size_t>(toOriginal[static_cast<size_t>(i)])];
    }
    std::vector<Loop> loops = poly.loops;
    for (Loop& l : loops)
      for (int32_t& i : l) i = toShuffled[static_cast<size_t>(i)];
    for (int32_t start : {n, 0, n / 2}) {
      Result r = Triangulate(shuffled, loops, flag, start);
      ExpectValidTriangulation(shuffled, loops, flag, r, "shuffled");
      EXPECT_EQ(CanonicalTriangles(r.triangles, toOriginal), CanonicalTriangles(inOrder.triangles, identity))
          << "start " << start;
    }
  }
}

TEST(ZnxPolygonTriangulator, ShuffledGridWithCollinearAndCocircularCorners) {
  // An m x m square whose border loop has a corner at every unit, with every inner grid
  // point as well: most points fall on an existing edge or a shared circle while they are
  // inserted. Expected: 2 * inner + border - 2 triangles covering the square's area.
  const int32_t m = 24;
  std::vector<ZnxGeoPoint2> pts;
  for (int32_t i = 0; i < m; ++i) pts.push_back({static_cast<double>(i), 0.0});
  for (int32_t i = 0; i < m; ++i) pts.push_back({static_cast<double>(m), static_cast<double>(i)});
  for (int32_t i = 0; i < m; ++i) pts.push_back({static_cast<double>(m - i), static_cast<double>(m)});
  for (int32_t i = 0; i < m; ++i) pts.push_back({0.0, static_cast<double>(m - i)});
  const int32_t border = 4 * m;
  for (int32_t y = 1; y < m; ++y)
    for (int32_t x = 1; x < m; ++x) pts.push_back({static_cast<double>(x), static_cast<double>(y)});
  const auto n = static_cast<int32_t>(pts.size());
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::mt19937 rng(9);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<ZnxGeoPoint2> shuffled(static_cast<size_t>(n));
  std::vector<int32_t> where(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    shuffled[static_cast<size_t>(i)] = pts[static_cast<size_t>(order[static_cast<size_t>(i)])];
    where[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
  }
  Loop loop;
  for (int32_t i = 0; i <= border; ++i) loop.push_back(where[static_cast<size_t>(i % border)]);

  Result r = Triangulate(shuffled, {loop}, 1, n);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(static_cast<int32_t>(r.triangles.size()), 2 * (n - border) + border - 2);
  double area = 0.0;
  for (const Triangle& t : r.triangles) {
    double a = SignedArea(shuffled[t[0]], shuffled[t[1]], shuffled[t[2]]);
    EXPECT_GT(a, 0.0);
    area += a;
  }
  EXPECT_DOUBLE_EQ(area, static_cast<double>(m) * m);
}

TEST(ZnxPolygonTriangulator, PlanarPolygonIn3D) {
  // An L-shaped polygon tilted in space, once each way round: the triangles follow the
  // polygon's own turning.
  const double base[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  ZnxGeoPoint3 u{1, 1, 0}, v{0, 1, 1}, o{3, -2, 5};
  ZnxGeoPoint3 normal = Cross(u, v);
  for (bool reversed : {false, true}) {
    ZnxGenericArray points(&kZnxElementOpsPoint3), indices(&kZnxElementOpsInt32), lengths(&kZnxElementOpsInt32),
        out(&kZnxElementOpsInt32);
    for (int i = 0; i < 6; ++i) {
      const double* b = base[reversed ? 5 - i : i];
      ZnxGeoPoint3 p = o + u * b[0] + v * b[1];
      points.Push(&p);
    }
    for (int32_t i : ClosedLoop(0, 6)) indices.Push(&i);
    int32_t len = 7;
    lengths.Push(&len);
    ASSERT_TRUE(ZnxPolygonTriangulator::TriangulatePlanarPolygon(points, indices, lengths, out));
    ASSERT_EQ(out.Count(), 12);
    double area = 0.0;
    for (int32_t i = 0; i < out.Count(); i += 3) {
      const ZnxGeoPoint3& a = points.Get<ZnxGeoPoint3>(out.Get<int32_t>(i));
      const ZnxGeoPoint3& b = points.Get<ZnxGeoPoint3>(out.Get<int32_t>(i + 1));
      const ZnxGeoPoint3& c = points.Get<ZnxGeoPoint3>(out.Get<int32_t>(i + 2));
      double signedArea = 0.5 * Dot(Cross(b - a, c - a), normal) / Length(normal);
      EXPECT_GT(reversed ? -signedArea : signedArea, 0.0);
      area += std::fabs(signedArea);
    }
    EXPECT_NEAR(area, 3.0 * Length(normal), 1e-12);
  }

  ZnxGenericArray flat(&kZnxElementOpsPoint3), indices(&kZnxElementOpsInt32), lengths(&kZnxElementOpsInt32),
      out(&kZnxElementOpsInt32);
  for (int i = 0; i < 4; ++i) {
    ZnxGeoPoint3 p{double(i), double(i), 0};
    flat.Push(&p);
  }
  for (int32_t i : ClosedLoop(0, 4)) indices.Push(&i);
  EXPECT_FALSE(ZnxPolygonTriangulator::TriangulatePlanarPolygon(flat, indices, lengths, out));  // no loops
  int32_t len = 5;
  lengths.Push(&len);
  EXPECT_FALSE(ZnxPolygonTriangulator::TriangulatePlanarPolygon(flat, indices, lengths, out));  // no normal
}

TEST(ZnxPolygonTriangulator, PredicatesAndSmallHelpers) {
  ZnxHalfEdgeMesh::Vertex a{0, 0, 0, nullptr, nullptr, nullptr}, b{1, 0, 0, nullptr, nullptr, nullptr},
      left{0.5, 1, 0, nullptr, nullptr, nullptr}, on{2, 0, 0, nullptr, nullptr, nullptr};
  EXPECT_EQ(ZnxPolygonTriangulator::Orient2D(&left, &a, &b), 1);
  EXPECT_EQ(ZnxPolygonTriangulator::Orient2D(&left, &b, &a), 2);
  EXPECT_EQ(ZnxPolygonTriangulator::Orient2D(&on, &a, &b), 0);
  EXPECT_EQ(ZnxPolygonTriangulator::IncircleClass({0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}, 1e-12), 1);
  EXPECT_EQ(ZnxPolygonTriangulator::IncircleClass({0, 0}, {1, 0}, {0, 1}, {1, 1}, 1e-12), 12);
  EXPECT_EQ(ZnxPolygonTriangulator::IncircleClass({0, 0}, {1, 0}, {0, 1}, {3, 3}, 1e-12), 11);

  ZnxGenericArray ints(&kZnxElementOpsInt32), out(&kZnxElementOpsInt32);
  for (int32_t i : {4, 7, 9, 7}) ints.Push(&i);
  bool found = false;
  EXPECT_EQ(ZnxPolygonTriangulator::FindIndex(ints, 0, 4, 7, &found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(ZnxPolygonTriangulator::FindIndex(ints, 2, 3, 7, &found), -1);
  EXPECT_FALSE(found);
  EXPECT_EQ(ZnxPolygonTriangulator::TotalLoopLength(ints), 27);
  EXPECT_TRUE(ZnxPolygonTriangulator::TriangulateFan(ints, out));
  EXPECT_EQ(out.Count(), 6);
  EXPECT_EQ(out.Get<int32_t>(3), 4);
  EXPECT_EQ(out.Get<int32_t>(5), 7);
  ints.Resize(2);
  EXPECT_FALSE(ZnxPolygonTriangulator::TriangulateFan(ints, out));

  // Mesh queries over a finished triangulation.
  ZnxPolygonTriangulator t;
  std::vector<ZnxGeoPoint2> quad = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  ASSERT_TRUE(Triangulate(t, quad, {ClosedLoop(0, 4)}, 1, 0).ok);
  EXPECT_TRUE(t.AllFacesAreTriangles());
  const ZnxHalfEdgeMesh* mesh = t.Mesh();
  ZnxGenericArray loopIdx(&kZnxElementOpsInt32), loopLen(&kZnxElementOpsInt32);
  for (int32_t i : ClosedLoop(0, 4)) loopIdx.Push(&i);
  int32_t five = 5;
  loopLen.Push(&five);
  int loopEdges = 0, crossing = 0;
  for (ZnxHalfEdgeMesh::HalfEdge* h = mesh->FirstHalfEdge(); h; h = h->listNext) {
    if (t.IsLoopEdge(h, loopIdx, loopLen)) ++loopEdges;
    if (t.QuadDiagonalsCross(h)) ++crossing;
  }
  // The outer side's half-edges went with the outer faces: 0->1, 1->2 and 2->3 are left
  // (the closing edge 3->0 does not count: 0's first entry is not next to 3's).
  EXPECT_EQ(loopEdges, 3);
  EXPECT_EQ(crossing, 2);  // the diagonal, seen from both sides
  EXPECT_TRUE(t.IsMeshVertex(mesh->FirstVertex()));
  EXPECT_FALSE(t.IsMeshVertex(&a));
  ZnxGenericArray faces(&kZnxElementOpsPointer), verts(&kZnxElementOpsPointer), pts(&kZnxElementOpsPoint2);
  t.FaceCorners(mesh->FirstFace(), verts);
  EXPECT_EQ(verts.Count(), 3);
  t.FaceCornerArrays(mesh->FirstFace(), faces, pts);
  EXPECT_EQ(pts.Get<ZnxGeoPoint2>(0).x, static_cast<ZnxHalfEdgeMesh::Vertex*>(verts.PointerAt(0))->x);
  ZnxGenericTree flags(&kZnxTreeOpsPointerToByte);
  t.RegisterFacesAround(verts, flags);
  EXPECT_EQ(flags.Size(), 2);
  // Splitting the diagonal and joining the new point to both apexes keeps every face a
  // triangle.
  ZnxHalfEdgeMesh::HalfEdge* diagonal = nullptr;
  for (ZnxHalfEdgeMesh::HalfEdge* h = mesh->FirstHalfEdge(); h; h = h->listNext)
    if (t.QuadDiagonalsCross(h)) diagonal = h;
  ASSERT_NE(diagonal, nullptr);
  ZnxHalfEdgeMesh::Vertex* centre = t.SplitEdgeAndConnect(diagonal, {1, 1});
  EXPECT_TRUE(t.AllFacesAreTriangles());
  EXPECT_EQ(t.VertexValence(centre), 4);
  EXPECT_EQ(mesh->FaceCount(), 4u);
  ZnxGenericArray around(&kZnxElementOpsPointer);
  t.CollectOutgoingHalfEdges(centre, around);
  EXPECT_EQ(around.Count(), 4);
}

}  // namespace

namespace {

// The same polygon with its points stored in a shuffled order: the loops follow the points,
// and toOriginal maps each new index back to the old one.
struct ShuffledPolygon {
  std::vector<ZnxGeoPoint2> points;
  std::vector<Loop> loops;
  std::vector<int32_t> toOriginal;
};

ShuffledPolygon ShufflePolygon(const std::vector<ZnxGeoPoint2>& pts, const std::vector<Loop>& loops,
                               std::mt19937& rng) {
  const auto n = static_cast<int32_t>(pts.size());
  ShuffledPolygon s;
  s.toOriginal.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) s.toOriginal[static_cast<size_t>(i)] = i;
  std::shuffle(s.toOriginal.begin(), s.toOriginal.end(), rng);
  std::vector<int32_t> toShuffled(static_cast<size_t>(n));
  s.points.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    toShuffled[static_cast<size_t>(s.toOriginal[static_cast<size_t>(i)])] = i;
    s.points[static_cast<size_t>(i)] = pts[static_cast<size_t>(s.toOriginal[static_cast<size_t>(i)])];
  }
  s.loops = loops;
  for (Loop& l : s.loops)
    for (int32_t& i : l) i = toShuffled[static_cast<size_t>(i)];
  return s;
}

// Triangles over original indices, in output order and with their corners as output.
std::vector<Triangle> ToOriginal(const std::vector<Triangle>& triangles, const std::vector<int32_t>& toOriginal) {
  std::vector<Triangle> out;
  for (const Triangle& t : triangles)
    out.push_back({toOriginal[t[0]], toOriginal[t[1]], toOriginal[t[2]]});
  return out;
}

TEST(ZnxPolygonTriangulator, CocircularCornersGiveOneTriangulationInAnyOrder) {
  // Large point sets: regular polygons (all corners on one circle, with and without a centre
  // point), a full grid, and a grid hole in a regular polygon. Every quadrilateral of a grid
  // and every triangle of the polygon's fan is a tie for Delaunay; whichever way a tie goes,
  // the same points in any storage order must give the same triangles, run after run.
  struct Case {
    const char* name;
    std::vector<ZnxGeoPoint2> points;
    std::vector<Loop> loops;
    int32_t expectedTriangles;
  };
  std::vector<Case> cases;
  {
    const int32_t m = 300;
    Case regular{"regular 300-gon", {}, {ClosedLoop(0, m)}, m - 2};
    for (int32_t i = 0; i < m; ++i) regular.points.push_back({std::cos(2 * M_PI * i / m), std::sin(2 * M_PI * i / m)});
    cases.push_back(regular);
    // An inner point not on any loop is a corner of the triangles around it: two more.
    Case centred = regular;
    centred.name = "regular 300-gon with its centre";
    centred.points.push_back({0.0, 0.0});
    centred.expectedTriangles = m;
    cases.push_back(centred);
  }
  {
    // A 17 x 17 grid: the border loop has 64 corners, 225 points inside; each inner point
    // adds two triangles to the border's 62.
    const int32_t m = 16;
    Case grid{"17 x 17 grid", {}, {}, 0};
    Loop border;
    for (int32_t y = 0; y <= m; ++y)
      for (int32_t x = 0; x <= m; ++x) grid.points.push_back({double(x), double(y)});
    auto at = [&](int32_t x, int32_t y) { return y * (m + 1) + x; };
    for (int32_t x = 0; x < m; ++x) border.push_back(at(x, 0));
    for (int32_t y = 0; y < m; ++y) border.push_back(at(m, y));
    for (int32_t x = m; x > 0; --x) border.push_back(at(x, m));
    for (int32_t y = m; y > 0; --y) border.push_back(at(0, y));
    border.push_back(border[0]);
    grid.loops = {border};
    grid.expectedTriangles = 2 * (m - 1) * (m - 1) + 4 * m - 2;
    cases.push_back(grid);
  }
  {
    // A regular 256-gon with a clockwise regular 8-gon hole: both loops cocircular.
    const int32_t m = 256;
    Case holed{"regular 256-gon with an octagonal hole", {}, {ClosedLoop(0, m), {}}, m + 8};
    for (int32_t i = 0; i < m; ++i) holed.points.push_back({std::cos(2 * M_PI * i / m), std::sin(2 * M_PI * i / m)});
    for (int32_t i = 0; i < 8; ++i) {
      holed.points.push_back({0.3 * std::cos(-M_PI * i / 4), 0.3 * std::sin(-M_PI * i / 4)});
      holed.loops[1].push_back(m + i);
    }
    holed.loops[1].push_back(m);
    cases.push_back(holed);
  }

  std::mt19937 rng(2026);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<int32_t>(c.points.size());
    std::vector<int32_t> identity(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) identity[static_cast<size_t>(i)] = i;
    Result first = Triangulate(c.points, c.loops, 1, n);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(static_cast<int32_t>(first.triangles.size()), c.expectedTriangles);
    double area = 0.0, expectedArea = 0.0;
    for (const Loop& l : c.loops) expectedArea += LoopArea(c.points, l);
    for (const Triangle& t : first.triangles) {
      double a = SignedArea(c.points[t[0]], c.points[t[1]], c.points[t[2]]);
      EXPECT_GT(a, 0.0);
      area += a;
    }
    EXPECT_NEAR(area, expectedArea, 1e-9 * expectedArea);

    // Run after run, and whatever the start index: the very same output.
    ZnxPolygonTriangulator reused;
    for (int32_t start : {n, 0, n / 3}) EXPECT_EQ(Triangulate(reused, c.points, c.loops, 1, start).triangles, first.triangles);

    // Stored in another order: the same triangles, in the same output order.
    for (int round = 0; round < 2; ++round) {
      ShuffledPolygon s = ShufflePolygon(c.points, c.loops, rng);
      Result r = Triangulate(s.points, s.loops, 1, n);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(CanonicalTriangles(r.triangles, s.toOriginal), CanonicalTriangles(first.triangles, identity));
      EXPECT_EQ(ToOriginal(r.triangles, s.toOriginal), first.triangles);
    }
  }
}

}  // namespace
