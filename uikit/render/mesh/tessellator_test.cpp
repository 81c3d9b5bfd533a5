#include "uikit/render/mesh/tessellator.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/quick_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <numeric>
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
  // Coverage level of each corner (vertex flags bits 0-1).
  unsigned coverage[3];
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
  // `oneStyle`: every corner of a triangle carries the same style (no fringes).
  std::vector<ReadTriangle> ReadBack(bool oneStyle = true) {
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
          tri.coverage[k] = vertices[i].Flags & TessVertex::Flag_CoverageMask;
          if (oneStyle) {
            EXPECT_EQ(vertices[i].Styles[0], tri.style) << "one style per triangle";
          }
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

TessVertex Vertex(Tessellator* tess, unsigned i) { return tess->GetOutputVertex(i); }

TEST_F(TessellatorTest, PathInputRules) {
  tess->Clear();
  // A two-vertex path stays: it encloses nothing but takes part in the sweep.
  tess->AddVertex(0, 0);
  tess->AddVertex(5, 5);
  tess->FinalizePath(1, 0, false, false);
  EXPECT_EQ(tess->GetPathCount(), 1u);
  // A one-vertex path is dropped with its vertex.
  tess->AddVertex(7, 7);
  tess->FinalizePath(1, 0, false, false);
  EXPECT_EQ(tess->GetPathCount(), 1u);
  EXPECT_EQ(tess->GetInputVertexCount(), 2u);
  // Equal styles drop the path.
  for (Pt p : {Pt{0, 0}, Pt{1, 0}, Pt{1, 1}}) tess->AddVertex(p.x, p.y);
  tess->FinalizePath(3, 3, false, false);
  EXPECT_EQ(tess->GetPathCount(), 1u);
  EXPECT_EQ(tess->GetInputVertexCount(), 2u);
  // ClosePath: nothing on two vertices or on a path that ends where it starts; else a copy of
  // the first vertex.
  tess->AddVertex(0, 0);
  tess->AddVertex(1, 0);
  tess->ClosePath();
  EXPECT_EQ(tess->GetInputVertexCount(), 4u);
  tess->AddVertex(1, 1);
  tess->ClosePath();
  EXPECT_EQ(tess->GetInputVertexCount(), 6u);
  EXPECT_EQ(tess->GetLastX(), 0.0f);
  tess->ClosePath();
  EXPECT_EQ(tess->GetInputVertexCount(), 6u);
  tess->FinalizePath(0, 2, false, true);
  EXPECT_TRUE(tess->HasComplexStyles());
  // Vertices that are not finite never enter; a style past 16 bits drops its path.
  tess->AddVertex(std::nanf(""), 0);
  tess->AddVertex(0, INFINITY);
  EXPECT_EQ(tess->GetInputVertexCount(), 6u);
  tess->AddVertex(0, 0);
  tess->AddVertex(9, 9);
  tess->FinalizePath(0x10000, 0, false, false);
  EXPECT_EQ(tess->GetPathCount(), 2u);
  EXPECT_EQ(tess->GetInputVertexCount(), 6u);

  // Strokes mode: one filled side becomes style 1, never complex; two filled sides drop.
  tess->Clear();
  EXPECT_EQ(tess->GetPathCount(), 0u);
  EXPECT_FALSE(tess->HasComplexStyles());
  tess->SetFillRule(2);
  EXPECT_TRUE(tess->IsStrokesMode());
  EXPECT_EQ(tess->GetFillRule(), 0u);
  tess->AddVertex(0, 0);
  tess->AddVertex(0, 9);
  tess->FinalizePath(5, 0, true, false);
  tess->AddVertex(0, 0);
  tess->AddVertex(0, 9);
  tess->FinalizePath(5, 4, false, false);
  ASSERT_EQ(tess->GetPathCount(), 1u);
  uint32_t first, last, left, right;
  tess->GetPath(0, &first, &last, &left, &right);
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(right, 0u);
  EXPECT_FALSE(tess->HasComplexStyles());
}

TEST_F(TessellatorTest, OneTriangleGivesOneRealAndTwoFlatTriangles) {
  // Top, middle-left, bottom: the piece holds the top and the bottom vertex on both sides.
  ASSERT_TRUE(Run({{{{0, 0}, {-10, 10}, {0, 20}, {0, 0}}, 0, 1}}, 0));
  ASSERT_EQ(tess->GetMeshCount(), 1u);
  ASSERT_EQ(tess->GetMeshTriCount(0), 3u);
  EXPECT_EQ(tess->GetMeshVertexCount(0), 3u);
  const std::vector<ReadTriangle> tris = ReadBack();
  std::vector<double> areas;
  for (const ReadTriangle& t : tris) areas.push_back(Area(t));
  std::sort(areas.begin(), areas.end());
  EXPECT_EQ(areas, (std::vector<double>{0, 0, 100}));
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    EXPECT_EQ(v.Mesh, 0);
    EXPECT_EQ(v.Flags, 2);
    EXPECT_EQ(v.Styles[0], 1);
    EXPECT_EQ(v.Styles[1], 1);
  }
  EXPECT_EQ(tess->GetBounds(), (RectF{-10, 0, 0, 20}));
}

