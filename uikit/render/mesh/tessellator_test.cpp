#include "uikit/render/mesh/tessellator.h"

#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/test_child_process.h"
#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/quick_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <random>
#include <vector>

namespace Calyxa::Render {
namespace {

struct Pt {
  float x, y;
};
struct TestPath {
  std::vector<Pt> points;
  uint32_t left, right;
};

// One triangle as read back through the interface, with the style its vertices carry.
struct ReadTriangle {
  Pt p[3];
  unsigned style;
  unsigned mesh;
};

class TessellatorTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    work = new LinearArena(GlobalHeap, 8192);
    result = new LinearArena(GlobalHeap, 8192);
    tess = new Tessellator(work, result);
    tess->SetEdgeAAWidth(0);
  }
  void TearDown() override {
    delete tess;
    work->FreeAll();
    result->FreeAll();
    delete work;
    delete result;
    KitTest::TearDown();
  }

  void Add(const TestPath& path) {
    for (const Pt& p : path.points) tess->AddVertex(p.x, p.y);
    tess->FinalizePath(path.left, path.right, false, false);
  }
  bool Run(const std::vector<TestPath>& paths, unsigned rule) {
    tess->Clear();
    tess->SetFillRule(rule);
    for (const TestPath& p : paths) Add(p);
    return tess->Tessellate();
  }

  // Every mesh through GetMesh / GetVertices / GetTrianglesI16, checking the indices on the way.
  std::vector<ReadTriangle> ReadBack() {
    std::vector<ReadTriangle> out;
    for (unsigned m = 0; m < tess->GetMeshCount(); ++m) {
      TessMesh mesh;
      tess->GetMesh(m, &mesh);
      std::vector<TessVertex> vertices;
      TessVertex batch[128];
      while (unsigned n = tess->GetVertices(&mesh, batch, 128)) vertices.insert(vertices.end(), batch, batch + n);
      EXPECT_EQ(vertices.size(), tess->GetMeshVertexCount(m));
      EXPECT_LE(vertices.size(), 65535u);
      for (size_t i = 0; i < vertices.size(); ++i) EXPECT_EQ(vertices[i].Idx, i);
      const unsigned tris = tess->GetMeshTriCount(m);
      std::vector<uint16_t> idx(size_t(tris) * 3);
      if (tris) tess->GetTrianglesI16(m, idx.data(), 0, tris);
      for (unsigned t = 0; t < tris; ++t) {
        ReadTriangle tri{};
        tri.mesh = m;
        for (int k = 0; k < 3; ++k) {
          const uint16_t i = idx[t * 3 + k];
          EXPECT_LT(i, vertices.size());
          if (i >= vertices.size()) return out;
          tri.p[k] = {vertices[i].x, vertices[i].y};
          if (k == 0) tri.style = vertices[i].Styles[0];
          EXPECT_EQ(vertices[i].Styles[0], tri.style) << "one style per triangle";
        }
        out.push_back(tri);
      }
    }
    return out;
  }

  LinearArena* work = nullptr;
  LinearArena* result = nullptr;
  Tessellator* tess = nullptr;
};

double Area(const ReadTriangle& t) {
  return 0.5 * std::fabs(double(t.p[1].x - t.p[0].x) * (t.p[2].y - t.p[0].y) - double(t.p[2].x - t.p[0].x) * (t.p[1].y - t.p[0].y));
}

std::map<unsigned, double> AreaByStyle(const std::vector<ReadTriangle>& tris) {
  std::map<unsigned, double> areas;
  for (const ReadTriangle& t : tris) areas[t.style] += Area(t);
  return areas;
}

// The model: the style visible at p, from the paths alone. A ray from p to the left crosses
// edges; an edge running up the screen has the path's right style on the ray's far side... so
// walking from the far left to p, crossing an upward edge enters its right style and leaves its
// left one, a downward edge the reverse. Even-odd only counts parity.
unsigned ModelStyle(const std::vector<TestPath>& paths, Pt p, bool evenOdd) {
  std::map<uint32_t, int> count;
  for (const TestPath& path : paths) {
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
      const Pt a = path.points[i], b = path.points[i + 1];
      if ((a.y <= p.y) == (b.y <= p.y)) continue;
      const double x = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (x >= p.x) continue;
      const bool up = b.y < a.y;
      const uint32_t entered = up ? path.right : path.left, left = up ? path.left : path.right;
      if (evenOdd) {
        count[entered] ^= 1;
        count[left] ^= 1;
      } else {
        count[entered] += 1;
        count[left] -= 1;
      }
    }
  }
  unsigned visible = 0;
  for (auto [style, c] : count) {
    if (style && c) visible = std::max(visible, unsigned(style));
  }
  return visible;
}

