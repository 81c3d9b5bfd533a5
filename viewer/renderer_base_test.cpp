/*
 * Checks the viewer's vertex layouts, the vertex buffers built on them, the base renderer's grid
 * and axis lines and its derived view switches, and the frame clock. Strides and offsets count
 * four-byte floats, so each case's byte size is its float count times four. The standard formats
 * exist only once a TestCore is built. The renderer checks also need StartGraphics to succeed
 * first.
 */
#include <gtest/gtest.h>

#include "viewer/frame_clock.h"
#include "viewer/vertex_format.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

TEST(VertexFormatTest, StandardFormatsHaveTheirStrides) {
  TestCore core;  // builds the standard formats
  struct Case {
    const VertexFormat* format;
    int32_t bytes;  // sum of the element sizes
  } cases[] = {
      {&LineVertexFormat, (3 + 3) * 4},
      {&MeshVertexFormat, (3 + 3 + 2 + 2 + 2) * 4},
      {&SkinnedMeshVertexFormat, (3 + 3 + 2 + 2 + 2 + 1 + 1) * 4},
      {&TangentMeshVertexFormat, (3 + 3 + 2 + 2 + 2 + 3 + 3) * 4},
      {&SkinnedTangentMeshVertexFormat, (3 + 3 + 2 + 2 + 2 + 3 + 3 + 1 + 1) * 4},
  };
  // The stride counts floats: the line format's 3 + 3 floats make 24 bytes.
  for (const Case& c : cases) EXPECT_EQ(c.format->GetStride() * 4, c.bytes);
  const VertexFormat::Entry* uv1 = MeshVertexFormat.FindElement(kSemanticTexCoord, 1);
  ASSERT_NE(uv1, nullptr);
  // The second texture coordinate set starts after elements of 3, 3 and 2 floats: offset 8.
  EXPECT_EQ(uv1->offset, 3 + 3 + 2);
  // The plain mesh format has no tangent, so the lookup gives null rather than an offset.
  EXPECT_EQ(MeshVertexFormat.FindElement(kSemanticTangent, 0), nullptr);
}

TEST(VertexFormatTest, ARepeatedElementCountsInTheStrideButKeepsItsOffset) {
  VertexFormat format;
  format.AddElement({kSemanticPosition, 0, 3});
  format.AddElement({kSemanticColor, 0, 3});
  // This second position of 2 floats still adds to the stride (3 + 3 + 2 = 8) and to the element
  // count, but lookup returns the first entry, at offset 0.
  format.AddElement({kSemanticPosition, 0, 2});
  EXPECT_EQ(format.GetStride(), 8);
  EXPECT_EQ(format.GetElementCount(), 3);
  EXPECT_EQ(format.FindElement(kSemanticPosition, 0)->offset, 0);
  EXPECT_EQ(VertexLayoutSize(0), 0);
  EXPECT_EQ(VertexLayoutSize(7), 1);
  EXPECT_EQ(VertexLayoutSize(9), 3);
  EXPECT_EQ(VertexLayoutSize(10), 0);
}

TEST(VertexFormatTest, VertexDataAllocatesOnlyWhatItCanHold) {
  VertexFormat empty;
  // An empty format holds no vertices even when asked for ten, and any vertex lookup gives null.
  VertexData none(empty, nullptr, 10, nullptr, 0);
  EXPECT_EQ(none.GetVertexCount(), 0u);
  EXPECT_EQ(none.GetVertex(0), nullptr);
  TestCore core;
  const int32_t indices[] = {0, 1, 2};
  VertexData lines(LineVertexFormat, nullptr, 3, indices, 3);
  // Three vertices of 24 bytes make 72 bytes, and three 4-byte indices make 12.
  EXPECT_EQ(lines.GetVertexBytes(), 3u * 24u);
  EXPECT_EQ(lines.GetIndexBytes(), 12u);
  EXPECT_EQ(lines.GetVertex(3), nullptr);
  // In a line vertex the colour follows the 3 position floats.
  EXPECT_EQ(lines.GetElement(1, kSemanticColor, 0), lines.GetVertex(1) + 3);
  // A semantic the format lacks gives the vertex's start, not null.
  EXPECT_EQ(lines.GetElement(1, kSemanticNormal, 0), lines.GetVertex(1));
  // The copy keeps the three vertices but carries no indices.
  VertexData copy(lines, true);
  EXPECT_EQ(copy.GetVertexCount(), 3u);
  EXPECT_EQ(copy.GetIndexCount(), 0u);
}