// Areas by style, worked out by hand.
TEST_F(TessellatorTest, FillRulesAndOverlaps) {
  auto square = [](float x, float y, float size, uint32_t style, bool reversed = false) {
    TestPath p{{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}, 0, style};
    if (reversed) std::reverse(p.points.begin(), p.points.end());
    return p;
  };
  struct Case {
    const char* name;
    std::vector<TestPath> paths;
    unsigned rule;
    std::map<unsigned, double> areas;
  } cases[] = {
      // The largest style shows where fills overlap: 5 whole, 2 and 3 what 5 leaves.
      {"stacked 2, 5, 3", {square(0, 0, 30, 2), square(10, 10, 30, 5), square(20, 20, 30, 3)}, 0, {{2, 500}, {3, 500}, {5, 900}}},
      {"same-wound inner square, non-zero", {square(0, 0, 30, 1), square(10, 10, 10, 1)}, 0, {{1, 900}}},
      {"same-wound inner square, even-odd", {square(0, 0, 30, 1), square(10, 10, 10, 1)}, 1, {{1, 800}}},
      {"counter-wound hole, non-zero", {square(0, 0, 30, 1), square(10, 10, 10, 1, true)}, 0, {{1, 800}}},
      // Crossing at (5, 5), between the scan lines 0 and 10: two triangles of 25.
      {"bow tie, non-zero", {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, 0, 1}}, 0, {{1, 50}}},
      {"bow tie, even-odd", {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, 0, 1}}, 1, {{1, 50}}},
      // A path winding twice: non-zero fills it once, even-odd not at all.
      {"twice round, non-zero", {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, 1}}, 0, {{1, 100}}},
      {"twice round, even-odd", {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, 1}}, 1, {}},
      // Three chains from y 0, 10, 5, 15, horizontal edges none: the rectangle (0,0)-(30,20)
      // minus the 50 + 75 + 100 between the zigzag and y = 0.
      {"zigzag", {{{{0, 0}, {10, 10}, {20, 5}, {30, 15}, {30, 20}, {0, 20}, {0, 0}}, 0, 1}}, 0, {{1, 375}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(c.paths, c.rule));
    std::map<unsigned, double> areas = AreaByStyle(ReadBack());
    for (auto it = areas.begin(); it != areas.end();) it = it->second < 1e-9 ? areas.erase(it) : std::next(it);
    ASSERT_EQ(areas.size(), c.areas.size());
    for (auto [style, area] : c.areas) EXPECT_NEAR(areas[style], area, 1e-3) << "style " << style;
  }
  // The bow tie's crossing is an output vertex strictly between its lines.
  ASSERT_TRUE(Run(cases[4].paths, 0));
  bool crossing = false;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) crossing = crossing || (Vertex(tess, i).x == 5 && Vertex(tess, i).y == 5);
  EXPECT_TRUE(crossing);
}

