#include "uikit/render/mesh/anti_aliased_stroker.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace aa_stroker_test {

struct Pt {
  float x, y;
};

struct ReadTri {
  Pt p[3];
  bool full[3];
};

class StrokerTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    arena = new LinearArena(GlobalHeap, 8192);
    stroker = new AntiAliasedStroker(arena);
  }
  void TearDown() override {
    delete stroker;
    delete arena;
    KitTest::TearDown();
  }

  void Stroke(const std::vector<Pt>& line, bool close = false) {
    for (const Pt& p : line) stroker->AddVertex(p.x, p.y);
    if (close) stroker->ClosePath();
    stroker->FinalizePath(0, 0, false, false);
  }

  // The mesh as read back through the tessellator interface, with its indices checked.
  std::vector<ReadTri> ReadBack() {
    std::vector<ReadTri> out;
    if (stroker->GetMeshCount() == 0) return out;
    TessMesh mesh;
    stroker->GetMesh(0, &mesh);
    std::vector<TessVertex> v(stroker->GetMeshVertexCount(0));
    unsigned got = 0;
    while (unsigned n = stroker->GetVertices(&mesh, v.data() + got, 7)) got += n;
    EXPECT_EQ(got, v.size());
    for (const TessVertex& tv : v) {
      EXPECT_TRUE(tv.Flags == 0 || tv.Flags == TessVertex::Flag_FullCoverage) << tv.Flags;
      EXPECT_TRUE(std::isfinite(tv.x) && std::isfinite(tv.y));
    }
    const unsigned count = stroker->GetMeshTriCount(0);
    for (unsigned t = 0; t < count; ++t) {
      const StrokeMeshBase::Triangle& tri = stroker->GetTriangle(t);
      ReadTri r;
      for (unsigned k = 0; k < 3; ++k) {
        EXPECT_LT(tri.v[k], v.size()) << "triangle " << t;
        if (tri.v[k] >= v.size()) return {};
        r.p[k] = {v[tri.v[k]].x, v[tri.v[k]].y};
        r.full[k] = v[tri.v[k]].Flags != 0;
      }
      out.push_back(r);
    }
    return out;
  }

  static bool Covers(const std::vector<ReadTri>& tris, float x, float y) {
    for (const ReadTri& t : tris) {
      float s[3];
      for (int k = 0; k < 3; ++k) {
        const Pt& a = t.p[k];
        const Pt& b = t.p[(k + 1) % 3];
        s[k] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
      }
      if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) return true;
    }
    return false;
  }

  void Configure(int join, int cap, float solid, float aa) {
    stroker->Clear();
    stroker->JoinKind = join;
    stroker->StartCap = stroker->EndCap = cap;
    stroker->SolidWidth1 = stroker->SolidWidth2 = solid;
    stroker->AAWidth1 = stroker->AAWidth2 = aa;
  }

  LinearArena* arena = nullptr;
  AntiAliasedStroker* stroker = nullptr;
};

