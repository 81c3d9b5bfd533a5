// Glyph outlines tessellated for vector text: the empty mesh for outlines without paths, the
// first sub-shape only, the area the triangles cover and their edge fringe.

#include "uikit/render/text/glyph_shape_mesh.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/text_mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {
namespace {

using Testing::RecordingOutput;

// Each test gets its own mesh workspace for the tessellator and a fresh, empty outline.
class GlyphShapeMeshTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    workspace = new MeshWorkspace(GlobalHeap);
    outline = new ShapeData;
  }
  void TearDown() override {
    outline->Release();
    delete workspace;
    KitTest::TearDown();
  }
  // A closed rectangle path of font units.
  void AddRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t kind, uint32_t fill0 = 1, uint32_t fill1 = 0) {
    PathWriteState st;
    // The start point is absolute and the edges are relative, so x2 - x1 is the width.
    outline->StartPath(&st, kind, fill0, fill1, 0, float(x1), float(y1));
    outline->WriteLine(&st, x2 - x1, 0);
    outline->WriteLine(&st, 0, y2 - y1);
    outline->WriteLine(&st, x1 - x2, 0);
    outline->WriteClosingLine(&st);
    outline->EndPath();
  }
  // Uses a uniform scale with no translation and a fresh recording output each call.
  bool Write(float scale, uint32_t flags) {
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = scale;
    out = RecordingOutput();
    return WriteGlyphOutlineMesh(outline, m, &workspace->Tess, tolerances, flags, &out);
  }
  // Sums the absolute triangle areas from the 16-bit positions, so overlapping triangles would
  // count twice.
  double Area() const {
    double area = 0;
    for (uint32_t t = 0; t + 2 < out.IndexCount; t += 3) {
      float x[3], y[3];
      for (int k = 0; k < 3; ++k) out.Position16(out.Indices[t + k], &x[k], &y[k]);
      area += std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2;
    }
    return area;
  }
  bool IsEmptyMesh() const {
    // The empty mesh looks like this: one vertex, all of its bytes zero, and one degenerate
    // triangle.
    return out.VertexCount == 1 && out.Indices == std::vector<uint16_t>{0, 0, 0} &&
           std::all_of(out.Vertices.begin(), out.Vertices.end(), [](uint8_t b) { return b == 0; });
  }

  MeshWorkspace* workspace = nullptr;
  ShapeData* outline = nullptr;
  MeshTolerances tolerances;
  RecordingOutput out;
};

TEST_F(GlyphShapeMeshTest, OutlinesWithoutFilledPathsGiveTheEmptyMesh) {
  // A space: the end of the shape only.
  outline->EndShape();
  ASSERT_TRUE(Write(0.02f, 1));
  EXPECT_TRUE(IsEmptyMesh());
  // A contour with the same style on both sides.
  outline->ClearBytes();
  // Fill0 and fill1 are both 1, so the only path is skipped as unfilled.
  AddRect(0, -700, 500, 0, 2, 1, 1);
  outline->EndShape();
  ASSERT_TRUE(Write(0.02f, 1));
  EXPECT_TRUE(IsEmptyMesh());
  // A refusing output is told once and the call fails.
  out = RecordingOutput();
  out.Refuse = true;
  Matrix2x4 m;
  m.SetIdentity();
  // With the output refusing, even the empty mesh fails, so the call returns false.
  EXPECT_FALSE(WriteGlyphOutlineMesh(outline, m, &workspace->Tess, tolerances, 0, &out));
}

TEST_F(GlyphShapeMeshTest, TheFirstSubShapeIsTessellatedInOutlineUnits) {
  AddRect(100, -700, 500, 0, 2);
  // Kind 1 continues the first sub-shape, and the kind-2 path below starts a second one.
  AddRect(600, -700, 700, 0, 1);  // the same sub-shape
  AddRect(0, 0, 1000, 1000, 2);   // a second sub-shape: not read
  outline->EndShape();
  ASSERT_TRUE(Write(0.02f, 0));
  EXPECT_EQ(out.Stride, 12u);
  // 400 * 700 + 100 * 700 = 350000 square units, within 400 for flattening.
  EXPECT_NEAR(Area(), 400.0 * 700 + 100.0 * 700, 400);
  float lo = 1e9f, hi = -1e9f;
  for (uint32_t i = 0; i < out.VertexCount; ++i) {
    float x, y;
    out.Position16(i, &x, &y);
    lo = std::min(lo, x), hi = std::max(hi, x);
    const auto v = out.Vertex<TessellatedVertex>(i);
    EXPECT_EQ(v.Color, 0xFFFFFFFFu) << "the layer's colour transform tints the glyph";
    // Flags 0: every vertex keeps full coverage.
    EXPECT_EQ(v.Factor1, 255) << "no fringe without anti-aliasing";
  }
  EXPECT_NEAR(lo, 100, 1);
  EXPECT_NEAR(hi, 700, 1);
}

TEST_F(GlyphShapeMeshTest, AntiAliasingAddsAFringeOfHalfAPixel) {
  AddRect(100, -700, 500, 0, 2);
  outline->EndShape();
  for (uint32_t flags : {1u, 3u}) {
    // Flags 1 anti-alias; flags 3 add solid drawing, which turns the fringe off.
    ASSERT_TRUE(Write(0.05f, flags));
    float lo = 1e9f;
    int faded = 0;
    for (uint32_t i = 0; i < out.VertexCount; ++i) {
      float x, y;
      out.Position16(i, &x, &y);
      lo = std::min(lo, x);
      if (out.Vertex<TessellatedVertex>(i).Factor1 == 0) ++faded;
    }
    if (flags == 1) {
      // Half a pixel on screen is 10 outline units at scale 0.05.
      EXPECT_GT(faded, 0);
      EXPECT_NEAR(lo, 100 - 10, 2);
    } else {
      EXPECT_EQ(faded, 0) << "solid drawing has no fringe";
      EXPECT_NEAR(lo, 100, 1);
    }
  }
}

TEST_F(GlyphShapeMeshTest, BoundsIgnoreTheMatrix) {
  // Allocated on the global heap and freed by Release; Bounds is set directly, with no outline.
  auto* provider = new (GlobalHeap) GlyphShape(GlyphShapeKey{});
  const float bounds[4] = {100, -700, 500, 0};
  std::copy(bounds, bounds + 4, provider->Bounds);
  Matrix2x4 m;
  m.SetIdentity();
  // Scale 3 and a translation of 50 would move the bounds if they were applied.
  m.M[0][0] = 3, m.M[0][3] = 50;
  RectF a, b, c;
  provider->GetIdentityBounds(&a, 0);
  provider->GetBounds(&b, m, 0);
  provider->GetCorrectBounds(&c, m, 0);
  EXPECT_EQ(a, RectF({100, -700, 500, 0}));
  EXPECT_EQ(b, a);
  EXPECT_EQ(c, a);
  EXPECT_EQ(provider->GetLayerCount(), 1u);
  provider->Release();
}

}  // namespace
}  // namespace Calyxa::Render