TEST_F(TessellatorTest, ComplexStyleMeshesAndVertexCopies) {
  // Square A (0..10) of complex style 5 beside square B (10..20) of simple style 2, the shared
  // edge one path with 5 on one side and 2 on the other.
  tess->Clear();
  for (Pt p : {Pt{10, 10}, Pt{0, 10}, Pt{0, 0}, Pt{10, 0}}) tess->AddVertex(p.x, p.y);
  tess->FinalizePath(0, 5, false, true);
  for (Pt p : {Pt{10, 0}, Pt{10, 10}}) tess->AddVertex(p.x, p.y);
  tess->FinalizePath(2, 5, false, true);
  for (Pt p : {Pt{10, 0}, Pt{20, 0}, Pt{20, 10}, Pt{10, 10}}) tess->AddVertex(p.x, p.y);
  tess->FinalizePath(0, 2, false, false);
  ASSERT_TRUE(tess->Tessellate());
  ASSERT_EQ(tess->GetMeshCount(), 2u);
  EXPECT_EQ(tess->GetMeshTriCount(0), 0u);
  TessMesh mesh;
  tess->GetMesh(1, &mesh);
  EXPECT_EQ(mesh.MeshIdx, 1u);
  EXPECT_EQ(mesh.Style1, 5u);
  EXPECT_EQ(mesh.Style2, 0u);
  EXPECT_EQ(mesh.Flags1, TessMesh::kComplex | TessMesh::kHasStyle1Piece);
  EXPECT_EQ(mesh.Flags2, 0u);
  const std::map<unsigned, double> areas = AreaByStyle(ReadBack());
  EXPECT_NEAR(areas.at(5), 100, 1e-4);
  EXPECT_NEAR(areas.at(2), 100, 1e-4);
  // The shared edge's two vertices are in the mesh once per style: style 5 with full weight
  // of the mesh's first style, style 2 without.
  int copies = 0;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    if (v.Mesh != 1) continue;
    EXPECT_EQ(v.Flags, v.Styles[0] == 5 ? 10 : 2);
    copies += v.x == 10;
  }
  EXPECT_EQ(copies, 4);
  // Without complex styles both squares go to mesh 0, the shared vertices copied per style.
  ASSERT_TRUE(Run({{{{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 0, 5}, {{{10, 0}, {10, 10}}, 2, 5}, {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 0, 2}}, 0));
  ASSERT_EQ(tess->GetMeshCount(), 1u);
  EXPECT_EQ(tess->GetMeshVertexCount(0), 8u);
}

TEST_F(TessellatorTest, BatchesOfVerticesAndLargeMeshes) {
  // A star of 400 points: read back in batches of 128, Idx running on, area by the shoelace.
  TestPath star{{}, 0, 3};
  double shoelace = 0;
  for (int i = 0; i <= 400; ++i) {
    const double angle = -2 * M_PI * (i % 400) / 400, radius = i % 2 ? 40 : 100;
    star.points.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle))});
  }
  for (size_t i = 0; i + 1 < star.points.size(); ++i) {
    shoelace += double(star.points[i].x) * star.points[i + 1].y - double(star.points[i + 1].x) * star.points[i].y;
  }
  ASSERT_TRUE(Run({star}, 0));
  EXPECT_GT(tess->GetMeshVertexCount(0), 128u * 2);
  EXPECT_NEAR(AreaByStyle(ReadBack())[3], std::fabs(shoelace) / 2, 1e-3 * std::fabs(shoelace));

  // 23000 separate triangles need 69000 vertices: more than 16-bit indices reach, so the mesh
  // is split into meshes of the same style; ReadBack checks every index against its mesh.
  std::vector<TestPath> many;
  for (int i = 0; i < 23000; ++i) {
    const float x = float(i % 150) * 3, y = float(i / 150) * 3;
    many.push_back({{{x, y}, {x + 2, y + 1}, {x, y + 2}, {x, y}}, 0, 1});
  }
  ASSERT_TRUE(Run(many, 0));
  EXPECT_EQ(tess->GetStatus(), Tessellator::Status_Ok);
  EXPECT_GE(tess->GetMeshCount(), 2u);
  double total = 0;
  for (const ReadTriangle& t : ReadBack()) total += Area(t);
  EXPECT_NEAR(total, 23000.0 * 2, 1e-2);
}

