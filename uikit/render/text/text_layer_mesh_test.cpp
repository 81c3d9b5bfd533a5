// What a text's layers write: glyph quads with their texture rectangles and clipping, the clip
// mask, and the tessellated backgrounds, selections and underlines with their style colours.

#include "uikit/render/text/text_mesh_provider.h"

#include "uikit/kernel/system.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/tess_base.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/text/text_mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace Calyxa::Render {
namespace {

using Testing::BoxFont;
using Testing::RecordingOutput;
using Testing::RecordLayout;

struct GlyphVertex {
  float X, Y;
  uint32_t Color;
  float U, V;
};

struct Point {
  float x, y;
  uint32_t color;
};

class TextLayerMeshTest : public Testing::TextMeshFixture {
 protected:
  void SetUp() override {
    TextMeshFixture::SetUp();
    pool = new MatrixPool(GlobalHeap);
    font = new BoxFont;
    workspace = new MeshWorkspace(GlobalHeap);
    Init();
  }
  void TearDown() override {
    delete provider;
    delete workspace;
    font->Release();
    pool->Release();
    TextMeshFixture::TearDown();
  }
  void Build(const RecordLayout& layout, float scale = 1, uint32_t flags = 0) {
    delete provider;
    provider = new TextMeshProvider(cache);
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = scale;
    provider->Build(nullptr, layout, pool->CreateMatrix2D(m), flags);
  }
  // The first layer of the type.
  uint32_t LayerOf(uint32_t type) const {
    for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
      if (provider->GetLayer(i).Type == type) return i;
    }
    ADD_FAILURE() << "no layer of type " << type;
    return 0;
  }
  bool Write(uint32_t type, uint32_t flags = 0) {
    out = RecordingOutput();
    return provider->WriteLayer(LayerOf(type), workspace, tolerances, flags, &out);
  }
  // Vertices of a tessellated layer in layout units, with their colours.
  std::vector<Point> Points() const {
    std::vector<Point> points;
    for (uint32_t i = 0; i < out.VertexCount; ++i) {
      Point p;
      out.Position16(i, &p.x, &p.y);
      std::memcpy(&p.color, out.Vertices.data() + size_t(i) * out.Stride + 4, 4);
      points.push_back(p);
    }
    return points;
  }
  // The area the triangles cover, in layout units squared.
  double Area() const {
    const std::vector<Point> p = Points();
    double area = 0;
    for (uint32_t t = 0; t + 2 < out.IndexCount; t += 3) {
      const Point& a = p[out.Indices[t]];
      const Point& b = p[out.Indices[t + 1]];
      const Point& c = p[out.Indices[t + 2]];
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
  }

  MatrixPool* pool = nullptr;
  BoxFont* font = nullptr;
  MeshWorkspace* workspace = nullptr;
  TextMeshProvider* provider = nullptr;
  RecordingOutput out;
};

TEST_F(TextLayerMeshTest, GlyphQuadsInBatches) {
  // 70 glyphs: a batch of 64 quads, then the rest, with indices counted across the layer.
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(0, 30);
  layout.Color(0xFF204080u);
  for (int i = 0; i < 70; ++i) layout.Glyph(1, 3);
  Build(layout);
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Raster));
  ASSERT_EQ(out.VertexCount, 280u);
  ASSERT_EQ(out.IndexCount, 420u);
  EXPECT_EQ(out.Stride, 20u);
  EXPECT_EQ(out.Ends, 1);
  const TextMeshProvider::Entry& e = provider->GetEntry(0);
  const GlyphNode* n = e.Node;
  const float tw = 1.0f / float(cache->GetTextureWidth()), th = 1.0f / float(cache->GetTextureHeight());
  for (uint32_t q : {0u, 63u, 64u, 69u}) {
    const TextMeshProvider::Entry& entry = provider->GetEntry(q);
    const float xs[4] = {entry.X1, entry.X2, entry.X2, entry.X1}, ys[4] = {entry.Y1, entry.Y1, entry.Y2, entry.Y2};
    const float us[4] = {(n->X + 1) * tw, (n->X + n->Width - 1) * tw, (n->X + n->Width - 1) * tw, (n->X + 1) * tw};
    const float vs[4] = {(n->Y + 1) * th, (n->Y + 1) * th, (n->Y + n->Height - 1) * th, (n->Y + n->Height - 1) * th};
    for (uint32_t c = 0; c < 4; ++c) {
      const GlyphVertex v = out.Vertex<GlyphVertex>(4 * q + c);
      EXPECT_FLOAT_EQ(v.X, xs[c]) << q << " " << c;
      EXPECT_FLOAT_EQ(v.Y, ys[c]) << q << " " << c;
      EXPECT_FLOAT_EQ(v.U, us[c]) << q << " " << c;
      EXPECT_FLOAT_EQ(v.V, vs[c]) << q << " " << c;
      EXPECT_EQ(v.Color, 0xFF204080u);
    }
    const uint16_t b = uint16_t(4 * q);
    const std::vector<uint16_t> want = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    EXPECT_EQ(std::vector<uint16_t>(out.Indices.begin() + 6 * q, out.Indices.begin() + 6 * q + 6), want) << q;
  }
  (void)e;
}