double SegmentDistance(Pt p, Pt a, Pt b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool Inside(const ReadTriangle& t, Pt p) {
  auto side = [&](Pt a, Pt b) { return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x); };
  const double d0 = side(t.p[0], t.p[1]), d1 = side(t.p[1], t.p[2]), d2 = side(t.p[2], t.p[0]);
  return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

// Samples points away from every edge: each lies in exactly one triangle, of the model's
// style, or in none where the model shows nothing.
void CheckCoverage(const std::vector<TestPath>& paths, const std::vector<ReadTriangle>& tris, bool evenOdd, std::mt19937& rng,
                   float lo, float hi, const char* what) {
  std::uniform_real_distribution<float> coord(lo, hi);
  int checked = 0;
  for (int attempt = 0; attempt < 600 && checked < 250; ++attempt) {
    const Pt p{coord(rng), coord(rng)};
    bool nearEdge = false;
    for (const TestPath& path : paths) {
      for (size_t i = 0; i + 1 < path.points.size() && !nearEdge; ++i) {
        nearEdge = SegmentDistance(p, path.points[i], path.points[i + 1]) < 1e-2 * (hi - lo) / 100;
      }
    }
    if (nearEdge) continue;
    ++checked;
    const unsigned expected = ModelStyle(paths, p, evenOdd);
    int hits = 0;
    unsigned style = 0;
    for (const ReadTriangle& t : tris) {
      if (Area(t) > 1e-9 && Inside(t, p)) ++hits, style = t.style;
    }
    ASSERT_EQ(hits, expected ? 1 : 0) << "style " << style << " expected " << expected << " " << what << " at (" << p.x << ", " << p.y << ")";
    ASSERT_EQ(style, expected) << what << " at (" << p.x << ", " << p.y << ")";
  }
}

// Self-crossing polygons of 1-5 styles, either side filled. Grid points (10 or 4 steps a side)
// bring shared vertices, horizontal and collinear edges and several chains through one point.
std::vector<TestPath> RandomSet(std::mt19937& rng, int grid) {
  std::uniform_int_distribution<int> polygons(1, 5), corners(3, 10), styles(1, 5), coin(0, 1), cell(0, grid);
  std::uniform_real_distribution<float> coord(0, 100);
  std::vector<TestPath> set;
  const int n = polygons(rng);
  for (int i = 0; i < n; ++i) {
    TestPath path;
    const int k = corners(rng);
    for (int c = 0; c < k; ++c) path.points.push_back(grid ? Pt{float(cell(rng) * 100 / grid), float(cell(rng) * 100 / grid)} : Pt{coord(rng), coord(rng)});
    path.points.push_back(path.points.front());
    const uint32_t style = uint32_t(styles(rng));
    path.left = coin(rng) ? style : 0;
    path.right = path.left ? 0 : style;
    set.push_back(path);
  }
  return set;
}

void WriteSet(std::ostream& out, const std::string& name, unsigned rule, const std::vector<TestPath>& paths,
              const std::vector<ReadTriangle>& tris) {
  out.precision(9);
  out << "set " << name << " " << rule << "\n";
  for (const TestPath& path : paths) {
    out << "path " << path.left << " " << path.right;
    for (Pt p : path.points) out << " " << p.x << " " << p.y;
    out << "\n";
  }
  for (const ReadTriangle& t : tris) {
    out << "tri " << t.style;
    for (Pt p : t.p) out << " " << p.x << " " << p.y;
    out << "\n";
  }
}

// 200 random sets under both rules, each against the winding model; the same sets go to a
// Python script that checks areas per style against Clipper's unions and differences.
TEST_F(TessellatorTest, RandomSetsMatchTheWindingModelAndClipper) {
  Calyxa::Testing::TestFolder folder("tess");
  const std::string setsPath = folder.PathOf("sets.txt");
  std::ofstream out(setsPath);
  std::mt19937 rng(20261214);
  for (int set = 0; set < 200; ++set) {
    const std::vector<TestPath> paths = RandomSet(rng, set % 3 == 0 ? 0 : (set % 3 == 1 ? 10 : 4));
    for (unsigned rule : {0u, 1u}) {
      ASSERT_TRUE(Run(paths, rule)) << "set " << set;
      const std::vector<ReadTriangle> tris = ReadBack();
      const std::string what = "set " + std::to_string(set) + (rule ? " even-odd" : " non-zero");
      CheckCoverage(paths, tris, rule == 1, rng, -5, 105, what.c_str());
      if (HasFatalFailure()) return;
      WriteSet(out, std::to_string(set), rule, paths, tris);
    }
  }
  out.close();
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/mesh/testdata/clipper_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, setsPath});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with pyclipper and shapely is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
}  // namespace Calyxa::Render