// A half disc whose wavy arc has 3000 vertices, each bending less than a fringe's width, against
// a straight side of two: the arc is one run, and with the fringe on no vertex at its ends is an
// ear to take first, so every ear is the run's most convex vertex, which changes as its
// neighbours go. The fill covers the outline's area, every point inside it once, with and
// without the fringe.
TEST_F(TessellatorTest, LongRunsFillTheirOutlineOnce) {
  std::mt19937 rng(5);
  TestPath ring{{}, 0, 1};
  for (int i = 0; i <= 3000; ++i) {
    const double angle = M_PI / 2 + M_PI * i / 3000, r = 100 + 3 * std::sin(40 * angle);
    ring.points.push_back({float(r * std::cos(angle)), float(r * std::sin(angle))});
  }
  ring.points.push_back(ring.points.front());
  double shoelace = 0;
  for (size_t i = 0; i + 1 < ring.points.size(); ++i) {
    shoelace += double(ring.points[i].x) * ring.points[i + 1].y - double(ring.points[i + 1].x) * ring.points[i].y;
  }
  for (float aa : {0.0f, 0.5f}) {
    tess->SetEdgeAAWidth(aa);
    ASSERT_TRUE(Run({ring}, 0));
    const std::vector<ReadTriangle> tris = ReadBack(aa == 0);
    if (aa == 0) {
      EXPECT_NEAR(AreaByStyle(tris).at(1), std::fabs(shoelace) / 2, 1e-4 * std::fabs(shoelace));
    }
    std::uniform_real_distribution<float> coord(-100, 100);
    for (int k = 0; k < 300; ++k) {
      const Pt p{coord(rng), coord(rng)};
      bool near = false;
      for (size_t i = 0; i + 1 < ring.points.size() && !near; ++i) near = SegmentDistance(p, ring.points[i], ring.points[i + 1]) < 1.0;
      if (near) continue;
      int hits = 0;
      for (const ReadTriangle& t : tris) hits += Area(t) > 1e-9 && Inside(t, p) && t.coverage[0] && t.coverage[1] && t.coverage[2];
      EXPECT_EQ(hits, ModelStyle({ring}, p, false) ? 1 : 0) << "edge AA " << aa << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST_F(TessellatorTest, StretchTo) {
  Matrix2x4 inverse;
  tess->Clear();
  ASSERT_TRUE(tess->Tessellate());
  tess->StretchTo(&inverse, -32764, -32764, 32764, 32764);
  Matrix2x4 identity;
  identity.SetIdentity();
  EXPECT_EQ(inverse, identity);

  ASSERT_TRUE(Run({{{{10, 20}, {30, 20}, {30, 60}, {10, 60}, {10, 20}}, 0, 1}}, 0));
  tess->StretchTo(&inverse, -100, -100, 100, 100);
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    EXPECT_TRUE(std::fabs(v.x) == 100 && std::fabs(v.y) == 100) << v.x << ", " << v.y;
  }
  // The inverse takes the stretched corner (x1, y1) back to the smallest x and y.
  EXPECT_FLOAT_EQ(inverse.M[0][0] * -100 + inverse.M[0][1] * -100 + inverse.M[0][3], 10);
  EXPECT_FLOAT_EQ(inverse.M[1][0] * -100 + inverse.M[1][1] * -100 + inverse.M[1][3], 20);
  EXPECT_FLOAT_EQ(inverse.M[0][0] * 100 + inverse.M[0][3], 30);
  EXPECT_FLOAT_EQ(inverse.M[1][1] * 100 + inverse.M[1][3], 60);
}

TEST_F(TessellatorTest, ArenasAreReusedFromShapeToShape) {
  std::mt19937 rng(7);
  const std::vector<TestPath> paths = RandomSet(rng, 0);
  ASSERT_TRUE(Run(paths, 0));
  const size_t held = work->GetHeldBytes() + result->GetHeldBytes();
  const size_t used = GlobalHeap->GetUsedSpace();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run(paths, 0));
  EXPECT_EQ(work->GetHeldBytes() + result->GetHeldBytes(), held);
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), used) << "no heap traffic once the arenas have grown";
}

TEST_F(TessellatorTest, StrokeFringe) {
  tess->SetEdgeAAWidth(0.5f);
  // A rectangle: each corner turns by a quarter (turn value -0.5) and gets one mitred fringe
  // vertex 2w√2 out; each side a band quad.
  ASSERT_TRUE(Run({{{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}, 0, 1}}, 2));
  std::vector<Pt> fringe;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    if (v.Mesh == 0 && (v.Flags & TessVertex::Flag_CoverageMask) == 0) {
      fringe.push_back({v.x, v.y});
      EXPECT_EQ(v.Styles[0], 0);
      EXPECT_EQ(v.Styles[1], 1);
    }
  }
  auto sorted = [](std::vector<Pt> v) {
    std::sort(v.begin(), v.end(), [](Pt a, Pt b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::vector<std::pair<float, float>> out;
    for (Pt p : v) out.emplace_back(p.x, p.y);
    return out;
  };
  EXPECT_EQ(sorted(fringe), sorted({{-1, -1}, {-1, 11}, {21, -1}, {21, 11}}));
  const std::vector<ReadTriangle> tris = ReadBack(false);
  double band = 0, inside = 0;
  int bandTriangles = 0;
  for (const ReadTriangle& t : tris) {
    const bool full = t.coverage[0] && t.coverage[1] && t.coverage[2];
    (full ? inside : band) += Area(t);
    bandTriangles += !full;
  }
  EXPECT_EQ(bandTriangles, 8);
  EXPECT_NEAR(inside, 200, 1e-4);
  // The mitred band: (20 + 2)(10 + 2) - 20 * 10.
  EXPECT_NEAR(band, 64, 1e-4);

  // An L: its two pieces share the edge (0,10)-(10,10), which gets no band. Seven outline edges
  // (the pieces cut the long side at y = 10), five outer corners and one inner one: the band is
  // 80 * 1 (perimeter times 2w) plus (5 - 1) corner squares of 1.
  ASSERT_TRUE(Run({{{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}, {0, 0}}, 0, 1}}, 2));
  band = inside = 0;
  bandTriangles = 0;
  for (const ReadTriangle& t : ReadBack(false)) {
    const bool full = t.coverage[0] && t.coverage[1] && t.coverage[2];
    (full ? inside : band) += Area(t);
    bandTriangles += !full;
  }
  EXPECT_EQ(bandTriangles, 14);
  EXPECT_NEAR(inside, 300, 1e-4);
  EXPECT_NEAR(band, 84, 1e-4);

  // A hairpin sharper than the miter limit, turning the negative way: a bevel of two points
  // and a corner triangle.
  ASSERT_TRUE(Run({{{{0, 0}, {100, 1}, {0, 2}, {0, 0}}, 0, 1}}, 2));
  int fringeVertices = 0;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    fringeVertices += v.Mesh == 0 && (v.Flags & TessVertex::Flag_CoverageMask) == 0;
  }
  EXPECT_EQ(fringeVertices, 4) << "one at each blunt corner, two at the tip";
}

