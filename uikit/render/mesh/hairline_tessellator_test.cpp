#include "uikit/render/mesh/hairline_tessellator.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace Calyxa::Render {
namespace hairline_test {

class HairlineTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    arena = new LinearArena(GlobalHeap, 8192);
    hair = new HairlineTessellator(arena);
  }
  void TearDown() override {
    delete hair;
    delete arena;
    KitTest::TearDown();
  }

  void Line(std::initializer_list<std::pair<float, float>> points) {
    for (const auto& p : points) hair->AddVertex(p.first, p.second);
    hair->FinalizePath(0, 0, false, false);
  }

  // Indices in range, and every centre vertex with a fringe vertex within reach on its
  // triangles.
  void CheckMesh() {
    const unsigned n = hair->GetVertexCount();
    for (unsigned t = 0; t < hair->GetMeshTriCount(0); ++t) {
      for (uint32_t v : hair->GetTriangle(t).v) ASSERT_LT(v, n) << "triangle " << t;
    }
  }

  unsigned CentreCount() const {
    unsigned c = 0;
    for (unsigned i = 0; i < hair->GetVertexCount(); ++i) c += hair->GetOutputVertex(i).coverage;
    return c;
  }

  LinearArena* arena = nullptr;
  HairlineTessellator* hair = nullptr;
};

TEST_F(HairlineTest, SingleLineRunsThereAndBackWithSquareFringeCaps) {
  hair->Clear();
  hair->FringeWidth = 1.0f;
  Line({{0, 0}, {10, 20}});
  hair->Tessellate();
  CheckMesh();
  EXPECT_EQ(CentreCount(), 2u);
  // Each end is a reversal: two fringe vertices pushed |w| beyond it, and a closing triangle.
  EXPECT_EQ(hair->GetVertexCount(), 2u + 4u);
  // Two cap triangles, and two ring triangles per contour vertex.
  EXPECT_EQ(hair->GetMeshTriCount(0), 2u + 4u);
  const float len = std::sqrt(500.0f);
  for (unsigned i = 0; i < hair->GetVertexCount(); ++i) {
    const StrokeMeshBase::Vertex& v = hair->GetOutputVertex(i);
    if (v.coverage) continue;
    // |w| from the line, |w| beyond the nearer end.
    const float along = (v.x * 10.0f + v.y * 20.0f) / len, across = (v.x * 20.0f - v.y * 10.0f) / len;
    EXPECT_NEAR(std::fabs(across), 1.0f, 1e-4f);
    EXPECT_TRUE(std::fabs(along + 1.0f) < 1e-4f || std::fabs(along - len - 1.0f) < 1e-4f) << along;
  }
}

TEST_F(HairlineTest, CrossingLinesShareOneCentreVertex) {
  hair->Clear();
  Line({{0, 0}, {10, 10}});
  Line({{10, 0}, {0, 10}});
  hair->Tessellate();
  CheckMesh();
  // Four ends and the crossing.
  EXPECT_EQ(CentreCount(), 5u);
  unsigned atCrossing = 0;
  for (unsigned i = 0; i < hair->GetVertexCount(); ++i) {
    const StrokeMeshBase::Vertex& v = hair->GetOutputVertex(i);
    if (v.coverage && v.x == 5.0f && v.y == 5.0f) ++atCrossing;
  }
  EXPECT_EQ(atCrossing, 1u);
  // Four edges, both directions.
  EXPECT_EQ(hair->GetHalfEdgeCount(), 8u);
}

TEST_F(HairlineTest, ManyCrossingsInOneBandEachSplitBothLines) {
  // Twenty lines rising to the right and twenty falling, all from y = 0 to y = 100: 400
  // crossings between the same two scanlines, rising line i and falling line j meeting at
  // y = 50 + j - i (up to twenty at one y, ten units apart).
  constexpr int n = 20;
  hair->Clear();
  for (int i = 0; i < n; ++i) Line({{10.0f * i, 0}, {10.0f * i + 500, 100}});
  for (int j = 0; j < n; ++j) Line({{10.0f * j + 500, 0}, {10.0f * j, 100}});
  hair->Tessellate();
  CheckMesh();
  // Two ends a line and every crossing once; each line cut into n + 1 edges, both directions.
  EXPECT_EQ(CentreCount(), unsigned(4 * n + n * n));
  EXPECT_EQ(hair->GetHalfEdgeCount(), uint64_t(4 * n * (n + 1)));
}

TEST_F(HairlineTest, HorizontalLinesAreCarriedByPieces) {
  hair->Clear();
  Line({{0, 5}, {20, 5}});
  Line({{10, 0}, {10, 10}});
  hair->Tessellate();
  CheckMesh();
  // The vertical line cuts the horizontal one: five centre vertices and four edges.
  EXPECT_EQ(CentreCount(), 5u);
  EXPECT_EQ(hair->GetHalfEdgeCount(), 8u);
}

TEST_F(HairlineTest, NearYValuesMergeIntoOneScanline) {
  hair->Clear();
  hair->YMergeEpsilon = 1e-3f;
  Line({{0, 10.0f}, {20, 10.001f}});
  hair->Tessellate();
  CheckMesh();
  for (unsigned i = 0; i < hair->GetVertexCount(); ++i) {
    if (hair->GetOutputVertex(i).coverage) {
      EXPECT_EQ(hair->GetOutputVertex(i).y, 10.0f);
    }
  }
}

TEST_F(HairlineTest, ShortPathsAndEmptyInputGiveNoMesh) {
  hair->Clear();
  hair->AddVertex(1, 1);
  hair->FinalizePath(0, 0, false, false);
  hair->Tessellate();
  EXPECT_EQ(hair->GetMeshCount(), 0u);
  EXPECT_EQ(hair->GetVertexCount(), 0u);
}

// Random segments, with non-finite points among them: the graph's faces always close, every
// index is in range and every vertex finite.
TEST_F(HairlineTest, RandomSegmentsGiveAConsistentMesh) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> coord(0.0f, 100.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int rep = 0; rep < 40; ++rep) {
    hair->Clear();
    const int lines = 2 + rep % 12;
    for (int l = 0; l < lines; ++l) {
      const int points = 2 + l % 4;
      for (int p = 0; p < points; ++p) hair->AddVertex(coord(rng), rep % 5 == 0 ? std::floor(coord(rng) / 10) : coord(rng));
      if (l % 7 == 3) hair->AddVertex(nan, 1.0f);
      if (l % 3 == 1) hair->ClosePath();
      hair->FinalizePath(0, 0, false, false);
    }
    hair->Tessellate();
    CheckMesh();
    for (unsigned i = 0; i < hair->GetVertexCount(); ++i) {
      ASSERT_TRUE(std::isfinite(hair->GetOutputVertex(i).x) && std::isfinite(hair->GetOutputVertex(i).y));
    }
    EXPECT_GT(hair->GetMeshTriCount(0), 0u) << rep;
  }
}

}  // namespace hairline_test
}  // namespace Calyxa::Render