TEST_F(TextLayerMeshTest, ClippedQuadsCutTheirTextureAndOutsideOnesCollapse) {
  RecordLayout layout;
  layout.Font(font, 40);
  layout.At(0, 40);
  layout.Glyph(1, 30);
  layout.Glyph(1, 200);
  layout.Glyph(1, 0);  // far right: outside
  layout.Underline(0, 45, 10, 0, 0xFF000000u);  // makes the mask
  Build(layout);
  const TextMeshProvider::Entry first = provider->GetEntry(0);
  // Clip through the middle of the first glyph.
  const float cut = (first.X1 + first.X2) / 2;
  layout.Clip = {cut, 0, 100, 100};
  Build(layout);
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Raster));
  ASSERT_EQ(out.VertexCount, 12u);
  const GlyphNode* n = provider->GetEntry(0).Node;
  const float tw = 1.0f / float(cache->GetTextureWidth());
  const float u1 = (n->X + 1) * tw, u2 = u1 + (n->Width - 2) * tw;
  const GlyphVertex left = out.Vertex<GlyphVertex>(0), right = out.Vertex<GlyphVertex>(1);
  EXPECT_FLOAT_EQ(left.X, cut);
  EXPECT_FLOAT_EQ(right.X, first.X2);
  EXPECT_NEAR(left.U, (u1 + u2) / 2, 1e-6f) << "half the quad, half the texture";
  EXPECT_FLOAT_EQ(right.U, u2);
  // The glyph outside: four vertices at the clip's top-left corner, texture at its own corner.
  for (uint32_t c = 8; c < 12; ++c) {
    const GlyphVertex v = out.Vertex<GlyphVertex>(c);
    EXPECT_EQ(v.X, 100.0f - 100.0f + cut) << c;
    EXPECT_EQ(v.Y, 0.0f) << c;
    EXPECT_FLOAT_EQ(v.U, u1) << c;
  }
  EXPECT_EQ(out.Indices[6 * 2], 8);

  // The mask: the 16-bit square mapped onto the clip rectangle.
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Mask));
  ASSERT_EQ(out.VertexCount, 4u);
  EXPECT_EQ(out.Stride, 4u);
  float x, y;
  out.Position16(0, &x, &y);
  EXPECT_NEAR(x, cut, 1e-4f);
  EXPECT_NEAR(y, 0, 1e-4f);
  out.Position16(2, &x, &y);
  EXPECT_NEAR(x, 100, 1e-4f);
  EXPECT_NEAR(y, 100, 1e-4f);
  EXPECT_EQ(out.Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(TextLayerMeshTest, SolidDrawingWritesQuadsAsPositionsOnly) {
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(3, 30);
  layout.Glyph(1, 40);
  layout.Glyph(1, 0);
  Build(layout);
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Raster, TextMeshProvider::Build_Solid));
  ASSERT_EQ(out.Stride, 4u);
  ASSERT_EQ(out.VertexCount, 8u);
  for (uint32_t q = 0; q < 2; ++q) {
    const TextMeshProvider::Entry& e = provider->GetEntry(q);
    const float xs[4] = {e.X1, e.X2, e.X2, e.X1}, ys[4] = {e.Y1, e.Y1, e.Y2, e.Y2};
    for (uint32_t c = 0; c < 4; ++c) {
      float x, y;
      out.Position16(4 * q + c, &x, &y);
      EXPECT_NEAR(x, xs[c], 0.01f) << q << " " << c;
      EXPECT_NEAR(y, ys[c], 0.01f) << q << " " << c;
    }
  }
}