TEST(SceneRendererBaseTest, GridAndAxisLines) {
  TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  const VertexData* grid = core.GetRenderer()->GetGridLines();
  ASSERT_NE(grid, nullptr);
  // k runs from -500 to 500 in steps of 20: 1000 / 20 + 1 = 51 values.
  ASSERT_EQ(grid->GetVertexCount(), 204u);  // 51 values of k, four vertices each
  // Each vertex is 6 floats: position, then colour.
  const float* v = grid->GetVertexData();
  // k = -500 (a multiple of 100): (k,0,-500) (k,0,500) (-500,0,k) (500,0,k), colour 0.3.
  const float first[4][6] = {{-500, 0, -500, 0.3f, 0.3f, 0.3f}, {-500, 0, 500, 0.3f, 0.3f, 0.3f},
                             {-500, 0, -500, 0.3f, 0.3f, 0.3f}, {500, 0, -500, 0.3f, 0.3f, 0.3f}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(v[i * 6 + c], first[i][c]) << i << "," << c;
  }
  // k = -480 is lighter.
  EXPECT_FLOAT_EQ(v[4 * 6 + 0], -480.0f);
  // Lines off the hundreds are coloured 0.4.
  EXPECT_FLOAT_EQ(v[4 * 6 + 3], 0.4f);
  // The last vertex: (500, 0, 500).
  EXPECT_FLOAT_EQ(v[203 * 6 + 0], 500.0f);
  // Vertex 203 is the fourth vertex of k = 500, (500, 0, k).
  EXPECT_FLOAT_EQ(v[203 * 6 + 2], 500.0f);

  const VertexData* axis = core.GetRenderer()->GetAxisLines();
  ASSERT_NE(axis, nullptr);
  ASSERT_EQ(axis->GetVertexCount(), 6u);
  const float* a = axis->GetVertexData();
  // One 30-unit line per axis from the origin, coloured red, green or blue by its axis.
  const float expected[6][6] = {{0, 0, 0, 1, 0, 0}, {30, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0},
                                {0, 30, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}, {0, 0, 30, 0, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    for (int c = 0; c < 6; ++c) EXPECT_EQ(a[i * 6 + c], expected[i][c]) << i << "," << c;
  }
}

TEST(SceneRendererBaseTest, DerivedSwitches) {
  TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  SceneRenderer* r = core.GetRenderer();
  ViewOptions& o = r->GetViewOptions();
  // Shadows are on under the default options; they need shading mode 3 and lights enabled, and
  // dropping either turns them off.
  EXPECT_TRUE(r->IsShadowsActive());
  o.ShadingMode = 2;
  EXPECT_FALSE(r->IsShadowsActive()) << "shadows need full shading";
  o.ShadingMode = 3;
  o.LightsEnable = false;
  EXPECT_FALSE(r->IsShadowsActive());

  o.TessellationEnable = true;
  EXPECT_TRUE(r->IsTessellationActive());
  o.ShadingMode = 1;
  // Tessellation follows its option only in full shading; mode 1 reports it inactive.
  EXPECT_FALSE(r->IsTessellationActive());
  o.ShadingMode = 3;
  r->SetTessellationSupported(false);
  // Losing support clears the option itself, not only the derived switch.
  EXPECT_FALSE(o.TessellationEnable);
  r->SetTessellationSupported(true);
  EXPECT_FALSE(o.TessellationEnable) << "support back on does not turn tessellation on";
  EXPECT_EQ(r->GetTextureSlotCount(), 16);
}

TEST(FrameClockTest, TheFirstTickIsZeroAndStatisticsStartAtSixty) {
  FrameClock::Reset();
  // After Reset the first Tick has no interval to measure and returns 0.
  EXPECT_EQ(FrameClock::Tick(), 0.0f);
  float fps = 0;
  int32_t ms = 0;
  FrameClock::UpdateStatistics(fps, ms);
  // With no frames timed yet, the statistics report 60 fps and 1 ms.
  EXPECT_EQ(fps, 60.0f);
  EXPECT_EQ(ms, 1);
  EXPECT_GE(FrameClock::Tick(), 0.0f);
  // Reset again so the clock's shared state does not carry into later tests.
  FrameClock::Reset();
}

}  // namespace
