/*
 * Tests OutlineStroker by feeding it polylines one vertex at a time, generating the stroke into a
 * PolygonCollector, and checking contour counts, point counts, areas and distances from the centre
 * line. The fixture builds a fresh stroker and collector for each test, each on its own arena.
 * Settings such as half width, joins and caps stay in force between Stroke calls within one test.
 * The random test instead sends the stroke through a StrokePathCollector and a Tessellator, and
 * writes the triangles to a file that a Python script compares with shapely buffers.
 */
#include "uikit/render/mesh/outline_stroker.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/stroke_path_collector.h"
#include "uikit/render/mesh/tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Render {
namespace {

using Contour = std::vector<std::pair<float, float>>;

class OutlineStrokerTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    arena = new LinearArena(GlobalHeap, 8192);
    sinkArena = new LinearArena(GlobalHeap, 8192);
    stroker = new OutlineStroker(arena);
    sink = new PolygonCollector(sinkArena);
  }
  void TearDown() override {
    // The stroker and the collector are deleted before the arenas they were built on.
    delete stroker;
    delete sink;
    delete arena;
    delete sinkArena;
    Calyxa::Testing::KitTest::TearDown();
  }
  // Strokes the points; the contours without the copy of the first point ClosePath adds.
  std::vector<Contour> Stroke(const Contour& points, bool close = false) {
    // Cleared first, so the returned contours hold only this call's output.
    sink->Clear();
    for (const auto& [x, y] : points) stroker->AddVertex(x, y);
    if (close) stroker->ClosePath();
    stroker->GenerateStroke(sink);
    // GenerateStroke consumes the vertices, so the next Stroke call starts from an empty path.
    EXPECT_EQ(stroker->GetPointCount(), 0u);
    std::vector<Contour> out;
    for (uint32_t k = 0; k < sink->GetPolygonCount(); ++k) {
      const PolygonCollector::Polygon& p = sink->GetPolygon(k);
      Contour c;
      // Stopping at count - 1 drops each polygon's last point; a polygon with count 0 or 1 yields
      // an empty contour.
      for (uint32_t i = 0; i + 1 < p.count; ++i) c.emplace_back(sink->GetPoint(p.first + i).x, sink->GetPoint(p.first + i).y);
      out.push_back(c);
    }
    return out;
  }
  // Shoelace area in double, taken absolute so the contour's winding does not matter; the square
  // (0,0),(10,0),(10,10),(0,10) sums 0 + 100 + 100 + 0 = 200, giving 100.
  static double Area(const Contour& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
      const auto& p = c[i];
      const auto& q = c[(i + 1) % c.size()];
      a += double(p.first) * q.second - double(q.first) * p.second;
    }
    return std::fabs(a) / 2;
  }
  // Largest distance from (x, y) to any point of the contour; 0 for an empty contour.
  static double Farthest(const Contour& c, float x, float y) {
    double d = 0;
    for (const auto& p : c) d = std::max(d, std::hypot(double(p.first - x), double(p.second - y)));
    return d;
  }

  LinearArena* arena = nullptr;
  LinearArena* sinkArena = nullptr;
  OutlineStroker* stroker = nullptr;
  PolygonCollector* sink = nullptr;
};