TEST_F(TextLayerMeshTest, BackgroundRingAndFill) {
  struct Case {
    uint32_t fill, border;
    double area;  // in pixels at scale 2
  } cases[] = {
      {0, 0xFF0000FFu, 2.0 * 40 + 2.0 * 20 - 4},  // a one-pixel ring of a 40 x 20 pixel box
      {0xFFFFFFFFu, 0xFF0000FFu, 40.0 * 20},
      {0xFFFFFFFFu, 0, 40.0 * 20},
  };
  for (const Case& c : cases) {
    RecordLayout layout;
    layout.Rect = {5, 5, 25, 15};
    layout.Background(c.fill, c.border);
    Build(layout, 2);
    ASSERT_TRUE(Write(TextMeshProvider::Layer_Background)) << c.fill;
    EXPECT_NEAR(Area() * 4, c.area, 0.5) << c.fill << " " << c.border;
    std::set<uint32_t> colors;
    for (const Point& p : Points()) {
      colors.insert(p.color);
      // Everything within the background's rectangle.
      EXPECT_GE(p.x, 5 - 1e-3f);
      EXPECT_LE(p.x, 25 + 1e-3f);
    }
    if (!c.fill) {
      EXPECT_EQ(colors, std::set<uint32_t>{c.border}) << "only the ring";
      // No vertex lies more than a pixel (half a unit) inside the edge.
      for (const Point& p : Points()) {
        const float inside = std::min({p.x - 5, 25 - p.x, p.y - 5, 15 - p.y});
        EXPECT_LE(inside, 0.5f + 1e-3f) << p.x << " " << p.y;
      }
    }
    if (!c.border) {
      EXPECT_EQ(colors, std::set<uint32_t>{c.fill});
    }
  }
}

TEST_F(TextLayerMeshTest, SelectionsTakeStyleNumbersInOrder) {
  // 20 selections: past the 16 colours kept in place. The second lies outside the layout's
  // rectangle and adds nothing, but keeps its number.
  RecordLayout layout;
  layout.Rect = {0, 0, 200, 20};
  for (uint32_t i = 0; i < 20; ++i) {
    const float x = float(i) * 10;
    layout.Box(TextMeshRecord::Kind_Selection, i == 1 ? RectF{0, 30, 10, 40} : RectF{x, 0, x + 5, 10}, 0xFF000000u | (i + 1));
  }
  Build(layout);
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Selection));
  std::set<uint32_t> colors;
  for (const Point& p : Points()) {
    colors.insert(p.color);
    // Each vertex takes the colour of the rectangle it belongs to.
    const uint32_t i = uint32_t(std::lround(std::floor((p.x + 0.01f) / 10)));
    EXPECT_EQ(p.color, 0xFF000000u | (i + 1)) << p.x << " " << p.y;
  }
  EXPECT_EQ(colors.size(), 19u);
  EXPECT_FALSE(colors.count(0xFF000002u));
  EXPECT_NEAR(Area(), 19 * 50, 0.1);

  // All outside: the empty mesh.
  RecordLayout none;
  none.Rect = {0, 0, 200, 20};
  none.Box(TextMeshRecord::Kind_Selection, {0, 30, 10, 40}, 0xFFFFFFFFu);
  Build(none);
  ASSERT_TRUE(Write(TextMeshProvider::Layer_Selection));
  EXPECT_EQ(out.VertexCount, 1u);
  EXPECT_EQ(out.Indices, (std::vector<uint16_t>{0, 0, 0}));
}