struct FringeAreas {
  double full = 0, band = 0;
  int bandTriangles = 0;
};
FringeAreas SplitByCoverage(const std::vector<ReadTriangle>& tris) {
  FringeAreas a;
  for (const ReadTriangle& t : tris) {
    const bool full = t.coverage[0] && t.coverage[1] && t.coverage[2];
    (full ? a.full : a.band) += Area(t);
    a.bandTriangles += !full;
  }
  return a;
}

TEST_F(TessellatorTest, FillFringeOfASquare) {
  tess->SetEdgeAAWidth(0.5f);
  ASSERT_TRUE(Run({{{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, 0, 1}}, 0));
  std::vector<std::pair<float, float>> inner, outer;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    if (v.Mesh == TessVertex::kNoMesh) continue;
    ((v.Flags & TessVertex::Flag_CoverageMask) ? inner : outer).emplace_back(v.x, v.y);
  }
  std::sort(inner.begin(), inner.end());
  std::sort(outer.begin(), outer.end());
  using P = std::vector<std::pair<float, float>>;
  EXPECT_EQ(inner, (P{{0.5f, 0.5f}, {0.5f, 19.5f}, {19.5f, 0.5f}, {19.5f, 19.5f}}));
  EXPECT_EQ(outer, (P{{-0.5f, -0.5f}, {-0.5f, 20.5f}, {20.5f, -0.5f}, {20.5f, 20.5f}}));
  const FringeAreas a = SplitByCoverage(ReadBack(false));
  EXPECT_NEAR(a.full, 19 * 19, 1e-3);
  EXPECT_NEAR(a.band, 21 * 21 - 19 * 19, 1e-3);
  EXPECT_EQ(a.bandTriangles, 8) << "two per side, no corner fan";
}