TEST_F(OutlineStrokerTest, ClosedSquareWithMiterJoins) {
  stroker->SetLineJoin(OutlineStroker::Join_Miter);
  // The fifth point closes the square; ClosePath on a path that does not end on its start closes
  // it all the same.
  for (bool close : {false, true}) {
    const auto out = close ? Stroke({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)
                           : Stroke({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // Two rings, outer and inner, each with exactly one point per corner.
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), 4u);
    ASSERT_EQ(out[1].size(), 4u);
    const double a0 = Area(out[0]), a1 = Area(out[1]);
    // Offsets of 1 on each side: the outer square spans -1..11 (12 squared is 144) and the inner
    // one 1..9 (8 squared is 64).
    EXPECT_NEAR(std::max(a0, a1), 144.0, 1e-3);
    EXPECT_NEAR(std::min(a0, a1), 64.0, 1e-3);
    // Every corner is sqrt(2) from its centre-line corner.
    for (const Contour& c : out) {
      for (const auto& [x, y] : c) {
        // The centre-line corner is chosen by which half of the square the point lies in; for
        // example, (11, -1) goes to (10, 0), at sqrt(2).
        const float cx = x < 5 ? 0.0f : 10.0f, cy = y < 5 ? 0.0f : 10.0f;
        EXPECT_NEAR(std::hypot(x - cx, y - cy), std::sqrt(2.0f), 1e-4);
      }
    }
  }
}

// A segment of length 10: butt caps with half width 1 give a 10 by 2 rectangle (20), and square
// caps extend each end by 1 to 12 by 2 (24); the round case checks only its point count, and zero
// width gives two points and so no polygon.
TEST_F(OutlineStrokerTest, CapsAndZeroWidth) {
  struct Case {
    int32_t cap;
    float halfWidth;
    size_t points;
    double area;
  } cases[] = {
      {OutlineStroker::Cap_Butt, 1, 4, 20},
      {OutlineStroker::Cap_Square, 1, 4, 24},
      // w = 10, tolerance 1: a step of 2 acos(10 / 10.25), so 7 points between each cap's ends.
      {OutlineStroker::Cap_Round, 10, 18, 0},
      {OutlineStroker::Cap_Butt, 0, 2, 0},
  };
  for (const Case& c : cases) {
    stroker->SetHalfWidth(c.halfWidth);
    stroker->SetCaps(c.cap, c.cap);
    const auto out = Stroke({{0, 0}, {10, 0}});
    // Only cases expecting more than two points expect a polygon, since two points make none, as
    // the collector check at the end shows.
    ASSERT_EQ(out.size(), c.points > 2 ? 1u : 0u) << c.cap;
    if (out.empty()) continue;
    EXPECT_EQ(out[0].size(), c.points) << c.cap;
    if (c.area > 0) {
      EXPECT_NEAR(Area(out[0]), c.area, 1e-3) << c.cap;
    }
    // Every point lies within 5 + 1.5 half widths of the segment's midpoint (5, 0); a square cap's
    // corner (11, 1) is sqrt(37), about 6.08, from it, under the bound of 6.5.
    for (const auto& [x, y] : out[0]) EXPECT_LE(std::hypot(x - 5, y), 5 + c.halfWidth * 1.5f);
  }
  // Half width 0 writes the centre line, out and back.
  stroker->SetHalfWidth(0);
  const auto line = Stroke({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], (Contour{{0, 0}, {10, 0}, {10, 10}, {10, 0}}));
}

// A 179-degree turn: the miter would reach about 115 half widths; a limit of 3 clips it (miter)
// or bevels it (miter falling back to bevel).
TEST_F(OutlineStrokerTest, SharpTurnsAreClippedOrBevelled) {
  // back is about 1.745, so the return leg from (100, 0) to (0, back) makes a 1-degree angle with
  // the outgoing leg, a 179-degree turn.
  const float back = 100.0f * std::tan(1.0f * 3.14159265f / 180.0f);
  for (int32_t join : {OutlineStroker::Join_Miter, OutlineStroker::Join_MiterBevel}) {
    stroker->SetHalfWidth(1);
    stroker->SetLineJoin(join);
    stroker->SetCaps(OutlineStroker::Cap_Butt, OutlineStroker::Cap_Butt);
    const auto both = Stroke({{0, 0}, {100, 0}, {0, back}});
    // The reversed path turns the other way, so both sides of the turn are checked.
    const auto reversed = Stroke({{0, back}, {100, 0}, {0, 0}});
    ASSERT_EQ(both.size(), 1u);
    // Near the turn's point, nothing lies farther than the limit allows.
    for (const auto& out : {both[0], reversed[0]}) {
      double farthest = 0;
      for (const auto& [x, y] : out) {
        // Only points with x > 50, near the turn at (100, 0), are measured, by their distance from
        // that turn point.
        if (x > 50) farthest = std::max(farthest, std::hypot(double(x - 100), double(y)));
      }
      if (join == OutlineStroker::Join_Miter) {
        // Clipped where the miter's axis reaches 3 half widths: the two points lie a little off it.
        EXPECT_NEAR(farthest, 3.0, 0.2);
      } else {
        // The bevel joins the two offset ends, and each of them is one half width from the turn
        // point.
        EXPECT_NEAR(farthest, 1.0, 1e-3);
      }
    }
  }
}

TEST_F(OutlineStrokerTest, RoundJoinsStayBounded) {
  MeshTolerances tol;
  // A tolerance of 0 with a huge half width would ask for an unbounded number of round steps; the
  // size check below shows that kMaxRoundSteps caps them.
  tol.CurveTolerance = 0;
  stroker->SetTolerances(tol);
  stroker->SetHalfWidth(1e6f);
  stroker->SetLineJoin(OutlineStroker::Join_Round);
  const auto out = Stroke({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  ASSERT_EQ(out.size(), 2u);
  // Four corners, each with at most kMaxRoundSteps + 2 points.
  for (const Contour& c : out) EXPECT_LE(c.size(), size_t(4 * (OutlineStroker::kMaxRoundSteps + 2)));
  // One side only, either way round.
  stroker->SetTolerances(MeshTolerances());
  stroker->SetHalfWidth(1);
  sink->Clear();
  for (float v : {0.0f, 10.0f}) stroker->AddVertex(v, 0);
  stroker->AddVertex(5, 8);
  // GenerateSide writes a single side as one polygon and, like GenerateStroke, leaves no points
  // behind.
  stroker->GenerateSide(sink, true);
  EXPECT_EQ(sink->GetPolygonCount(), 1u);
  EXPECT_EQ(stroker->GetPointCount(), 0u);
}

// Random polylines through the collector, the stroker and the tessellator in strokes mode, with
// every join and cap: the union of the triangles against shapely's buffer of the line.
TEST_F(OutlineStrokerTest, RandomPolylinesMatchShapelyBuffers) {
  Calyxa::Testing::TestFolder folder("outline");
  const std::string path = folder.PathOf("outlines.txt");
  std::ofstream out(path);
  std::mt19937 rng(13108);
  std::uniform_real_distribution<float> coord(0.0f, 400.0f), width(1.0f, 20.0f);
  // Our joins and caps, and shapely's styles for them (joins: 1 round, 2 mitre, 3 bevel; caps:
  // 1 round, 2 flat, 3 square).
  const int joins[][2] = {{OutlineStroker::Join_Miter, 2}, {OutlineStroker::Join_Round, 1}, {OutlineStroker::Join_Bevel, 3}};
  const int caps[][2] = {{OutlineStroker::Cap_Butt, 2}, {OutlineStroker::Cap_Square, 3}, {OutlineStroker::Cap_Round, 1}};
  LinearArena collectorArena(GlobalHeap, 8192), work(GlobalHeap, 8192), result(GlobalHeap, 8192);
  StrokePathCollector collector(&collectorArena);
  Tessellator tess(&work, &result);
  int caseNo = 0;
  // The join changes every case and the cap every three cases, so all nine pairs recur; n runs
  // from 2 to 7 points.
  for (int rep = 0; rep < 200; ++rep, ++caseNo) {
    const auto& join = joins[rep % 3];
    const auto& cap = caps[(rep / 3) % 3];
    const float w = width(rng);
    collector.Clear();
    const int n = 2 + rep % 6;
    std::vector<std::pair<float, float>> line;
    for (int i = 0; i < n; ++i) {
      line.emplace_back(coord(rng), coord(rng));
      collector.AddVertex(line.back().first, line.back().second);
    }
    // The stroker is fed the collector's single output path, while the raw points go to the file.
    collector.FinalizePath(0, 0, false, false);
    collector.ConnectPaths();
    stroker->SetHalfWidth(w);
    stroker->SetLineJoin(join[0]);
    stroker->SetCaps(cap[0], cap[0]);
    stroker->SetMiterLimit(3.0f);
    tess.Clear();
    tess.SetFillRule(Tessellator::FillRule_Strokes);
    tess.SetEdgeAAWidth(0.0f);
    ASSERT_EQ(collector.GetOutputPathCount(), 1u);
    const StrokePathRecord& rec = collector.GetOutputPath(0);
    for (uint32_t i = 0; i < rec.Count(); ++i) stroker->AddVertex(collector.GetOutputPoint(rec.first + i).x, collector.GetOutputPoint(rec.first + i).y);
    stroker->GenerateStroke(&tess);
    ASSERT_TRUE(tess.Tessellate()) << "case " << caseNo;
    // Each case header carries its name, shapely's join and cap styles and the half width,
    // followed by the line's raw points.
    out << "case o" << caseNo << "_j" << join[0] << "_c" << cap[0] << " " << join[1] << " " << cap[1] << " 3 3 0 " << w << "\nline";
    for (const auto& [x, y] : line) out << " " << x << " " << y;
    out << "\n";
    for (unsigned m = 0; m < tess.GetMeshCount(); ++m) {
      TessMesh mesh;
      tess.GetMesh(m, &mesh);
      std::vector<TessVertex> vertices(tess.GetMeshVertexCount(m));
      unsigned got = 0;
      while (unsigned k = tess.GetVertices(&mesh, vertices.data() + got, unsigned(vertices.size()) - got)) got += k;
      std::vector<uint16_t> indices(size_t(tess.GetMeshTriCount(m)) * 3);
      // Skipped for a mesh without triangles, so no call is made on an empty buffer.
      if (!indices.empty()) tess.GetTrianglesI16(m, indices.data(), 0, tess.GetMeshTriCount(m));
      for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        out << "tri 0";
        for (int j = 0; j < 3; ++j) out << " " << vertices[indices[t + j]].x << " " << vertices[indices[t + j]].y;
        out << "\n";
      }
    }
  }
  out.close();
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/mesh/testdata/stroke_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, path});
  // These two exit codes skip the test instead of failing it.
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with shapely is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST_F(OutlineStrokerTest, IntersectLinesAndPolygonCollector) {
  float x = 0, y = 0;
  // The square's diagonals cross at (5, 5); the parallel lines y = 0 and y = 1 never meet, so the
  // call returns false.
  EXPECT_TRUE(OutlineStroker::IntersectLines(0, 0, 10, 10, 0, 10, 10, 0, &x, &y, 1e-3f));
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 5);
  EXPECT_FALSE(OutlineStroker::IntersectLines(0, 0, 10, 0, 0, 1, 10, 1, &x, &y, 1e-3f));
  // Two points make no polygon; ClosePath adds the first point once.
  sink->AddVertex(0, 0);
  sink->AddVertex(1, 0);
  sink->ClosePath();
  // The closed two-point path holds three points but still makes no polygon.
  sink->FinalizePath(0, 1, false, false);
  EXPECT_EQ(sink->GetPolygonCount(), 0u);
  for (auto [px, py] : Contour{{0, 0}, {1, 0}, {1, 1}}) sink->AddVertex(px, py);
  sink->ClosePath();
  // The second ClosePath adds no further copy, so three points plus one give a count of 4.
  sink->ClosePath();
  sink->FinalizePath(0, 1, false, false);
  ASSERT_EQ(sink->GetPolygonCount(), 1u);
  EXPECT_EQ(sink->GetPolygon(0).count, 4u);
}

}  // namespace
}  // namespace Calyxa::Render