TEST(TextStyleColorsTest, StylesFromOneAndColoursBetweenThem) {
  Calyxa::Testing::CountingSysAlloc alloc;
  ASSERT_TRUE(System::Init(&alloc));
  {
    TextStyleColors table;
    for (uint32_t i = 1; i <= 40; ++i) ASSERT_TRUE(table.Add(0xFF000000u | i));
    EXPECT_FALSE(table.IsInPlace());
    EXPECT_EQ(table.Get(1), 0xFF000001u);
    EXPECT_EQ(table.Get(17), 0xFF000011u);
    EXPECT_EQ(table.Get(40), 0xFF000028u);
    // Style 0 (no fill) and styles past the table are transparent, never a neighbour's colour.
    EXPECT_EQ(table.Get(0), 0u);
    EXPECT_EQ(table.Get(41), 0u);
  }
  struct Case {
    uint32_t c1, c2, flags, color;
  } cases[] = {
      {0xFF0000FFu, 0xFF00FF00u, TessVertex::Flag_MeanOfStyles, 0x7F007F7Fu},  // blue and green
      {0xFFFFFFFFu, 0xFFFFFFFFu, TessVertex::Flag_MeanOfStyles, 0x7F7F7F7Fu},  // a colour with itself: halved
      {0xFF0000FFu, 0xFF00FF00u, TessVertex::Flag_SecondStyle, 0xFF00FF00u},
      {0xFF0000FFu, 0xFF00FF00u, 0, 0xFF0000FFu},
      {0xFF0000FFu, 0xFF00FF00u, TessVertex::Flag_FullCoverage, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    TextStyleColors table;
    table.Add(c.c1);
    table.Add(c.c2);
    const uint16_t styles[2] = {1, 2};
    EXPECT_EQ(TextStyleColors::VertexColor(&table, uint16_t(c.flags), styles), c.color) << std::hex << c.c1 << " " << c.c2;
  }
  System::Destroy();
}

TEST_F(TextLayerMeshTest, UnderlinePatterns) {
  // Extent across x of the pattern's mesh, in pixels at scale 1.
  auto extent = [&](uint16_t style, float length, uint32_t flags) {
    RecordLayout layout;
    layout.Underline(10.2f, 20, length, style, 0xFF102030u);
    Build(layout);
    EXPECT_TRUE(Write(TextMeshProvider::Layer_Underline, flags));
    float lo = 1e9f, hi = -1e9f;
    for (const Point& p : Points()) {
      lo = std::min(lo, p.x), hi = std::max(hi, p.x);
      if (p.color) {
        EXPECT_EQ(p.color, 0xFF102030u);
      }
    }
    return std::make_pair(lo, hi);
  };
  // Solid: from the start to the end, butt caps.
  auto solid = extent(1, 30, 0);
  EXPECT_NEAR(solid.first, 10.2f, 1e-2f);
  EXPECT_NEAR(solid.second, 40.2f, 1e-2f);
  // Dotted shorter than a period: one dot of two pixels from floor(x) - 0.5.
  auto dot = extent(3, 1, 0);
  EXPECT_NEAR(dot.first, 9.5f, 1e-2f);
  EXPECT_NEAR(dot.second, 11.5f, 1e-2f);
  // Longer: dots every five pixels up to the end.
  auto dots = extent(3, 12, 0);
  EXPECT_NEAR(dots.second, 9.5f + 10 + 2, 1e-2f);
  // Wavy shorter than a period: one slanted segment of half a period (4 and 6 pixels long
  // periods), its stroke width adding a little.
  auto wave = extent(4, 1, 0);
  EXPECT_GT(wave.second - wave.first, 2.0f);
  EXPECT_LT(wave.second - wave.first, 3.0f);
  auto bigWave = extent(5, 1, 0);
  EXPECT_GT(bigWave.second - bigWave.first, 3.0f);
  EXPECT_LT(bigWave.second - bigWave.first, 4.5f);
  // Anti-aliased: a fringe of at most one pixel around the line.
  auto smooth = extent(1, 30, TextMeshProvider::Build_EdgeAA);
  EXPECT_GE(smooth.first, 10.2f - 1.0f);
  EXPECT_LE(smooth.second, 40.2f + 1.0f);
}

TEST_F(TextLayerMeshTest, RandomLayoutsGiveWellFormedLayers) {
  // Random records, sizes, clips and flags: the layers cover the entries in order, each of one
  // type and fill, and every written layer's indices stay within its vertices.
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int round = 0; round < 150; ++round) {
    RecordLayout layout;
    layout.Rect = {0, 0, uniform(0, 300), uniform(0, 100)};
    if (rng() % 2) layout.Clip = {uniform(-10, 100), uniform(-10, 40), uniform(50, 300), uniform(20, 100)};
    layout.Params.ShadowColor = rng() % 3 ? 0 : 0x80000000u;
    layout.Params.Text.Flags = uint16_t(rng() % 4 == 0 ? 0x400 : rng() % 8);
    const uint32_t records = rng() % 60;
    for (uint32_t i = 0; i < records; ++i) {
      switch (rng() % 9) {
        case 0: layout.Font(font, uniform(-2, 60)); break;
        case 1: layout.At(uniform(-20, 300), uniform(-20, 120)); break;
        case 2: layout.Color(uint32_t(rng())); break;
        case 3: layout.Background(rng() % 2 ? uint32_t(rng()) : 0, rng() % 2 ? uint32_t(rng()) : 0); break;
        case 4: layout.Box(TextMeshRecord::Kind_Selection, {uniform(-10, 200), uniform(-10, 50), uniform(0, 300), uniform(0, 100)}, uint32_t(rng())); break;
        case 5: layout.Box(TextMeshRecord::Kind_Cursor, {uniform(0, 200), uniform(0, 50), uniform(0, 300), uniform(0, 100)}, uint32_t(rng())); break;
        case 6: layout.Underline(uniform(-20, 200), uniform(0, 100), uniform(-5, 400), uint16_t(rng() % 7), uint32_t(rng())); break;
        default: layout.Glyph(uint16_t(rng() % 5), uniform(-5, 20), uint8_t(rng() % 8)); break;
      }
    }
    const float scale = uniform(0.3f, 4);
    const uint32_t flags = rng() % 4;
    Build(layout, scale, flags);
    uint32_t next = 0;
    for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
      const TextMeshProvider::Layer& layer = provider->GetLayer(i);
      ASSERT_EQ(layer.First, next) << round;
      ASSERT_GE(layer.Count, 1u);
      ASSERT_LE(layer.Count, TextMeshProvider::kMaxLayerEntries);
      for (uint32_t k = 0; k < layer.Count; ++k) {
        ASSERT_EQ(provider->GetEntry(layer.First + k).Type, layer.Type);
        ASSERT_EQ(provider->GetEntry(layer.First + k).Fill, layer.Fill);
      }
      next += layer.Count;
      out = RecordingOutput();
      if (!provider->WriteLayer(i, workspace, tolerances, flags, &out)) {
        ASSERT_TRUE(layer.Type == TextMeshProvider::Layer_Vector || layer.Type == TextMeshProvider::Layer_ClippedVector) << layer.Type;
        continue;
      }
      ASSERT_EQ(out.Ends, 1);
      ASSERT_EQ(out.IndexCount % 3, 0u);
      for (uint16_t index : out.Indices) ASSERT_LT(index, out.VertexCount) << round << " layer type " << layer.Type;
    }
    ASSERT_EQ(next, provider->GetEntryCount());
  }
}