// Random polylines with every join and cap, against shapely's buffers at the outer width (all
// triangles) and at the solid width (the full-coverage triangles).
TEST_F(StrokerTest, RandomPolylinesMatchShapelyBuffers) {
  Calyxa::Testing::TestFolder folder("stroke");
  const std::string path = folder.PathOf("strokes.txt");
  std::ofstream out(path);
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<float> coord(0.0f, 400.0f), width(1.0f, 20.0f);
  // Our join kinds and cap codes, and shapely's styles for them.
  const int joins[][2] = {{0, 2}, {2, 1}, {3, 3}};
  const int caps[][2] = {{0, 2}, {1, 3}, {2, 1}};
  int caseNo = 0;
  for (const auto& join : joins) {
    for (const auto& cap : caps) {
      for (int rep = 0; rep < 8; ++rep, ++caseNo) {
        const float w = width(rng);
        const float solid = w * 0.5f, aa = 1.0f;
        Configure(join[0], cap[0], solid, aa);
        std::vector<Pt> line;
        const int n = 3 + rep % 5;
        for (int i = 0; i < n; ++i) line.push_back({coord(rng), coord(rng)});
        Stroke(line);
        const std::vector<ReadTri> tris = ReadBack();
        ASSERT_FALSE(tris.empty()) << "case " << caseNo;
        // The clipped miter cuts its solid band at lambda * solid + (lambda - 1) * aa / 2 and its outer
        // band as far inside lambda * outer: the mitre limits that give shapely the same cuts.
        const float lambda = stroker->MiterLimit, half = (lambda - 1.0f) * aa * 0.5f;
        const float outerLimit = ((solid + aa) * lambda - half) / (solid + aa), solidLimit = (solid * lambda + half) / solid;
        out << "case c" << caseNo << "_j" << join[0] << "_c" << cap[0] << " " << join[1] << " " << cap[1] << " "
            << outerLimit << " " << solidLimit << " " << solid << " " << solid + aa << "\nline";
        for (const Pt& p : line) out << " " << p.x << " " << p.y;
        out << "\n";
        for (const ReadTri& t : tris) {
          out << "tri " << (t.full[0] && t.full[1] && t.full[2] ? 1 : 0);
          for (const Pt& p : t.p) out << " " << p.x << " " << p.y;
          out << "\n";
        }
      }
    }
  }
  out.close();
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/mesh/testdata/stroke_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, path});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with shapely is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST_F(StrokerTest, ClosedSquareLeavesNoPlaceholderAndCoversItsEdges) {
  for (int join : {0, 1, 2, 3}) {
    Configure(join, AntiAliasedStroker::Cap_Butt, 2.0f, 0.5f);
    Stroke({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    const std::vector<ReadTri> tris = ReadBack();
    ASSERT_FALSE(tris.empty());
    // Every edge's middle and every corner is drawn, the closing edge included.
    for (const Pt& p : std::vector<Pt>{{50, 0}, {100, 50}, {50, 100}, {0, 50}, {0, 0}, {100, 100}}) {
      EXPECT_TRUE(Covers(tris, p.x, p.y)) << "join " << join << " at " << p.x << "," << p.y;
    }
    // The inside stays empty.
    EXPECT_FALSE(Covers(tris, 50, 50)) << "join " << join;
  }
}

TEST_F(StrokerTest, ClosePathOnAnOpenEndStrokesTheClosingSegment) {
  Configure(AntiAliasedStroker::Join_Round, AntiAliasedStroker::Cap_Butt, 1.0f, 0.5f);
  Stroke({{0, 0}, {40, 0}, {40, 40}}, true);
  EXPECT_TRUE(Covers(ReadBack(), 20, 20));
  Configure(AntiAliasedStroker::Join_Round, AntiAliasedStroker::Cap_Butt, 1.0f, 0.5f);
  Stroke({{0, 0}, {40, 0}, {40, 40}});
  EXPECT_FALSE(Covers(ReadBack(), 20, 20));
}

// A, B, A: the outer join point lies 1024 times beyond B, past any miter limit, so the mitred
// kinds take the limited join and no vertex strays far from the line.
TEST_F(StrokerTest, ReversalTakesTheLimitedJoin) {
  for (int join : {0, 1}) {
    Configure(join, AntiAliasedStroker::Cap_Butt, 2.0f, 0.5f);
    Stroke({{0, 0}, {50, 0}, {0, 0.0f + 0.0f}});
    const std::vector<ReadTri> tris = ReadBack();
    ASSERT_FALSE(tris.empty());
    for (const ReadTri& t : tris) {
      for (const Pt& p : t.p) EXPECT_LT(std::fabs(p.x - 25.0f), 25.0f + 2.5f * 3.0f + 1.0f) << "join " << join;
    }
  }
}

TEST_F(StrokerTest, CollinearMiddlePointRestartsTheInnerSide) {
  Configure(AntiAliasedStroker::Join_MiterClip, AntiAliasedStroker::Cap_Butt, 2.0f, 0.5f);
  Stroke({{0, 0}, {10, 0}, {20, 0}});
  // Butt caps: four fringe vertices and a section at each end; the middle: one section at the
  // segment ends and a restarted inner side (solid and outer vertex).
  EXPECT_EQ(stroker->GetVertexCount(), 8u + 6u + 8u);
  for (uint32_t i = 0; i < stroker->GetVertexCount(); ++i) {
    const StrokeMeshBase::Vertex& v = stroker->GetOutputVertex(i);
    EXPECT_TRUE(std::fabs(std::fabs(v.y) - 2.0f) < 1e-4f || std::fabs(std::fabs(v.y) - 2.5f) < 1e-4f) << v.y;
  }
}

TEST_F(StrokerTest, RoundCapStepCountFollowsTheTolerance) {
  for (float r : {1.0f, 4.0f, 10.0f, 40.0f}) {
    Configure(AntiAliasedStroker::Join_Round, AntiAliasedStroker::Cap_Round, r, 0.0f);
    stroker->CurveTolerance = 1.0f;
    Stroke({{0, 0}, {100, 0}});
    const unsigned count = unsigned(std::floor(3.14159265f / (2.0f * std::acos(r / (r + 0.25f))))) + 1;
    // Start: the near vertex and the fan; end: the section's two vertices and the fan.
    EXPECT_EQ(stroker->GetVertexCount(), 2 * count + 3) << r;
  }
}

TEST_F(StrokerTest, ZeroSolidWidthsGiveARidge) {
  Configure(AntiAliasedStroker::Join_Bevel, AntiAliasedStroker::Cap_Butt, 0.0f, 0.5f);
  Stroke({{0, 0}, {30, 0}});
  ASSERT_GT(stroker->GetVertexCount(), 0u);
  for (uint32_t i = 0; i < stroker->GetVertexCount(); ++i) {
    const StrokeMeshBase::Vertex& v = stroker->GetOutputVertex(i);
    if (v.coverage) {
      EXPECT_FLOAT_EQ(v.y, 0.0f);
    } else if (v.x >= 0.0f && v.x <= 30.0f) {
      EXPECT_FLOAT_EQ(std::fabs(v.y), 0.5f);
    } else {
      // The caps' fringe, half a pixel beyond each end.
      EXPECT_FLOAT_EQ(std::fabs(v.x - 15.0f), 15.5f);
    }
  }
}

TEST_F(StrokerTest, SquareCapsLengthenByTheMeanSolidWidth) {
  Configure(AntiAliasedStroker::Join_Round, AntiAliasedStroker::Cap_Square, 3.0f, 0.0f);
  stroker->SolidWidth2 = 1.0f;
  Stroke({{0, 0}, {10, 0}});
  EXPECT_FLOAT_EQ(stroker->GetBounds().x1, -2.0f);
  EXPECT_FLOAT_EQ(stroker->GetBounds().x2, 12.0f);
}

// Hostile input: repeated points, widths that are not finite, tolerance 0: an empty or finite
// mesh, and always an end.
TEST_F(StrokerTest, HostileInputGivesAFiniteMeshOrNone) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float widths[] = {0.0f, 1.0f, 5.0f, inf, nan, -3.0f};
  for (int rep = 0; rep < 120; ++rep) {
    Configure(rep % 4, rep % 3, widths[rep % 6], rep % 2 ? 0.5f : widths[(rep / 6) % 6]);
    stroker->CurveTolerance = rep % 5 == 0 ? 0.0f : (rep % 5 == 1 ? nan : 0.25f);
    stroker->MiterLimit = rep % 7 == 0 ? 0.0f : 3.0f;
    std::vector<Pt> line;
    for (int i = 0; i < 8; ++i) {
      const Pt p{coord(rng), coord(rng)};
      line.push_back(p);
      if (i % 3 == 0) line.push_back(p);
    }
    if (rep % 9 == 0) line.push_back({nan, 1.0f});
    Stroke(line, rep % 2 == 0);
    ReadBack();
    EXPECT_LT(stroker->GetVertexCount(), 40000u);
  }
}

}  // namespace aa_stroker_test
}  // namespace Calyxa::Render