TEST_F(TessellatorTest, FillFringeBridgesTwoStylesAndFollowsTheOffsets) {
  tess->SetEdgeAAWidth(0.5f);
  // Two squares sharing an edge, styles 1 and 2: their inner copies stay a width apart on each
  // side of the shared edge, and a bridge of two triangles joins them.
  ASSERT_TRUE(Run({{{{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 0, 1}, {{{10, 0}, {10, 10}}, 2, 1}, {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 0, 2}}, 0));
  const std::vector<ReadTriangle> tris = ReadBack(false);
  FringeAreas a = SplitByCoverage(tris);
  EXPECT_NEAR(a.full, 9 * 9 * 2 + 9, 1e-3) << "two inner squares and the bridge";
  EXPECT_NEAR(a.full + a.band, 21 * 11, 1e-3) << "out to the outer offset, no gap, no overlap";
  int bridge = 0;
  for (unsigned m = 0; m < tess->GetMeshCount(); ++m) {
    TessMesh mesh;
    tess->GetMesh(m, &mesh);
    std::vector<TessVertex> vertices(tess->GetMeshVertexCount(m));
    TessVertex batch[128];
    size_t got = 0;
    while (unsigned n = tess->GetVertices(&mesh, batch, 128)) std::copy(batch, batch + n, vertices.begin() + long(got)), got += n;
    std::vector<uint16_t> idx(size_t(tess->GetMeshTriCount(m)) * 3);
    if (!idx.empty()) tess->GetTrianglesI16(m, idx.data(), 0, tess->GetMeshTriCount(m));
    for (size_t t = 0; t < idx.size(); t += 3) {
      const TessVertex& p = vertices[idx[t]];
      const TessVertex& q = vertices[idx[t + 1]];
      const TessVertex& r = vertices[idx[t + 2]];
      const bool full = (p.Flags & 3) && (q.Flags & 3) && (r.Flags & 3);
      const bool mixed = p.Styles[0] != q.Styles[0] || q.Styles[0] != r.Styles[0];
      bridge += full && mixed;
    }
  }
  EXPECT_EQ(bridge, 2);

  // Regular polygons much larger than w, either winding, and a rectangle: the full-coverage
  // triangles fill the polygon moved in by w (mitred), all triangles the polygon moved out by w.
  // A regular n-gon of apothem a has the area n a² tan(π/n); moved by w its apothem is a ± w.
  // (Corners that turn less than about 41° count as straight and take one edge's offset, so
  // the polygons stop at eight sides.)
  for (int n : {4, 5, 6, 8}) {
    for (bool reversed : {false, true}) {
      const double R = 50, apothem = R * std::cos(M_PI / n), w = 0.5;
      TestPath polygon{{}, 0, 1};
      for (int i = 0; i <= n; ++i) {
        const double angle = 2 * M_PI * (i % n) / n + 0.3;
        polygon.points.push_back({float(R * std::cos(angle)), float(R * std::sin(angle))});
      }
      if (reversed) std::swap(polygon.left, polygon.right);
      ASSERT_TRUE(Run({polygon}, 0));
      a = SplitByCoverage(ReadBack(false));
      const double in = n * (apothem - w) * (apothem - w) * std::tan(M_PI / n);
      const double out = n * (apothem + w) * (apothem + w) * std::tan(M_PI / n);
      EXPECT_NEAR(a.full, in, 1e-3 * in) << n << "-gon";
      EXPECT_NEAR(a.full + a.band, out, 1e-3 * out) << n << "-gon";
    }
  }
  ASSERT_TRUE(Run({{{{0, 0}, {80, 0}, {80, 30}, {0, 30}, {0, 0}}, 0, 1}}, 1));
  a = SplitByCoverage(ReadBack(false));
  EXPECT_NEAR(a.full, 79 * 29, 1e-3);
  EXPECT_NEAR(a.full + a.band, 81 * 31, 1e-3);

  // A spike past the miter limit: its tip gets a bevel of two outer points, pushed 2w along
  // the edges beyond the tip.
  ASSERT_TRUE(Run({{{{0, 0}, {100, 1}, {0, 2}, {0, 0}}, 0, 1}}, 0));
  int tip = 0;
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex v = Vertex(tess, i);
    tip += v.Mesh != TessVertex::kNoMesh && (v.Flags & TessVertex::Flag_CoverageMask) == 0 && v.x > 100.5f;
  }
  EXPECT_EQ(tip, 2);
}

// Random sets with edge AA on: every index within its mesh, and every point well inside a
// region (several widths from any edge) in exactly one triangle, of full coverage and the
// model's style; points well outside in none.
TEST_F(TessellatorTest, RandomSetsWithFringes) {
  tess->SetEdgeAAWidth(0.05f);
  std::mt19937 rng(99);
  for (int set = 0; set < 100; ++set) {
    const std::vector<TestPath> paths = RandomSet(rng, set % 3 == 0 ? 0 : (set % 3 == 1 ? 10 : 4));
    for (unsigned rule : {0u, 1u}) {
      ASSERT_TRUE(Run(paths, rule)) << "set " << set;
      const std::vector<ReadTriangle> tris = ReadBack(false);
      std::uniform_real_distribution<float> coord(-5, 105);
      for (int k = 0; k < 100; ++k) {
        const Pt p{coord(rng), coord(rng)};
        bool near = false;
        for (const TestPath& path : paths) {
          for (size_t i = 0; i + 1 < path.points.size() && !near; ++i) near = SegmentDistance(p, path.points[i], path.points[i + 1]) < 1.0;
        }
        if (near) continue;
        const unsigned expected = ModelStyle(paths, p, rule == 1);
        int hits = 0;
        bool full = true;
        unsigned style = 0;
        for (const ReadTriangle& t : tris) {
          if (Area(t) > 1e-9 && Inside(t, p)) ++hits, style = t.style, full = full && t.coverage[0] && t.coverage[1] && t.coverage[2];
        }
        ASSERT_EQ(hits, expected ? 1 : 0) << "set " << set << " rule " << rule << " at (" << p.x << ", " << p.y << ")";
        if (expected) {
          EXPECT_TRUE(full) << "set " << set << " at (" << p.x << ", " << p.y << ")";
          EXPECT_EQ(style, expected) << "set " << set << " at (" << p.x << ", " << p.y << ")";
        }
      }
    }
  }
}

TEST_F(TessellatorTest, ManyCrossingsInOneBandMatchTheWindingModel) {
  // Thin bars from the left side to the right, the i-th ending where the (n-1-i)-th began: every
  // edge passes near the middle, so thousands of crossings fall between the same two event lines,
  // and the bars' lower edges all meet in one point, crossings of one y that are taken in the
  // order they were found.
  std::mt19937 rng(59);
  constexpr int n = 40;
  std::vector<TestPath> bars;
  for (int i = 0; i < n; ++i) {
    const float y0 = 2.5f * float(i), y1 = 2.5f * float(n - 1 - i);
    bars.push_back({{{0, y0}, {100, y1}, {100, y1 + 1}, {0, y0 + 1}, {0, y0}}, 0, uint32_t(1 + i % 3)});
  }
  for (unsigned rule : {0u, 1u}) {
    ASSERT_TRUE(Run(bars, rule));
    CheckCoverage(bars, ReadBack(), rule == 1, rng, 0, 100, rule ? "even-odd" : "non-zero");
    if (HasFatalFailure()) return;
  }
}

// Everything a tessellation gives back, in order: status, output vertices, meshes, triangles.
std::vector<double> Output(Tessellator* tess) {
  std::vector<double> out = {double(tess->GetStatus()), double(tess->GetVertexCount()), double(tess->GetMeshCount())};
  for (unsigned i = 0; i < tess->GetVertexCount(); ++i) {
    const TessVertex& v = tess->GetOutputVertex(i);
    out.insert(out.end(), {v.x, v.y, double(v.Idx), double(v.Styles[0]), double(v.Styles[1]), double(v.Flags), double(v.Mesh)});
  }
  for (unsigned m = 0; m < tess->GetMeshCount(); ++m) {
    out.push_back(tess->GetMeshTriCount(m));
    for (unsigned t = 0; t < tess->GetMeshTriCount(m); ++t) {
      uint32_t tri[3];
      tess->GetTriangle(m, t, tri);
      out.insert(out.end(), {double(tri[0]), double(tri[1]), double(tri[2])});
    }
  }
  return out;
}

// Outlines that cross themselves many times: a zigzag of n teeth folded back over itself, and
// a random scribble. Strokes mode fills them as stroke outlines do.
std::vector<TestPath> SelfCrossingOutlines(std::mt19937& rng, int n) {
  std::vector<TestPath> paths;
  TestPath zigzag{{}, 0, 1};
  for (int i = 0; i <= n; ++i) zigzag.points.push_back({float(i) * 10.0f / float(n), float(i % 2) * 10.0f});
  for (int i = n; i >= 0; --i) zigzag.points.push_back({float(i) * 10.0f / float(n) + 0.31f, float((i + 1) % 2) * 10.0f + 0.2f});
  zigzag.points.push_back(zigzag.points.front());
  paths.push_back(zigzag);
  std::uniform_real_distribution<float> coord(0, 10);
  TestPath scribble{{}, 0, 2};
  for (int i = 0; i < n; ++i) scribble.points.push_back({coord(rng), coord(rng)});
  scribble.points.push_back(scribble.points.front());
  paths.push_back(scribble);
  return paths;
}

// Crossing lines are worked out from what their crossings move; walking every chain at each of
// them, as the sweep did before, must give the same vertices, meshes and triangles in the same
// order, under every fill rule, with and without the fringes, for shapes of few styles and of
// more styles than the span update follows (those are walked in full either way).
TEST_F(TessellatorTest, CrossingLinesGiveWhatWalkingEveryChainGives) {
  std::mt19937 rng(138);
  std::vector<std::vector<TestPath>> shapes;
  for (int set = 0; set < 40; ++set) shapes.push_back(RandomSet(rng, set % 3 == 0 ? 0 : (set % 3 == 1 ? 10 : 4)));
  for (int n : {8, 30, 80}) shapes.push_back(SelfCrossingOutlines(rng, n));
  {
    std::vector<TestPath> bars;
    for (int i = 0; i < 30; ++i) {
      const float y0 = 2.5f * float(i), y1 = 2.5f * float(29 - i);
      bars.push_back({{{0, y0}, {100, y1}, {100, y1 + 1}, {0, y0 + 1}, {0, y0}}, 0, uint32_t(1 + i % 3)});
    }
    shapes.push_back(bars);
    // Twenty styles: more than the span update follows.
    for (TestPath& bar : bars) bar.right = uint32_t(1 + (&bar - bars.data()) % 20);
    shapes.push_back(bars);
  }
  for (size_t k = 0; k < shapes.size(); ++k) {
    for (float aa : {0.0f, 0.05f}) {
      for (unsigned rule : {0u, 1u, 2u}) {
        SCOPED_TRACE("shape " + std::to_string(k) + " aa " + std::to_string(aa) + " rule " + std::to_string(rule));
        tess->SetEdgeAAWidth(aa);
        tess->SetWalkEveryCrossingLine(true);
        Run(shapes[k], rule);
        const std::vector<double> walked = Output(tess);
        tess->SetWalkEveryCrossingLine(false);
        Run(shapes[k], rule);
        ASSERT_EQ(Output(tess), walked);
      }
    }
  }
}

TEST_F(TessellatorTest, HostileInput) {
  // Coordinates near the float range overflow the slopes; everything read back stays in range.
  for (float aa : {0.0f, 0.5f}) {
    tess->SetEdgeAAWidth(aa);
    ASSERT_TRUE(Run({{{{-3e38f, -3e38f}, {3e38f, 1}, {-1, 3e38f}, {2e38f, -2e38f}, {-3e38f, -3e38f}}, 0, 1},
                     {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0, 2},
                     {{{0, 0}, {1e-30f, 0}, {0, 1e-30f}, {0, 0}}, 3, 0}},
                    0));
    ReadBack(false);
  }
  // More styles than a style matrix may square, with a complex one: the tessellation fails
  // cleanly with an empty result.
  tess->Clear();
  for (uint32_t s = 1; s <= Tessellator::kMaxMatrixStyles + 10; ++s) {
    tess->AddVertex(float(s), 0);
    tess->AddVertex(float(s), 10);
    tess->FinalizePath(s, 0, s == 1, false);
  }
  EXPECT_FALSE(tess->Tessellate());
  EXPECT_EQ(tess->GetStatus(), Tessellator::Status_TooLarge);
  EXPECT_EQ(tess->GetMeshCount(), 0u);
  EXPECT_EQ(tess->GetVertexCount(), 0u);
  // And the next shape works again.
  ASSERT_TRUE(Run({{{{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 0, 1}}, 0));
  EXPECT_GT(tess->GetMeshTriCount(0), 0u);
}

class TessContainersTest : public Calyxa::Testing::KitTest {};

TEST_F(TessContainersTest, PagedArrayPagesAndTable) {
  LinearArena arena(GlobalHeap, 8192);
  ArrayPaged<uint32_t, 16, 16> a(&arena);
  for (uint32_t i = 0; i < 16; ++i) ASSERT_TRUE(a.PushBack(i));
  EXPECT_EQ(a.GetPageCount(), 1u);
  ASSERT_TRUE(a.PushBack(16));
  EXPECT_EQ(a.GetPageCount(), 2u) << "element 16 opens page 2";
  const uint32_t* early = &a[3];
  for (uint32_t i = 17; i < 256; ++i) ASSERT_TRUE(a.PushBack(i));
  EXPECT_EQ(a.GetTableCapacity(), 16u);
  ASSERT_TRUE(a.PushBack(256));
  EXPECT_EQ(a.GetTableCapacity(), 32u) << "element 256 doubles the page table";
  EXPECT_EQ(&a[3], early) << "growth never moves an element";
  for (uint32_t i = 0; i <= 256; ++i) ASSERT_EQ(a[i], i);
  a.Clear();
  ASSERT_TRUE(a.PushBack(7));
  EXPECT_EQ(&a[0], &a[0]);
  EXPECT_EQ(a.GetPageCount(), 17u) << "emptying keeps the pages";
  ArrayPaged<uint32_t, 16, 16> none(nullptr);
  EXPECT_FALSE(none.PushBack(1)) << "no arena: the push fails and nothing is written";
  EXPECT_EQ(none.Size(), 0u);
  arena.FreeAll();
}

TEST_F(TessContainersTest, Sorts) {
  // 9 elements go by insertion alone, 10 through a partition; both sort, reversed or mixed.
  for (int n : {9, 10, 57}) {
    for (int seed = 0; seed < 20; ++seed) {
      std::vector<int> v(static_cast<size_t>(n));
      std::mt19937 rng{static_cast<unsigned>(seed)};
      for (int& x : v) x = int(rng() % 7);
      if (seed == 0) std::iota(v.rbegin(), v.rend(), 0);
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      QuickSort(v, 0, v.size(), std::less<int>());
      ASSERT_EQ(v, expected) << n << " elements, seed " << seed;
    }
  }
  // The insertion sort keeps equal keys in their order, as crossings on one y need.
  std::vector<std::pair<float, int>> crossings = {{3, 0}, {1, 1}, {3, 2}, {1, 3}, {2, 4}, {3, 5}};
  InsertionSort(crossings, 0, crossings.size(), [](const auto& p, const auto& q) { return p.first < q.first; });
  EXPECT_EQ(crossings, (std::vector<std::pair<float, int>>{{1, 1}, {1, 3}, {2, 4}, {3, 0}, {3, 2}, {3, 5}}));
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