TEST_F(TextLayerMeshTest, RefusedOutputsAndLayersWithoutGeneration) {
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(0, 30);
  layout.Glyph(1, 10);
  layout.Rect = {0, 0, 50, 50};
  layout.Background(0xFFFFFFFFu, 0);
  Build(layout);
  out = RecordingOutput();
  out.Refuse = true;
  EXPECT_FALSE(provider->WriteLayer(LayerOf(TextMeshProvider::Layer_Raster), workspace, tolerances, 0, &out));
  EXPECT_FALSE(provider->WriteLayer(LayerOf(TextMeshProvider::Layer_Background), workspace, tolerances, 0, &out));
  EXPECT_EQ(out.Ends, 0);
  EXPECT_FALSE(provider->WriteLayer(99, workspace, tolerances, 0, &out));
  // Solid drawing: vector glyphs, which the glyph outline provider draws.
  Build(layout, 1, TextMeshProvider::Build_Solid);
  out = RecordingOutput();
  EXPECT_FALSE(provider->WriteLayer(LayerOf(TextMeshProvider::Layer_Vector), workspace, tolerances, 0, &out));
  EXPECT_EQ(out.Begins, 0);
  const VertexFormat* format = nullptr;
  provider->GetLayerFill(LayerOf(TextMeshProvider::Layer_Background), TextMeshProvider::Build_Solid, &format);
  EXPECT_EQ(format->Size, 4u) << "solid drawing writes positions only";
}

}  // namespace
}  // namespace Calyxa::Render
