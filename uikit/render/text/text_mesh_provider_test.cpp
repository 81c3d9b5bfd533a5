// The text mesh provider's build: how glyphs are drawn (raster, prerendered, vector, fallbacks),
// layers per texture and per 16382 quads, snapping, the clip mask and bounds, the rebuild band
// and the slot users it keeps.

#include "uikit/render/text/text_mesh_provider.h"

#include "uikit/render/hal/workspaces.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/text/text_mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace Calyxa::Render {
namespace {

using Testing::BoxFont;
using Testing::RecordLayout;

class TextMeshProviderTest : public Testing::TextMeshFixture {
 protected:
  void SetUp() override {
    TextMeshFixture::SetUp();
    pool = new MatrixPool(GlobalHeap);
    font = new BoxFont;
  }
  void TearDown() override {
    delete provider;
    font->Release();
    pool->Release();
    TextMeshFixture::TearDown();
  }
  MatrixHandle Place(float a, float b, float c, float d, float tx, float ty) {
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = a, m.M[0][1] = b, m.M[1][0] = c, m.M[1][1] = d, m.M[0][3] = tx, m.M[1][3] = ty;
    return pool->CreateMatrix2D(m);
  }
  TextMeshProvider* Build(const RecordLayout& layout, const MatrixHandle& m, uint32_t flags = TextMeshProvider::Build_EdgeAA) {
    delete provider;
    provider = new TextMeshProvider(cache);
    provider->Build(nullptr, layout, m, flags);
    return provider;
  }
  std::vector<uint16_t> Types() const {
    std::vector<uint16_t> types;
    for (size_t i = 0; i < provider->GetEntryCount(); ++i) types.push_back(provider->GetEntry(i).Type);
    return types;
  }

  MatrixPool* pool = nullptr;
  BoxFont* font = nullptr;
  TextMeshProvider* provider = nullptr;
};

TEST_F(TextMeshProviderTest, PixelScaleIsTheHeightOfTheUnitSquareAcrossItsBase) {
  struct Case {
    float a, b, c, d, scale;
  } cases[] = {
      {1, 0, 0, 1, 1},          // identity
      {2, 0, 0, 3, 3},          // the y axis counts, not x
      {0, -2, 2, 0, 2},         // a right-angle rotation
      {0.8660254f, -0.5f, 0.5f, 0.8660254f, 1},  // 30 degrees
      {1, 0.5f, 0, 1, 1},       // a shear keeps the distance from the base line
      {0, 0, 0, 4, 4},          // a degenerate x axis: the length of the y axis
      {0, 0, 0, 0, 1e-8f},      // nothing: the floor
  };
  for (const Case& c : cases) {
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = c.a, m.M[0][1] = c.b, m.M[1][0] = c.c, m.M[1][1] = c.d;
    EXPECT_NEAR(TextMeshProvider::ComputePixelScale(m), c.scale, 1e-5f * c.scale) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST_F(TextMeshProviderTest, PixelScaleOfATextIn3D) {
  // The identity view: x and y from -1..1 onto a 200 x 100 viewport.
  TextMeshView view;
  view.ViewProjection.SetIdentity();
  view.Width = 200, view.Height = 100;
  Matrix3x4 m;
  m.SetIdentity();
  struct Case {
    float sx, sy, scale;
  } cases[] = {{1, 1, 100}, {0.01f, 0.01f, 1}, {0.01f, 0.04f, 2}, {0, 0, 1e-5f}};
  for (const Case& c : cases) {
    m.M[0][0] = c.sx, m.M[1][1] = c.sy;
    const MatrixHandle h = pool->CreateMatrix3D(m);
    EXPECT_NEAR(TextMeshProvider::ComputePixelScale(h, &view), c.scale, 1e-4f * c.scale) << c.sx << " " << c.sy;
  }
  // Without a view the 2D part counts.
  m.M[0][0] = m.M[1][1] = 3;
  EXPECT_FLOAT_EQ(TextMeshProvider::ComputePixelScale(pool->CreateMatrix3D(m), nullptr), 3);
}

TEST_F(TextMeshProviderTest, NeedsRebuildOutsideTheBand) {
  Init();
  RecordLayout layout;
  Build(layout, Place(2, 0, 0, 2, 0, 0));
  ASSERT_FLOAT_EQ(provider->GetPixelScale(), 2);
  TextMeshParams coarse, fine;
  fine.Flags = TextMeshParams::Flag_FineSize;
  struct Case {
    float scale;
    bool coarseRebuild, fineRebuild;
  } cases[] = {{2, false, false}, {2 * 0.86f, false, true}, {2 / 0.86f, false, true}, {2 * 0.84f, true, true},
               {2 / 0.84f, true, true}, {2 * 0.995f, false, false}, {2 * 0.985f, false, true}};
  for (const Case& c : cases) {
    const MatrixHandle m = Place(c.scale, 0, 0, c.scale, 5, 5);
    EXPECT_EQ(provider->NeedsRebuild(m, coarse), c.coarseRebuild) << c.scale;
    EXPECT_EQ(provider->NeedsRebuild(m, fine), c.fineRebuild) << c.scale;
  }
}

TEST_F(TextMeshProviderTest, RasterGlyphQuadsCoverTheirOutlines) {
  Init();
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(10, 30);
  layout.Color(0xFF112233);
  layout.Glyph(1, 12);
  layout.Glyph(2, 12);
  font->SetBox(2, {0, -512, 1024, 0});
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_EQ(provider->GetEntryCount(), 2u);
  // The outline in layout units: box x 20 / 1024 from the pen.
  const RectF outlines[2] = {{10 + 100 * 20 / 1024.f, 30 - 700 * 20 / 1024.f, 10 + 500 * 20 / 1024.f, 30},
                             {22, 30 - 10, 22 + 20, 30}};
  for (size_t i = 0; i < 2; ++i) {
    const TextMeshProvider::Entry& e = provider->GetEntry(i);
    EXPECT_EQ(e.Type, TextMeshProvider::Layer_Raster);
    EXPECT_EQ(e.Color, 0xFF112233u);
    ASSERT_NE(e.Node, nullptr);
    // The quad holds the outline, with at most the padding pixel and a pixel of rounding around.
    EXPECT_LE(e.X1, outlines[i].x1 + 0.01f) << i;
    EXPECT_LE(e.Y1, outlines[i].y1 + 0.01f) << i;
    EXPECT_GE(e.X2, outlines[i].x2 - 0.01f) << i;
    EXPECT_GE(e.Y2, outlines[i].y2 - 0.01f) << i;
    EXPECT_GT(e.X1, outlines[i].x1 - 2.5f) << i;
    EXPECT_LT(e.X2, outlines[i].x2 + 2.5f) << i;
  }
  // One layer; the provider keeps one user per slot it draws from, released by Clear.
  ASSERT_EQ(provider->GetLayerCount(), 1u);
  EXPECT_GE(provider->GetSlotUserCount(), 1u);
  provider->Clear();
  EXPECT_EQ(provider->GetSlotUserCount(), 0u);
  EXPECT_EQ(provider->GetLayerCount(), 0u);
  EXPECT_FALSE(provider->IsBuilt());
}

TEST_F(TextMeshProviderTest, OneLayerPerTextureUsedAndShadowLayers) {
  // Small textures of one band each: a few glyphs fill a texture.
  GlyphCacheParams params;
  params.CacheWidth = params.CacheHeight = 64;
  params.TextureCount = 4;
  params.MaxSlotHeight = 48;
  Init(params);
  ASSERT_GE(cache->GetActiveTextures(), 2u);
  RecordLayout layout;
  layout.Font(font, 30);
  layout.At(0, 40);
  for (uint16_t g = 1; g <= 8; ++g) layout.Glyph(g, 20);
  layout.Params.ShadowColor = 0x80000000u;
  layout.Params.ShadowOffsetX = layout.Params.ShadowOffsetY = 2;
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  std::set<uint16_t> textTextures, shadowTextures;
  for (size_t i = 0; i < provider->GetEntryCount(); ++i) {
    const auto& e = provider->GetEntry(i);
    ASSERT_NE(e.Node, nullptr);
    EXPECT_EQ(e.Node->Slot->GetTextureIndex(), e.TextureIndex);
    (e.Type == TextMeshProvider::Layer_Shadow ? shadowTextures : textTextures).insert(e.TextureIndex);
  }
  ASSERT_GE(textTextures.size() + shadowTextures.size(), 3u) << "glyphs and shadows spread over textures";
  size_t rasterLayers = 0, shadowLayers = 0;
  uint32_t previousType = 0;
  for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
    const auto& layer = provider->GetLayer(i);
    EXPECT_GE(layer.Type, previousType) << "layers in type order, shadows first";
    previousType = layer.Type;
    // Every entry of a layer samples the layer's texture.
    for (uint32_t k = 0; k < layer.Count; ++k) EXPECT_EQ(provider->GetEntry(layer.First + k).Fill, layer.Fill);
    if (layer.Type == TextMeshProvider::Layer_Raster) ++rasterLayers;
    if (layer.Type == TextMeshProvider::Layer_Shadow) ++shadowLayers;
  }
  EXPECT_EQ(rasterLayers, textTextures.size());
  EXPECT_EQ(shadowLayers, shadowTextures.size());
  // Shadows lie at the shadow offset in their own colour.
  for (size_t i = 0; i < provider->GetEntryCount(); ++i) {
    if (provider->GetEntry(i).Type == TextMeshProvider::Layer_Shadow) {
      EXPECT_EQ(provider->GetEntry(i).Color, 0x80000000u);
    }
  }
}

TEST_F(TextMeshProviderTest, RastersOfOnePixelGiveNoQuad) {
  // Without padding, a hairline glyph rasterizes one pixel wide: it is cached but draws nothing;
  // its neighbour is drawn.
  GlyphCacheParams params;
  params.GlyphPadding = 0;
  Init(params);
  font->SetBox(1, {0, -700, 8, 0});
  font->SetBox(2, {0, -700, 400, 0});
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(0.5f, 30);
  layout.Glyph(1, 10);
  layout.Glyph(2, 10);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_EQ(provider->GetEntryCount(), 1u);
  EXPECT_GT(provider->GetEntry(0).X1, 10);
  EXPECT_EQ(provider->GetEntry(0).Node->Width > 1, true);
  // The hairline's raster is in the cache all the same.
  GlyphKey hairline = provider->GetEntry(0).Node->Key;
  hairline.GlyphIndex = 1;
  const GlyphNode* thin = cache->FindRasterGlyph(hairline);
  ASSERT_NE(thin, nullptr);
  EXPECT_LT(std::min(thin->Width, thin->Height), 2);
}

TEST_F(TextMeshProviderTest, TooManyQuadsForOneLayerAreCut) {
  Init();
  RecordLayout layout;
  layout.Font(font, 10);
  layout.At(0, 20);
  for (uint32_t i = 0; i < TextMeshProvider::kMaxLayerEntries + 3; ++i) layout.Glyph(1, 0.01f);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_EQ(provider->GetEntryCount(), TextMeshProvider::kMaxLayerEntries + 3u);
  ASSERT_EQ(provider->GetLayerCount(), 2u);
  EXPECT_EQ(provider->GetLayer(0).Count, TextMeshProvider::kMaxLayerEntries);
  EXPECT_EQ(provider->GetLayer(1).Count, 3u);
  EXPECT_EQ(provider->GetLayer(1).First, TextMeshProvider::kMaxLayerEntries);
  // The glyph was rasterized once: one slot user for all.
  EXPECT_EQ(provider->GetSlotUserCount(), 1u);
}

TEST_F(TextMeshProviderTest, SnappingOnlyUnderAxisAlignedMatrices) {
  Init();
  font->Flags = TextMeshFont::Flag_SnapHint;
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(10.3f, 30.4f);
  layout.Glyph(1, 12);
  layout.Box(TextMeshRecord::Kind_Selection, {0, 0, 5, 5}, 0xFF0000FF);
  // Baseline and pen land on whole pixels: the quad's offsets from the pen are whole pixels
  // times the raster scale, so compare the same glyph placed at whole pixels.
  RecordLayout whole = layout;
  whole.Records[1].X = 10, whole.Records[1].Y = 30;
  Build(whole, Place(1, 0, 0, 1, 0, 0));
  const TextMeshProvider::Entry reference = provider->GetEntry(1);
  ASSERT_EQ(reference.Type, TextMeshProvider::Layer_Raster);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  EXPECT_FLOAT_EQ(provider->GetEntry(1).X1, reference.X1);
  EXPECT_FLOAT_EQ(provider->GetEntry(1).Y1, reference.Y1);
  // Scaled and moved: a pen a little off whole screen pixels lands on them.
  {
    const MatrixHandle m = Place(2, 0, 0, 3, 0.25f, 0.5f);
    RecordLayout onGrid = layout, offGrid = layout;
    onGrid.Records[1].X = 9.875f, onGrid.Records[1].Y = 89.5f / 3;  // screen (20, 89)
    offGrid.Records[1].X = 9.875f + 0.1f, offGrid.Records[1].Y = 89.5f / 3 - 0.1f;
    Build(onGrid, m);
    const TextMeshProvider::Entry snapped = provider->GetEntry(1);
    Build(offGrid, m);
    EXPECT_NEAR(provider->GetEntry(1).X1, snapped.X1, 1e-4f);
    EXPECT_NEAR(provider->GetEntry(1).Y1, snapped.Y1, 1e-4f);
  }
  // Thirty degrees: no snapping, the glyph stays at the pen the layout gave.
  Build(layout, Place(0.8660254f, -0.5f, 0.5f, 0.8660254f, 0, 0));
  EXPECT_NEAR(provider->GetEntry(1).X1 - 10.3f, reference.X1 - 10.0f, 1e-4f);
  EXPECT_NEAR(provider->GetEntry(1).Y1 - 30.4f, reference.Y1 - 30.0f, 1e-4f);
}

TEST_F(TextMeshProviderTest, ClippedVectorsAndUnderlinesGetAMaskAndBounds) {
  Init();
  RecordLayout layout;
  layout.Clip = {0, 0, 100, 40};
  layout.Font(font, 20);
  layout.At(10, 30);
  layout.Glyph(1, 12);
  layout.Underline(10, 32, 50, 1, 0xFF00FF00);
  const MatrixHandle m = Place(2, 0, 0, 2, 0, 0);
  Build(layout, m);
  const std::vector<uint16_t> types = Types();
  EXPECT_EQ(types, (std::vector<uint16_t>{TextMeshProvider::Layer_Raster, TextMeshProvider::Layer_Mask,
                                          TextMeshProvider::Layer_ClippedUnderline}));
  const TextMeshProvider::Entry& mask = provider->GetEntry(1);
  EXPECT_EQ(RectF({mask.X1, mask.Y1, mask.X2, mask.Y2}), layout.Clip);
  // The bounds: the glyph quad grown by one pixel (half a unit at scale 2) on every side.
  ASSERT_TRUE(provider->GetFlags() & TextMeshProvider::Flag_Bounds);
  const TextMeshProvider::Entry& glyph = provider->GetEntry(0);
  EXPECT_EQ(provider->GetTextBounds(), RectF({glyph.X1 - 0.5f, glyph.Y1 - 0.5f, glyph.X2 + 0.5f, glyph.Y2 + 0.5f}));
  // The mask matrix maps the unit square onto the bounds as drawn.
  const MatrixHandle maskMatrix = provider->GetMaskMatrix(pool, m);
  const Matrix2x4 mm = maskMatrix.GetMatrix2D();
  const RectF& b = provider->GetTextBounds();
  EXPECT_FLOAT_EQ(mm.M[0][3], 2 * b.x1);
  EXPECT_FLOAT_EQ(mm.M[0][0], 2 * (b.x2 - b.x1));
  EXPECT_FLOAT_EQ(mm.M[1][1] + mm.M[1][3], 2 * b.y2);

  EXPECT_EQ(provider->MaskMatrixHandle(), maskMatrix);
  // Drawn in 3D: the text's 3x4 matrix times the square onto the bounds, in a 3D handle.
  Matrix3x4 m3;
  m3.SetIdentity();
  m3.M[0][0] = 2, m3.M[1][1] = 2, m3.M[2][3] = 7;
  const MatrixHandle mask3D = provider->GetMaskMatrix(pool, pool->CreateMatrix3D(m3));
  ASSERT_TRUE(mask3D.Is3D());
  const Matrix3x4 got = mask3D.GetMatrix3D();
  EXPECT_FLOAT_EQ(got.M[0][3], 2 * b.x1);
  EXPECT_FLOAT_EQ(got.M[0][0], 2 * (b.x2 - b.x1));
  EXPECT_FLOAT_EQ(got.M[2][3], 7);

  // Without underlines or vector glyphs a clipped text needs no mask.
  layout.Records.pop_back();
  Build(layout, m);
  EXPECT_EQ(Types(), std::vector<uint16_t>{TextMeshProvider::Layer_Raster});
}

TEST_F(TextMeshProviderTest, GlyphsWithoutASlotFollowTheFallbackMode) {
  // No textures: every raster glyph fails.
  struct Case {
    uint8_t mode, vectorFallback;
    std::vector<uint16_t> types;
  } cases[] = {
      {1, 1, {}},
      {2, 1, {TextMeshProvider::Layer_Selection}},
      {3, 0, {TextMeshProvider::Layer_Vector}},
      {4, 0, {TextMeshProvider::Layer_Vector}},
      {5, 1, {TextMeshProvider::Layer_Vector}},
      {5, 0, {}},
      {7, 1, {}},
  };
  for (const Case& c : cases) {
    GlyphCacheParams params;
    params.FallbackMode = c.mode;
    params.VectorFallback = c.vectorFallback;
    cache->SetParams(params);
    RecordLayout layout;
    layout.Params.ShadowColor = 0xFF000000u;
    layout.Font(font, 16);
    layout.At(4, 20);
    layout.Color(0xFFAA0000u);
    layout.Glyph(1, 10);
    Build(layout, Place(1, 0, 0, 1, 0, 0));
    EXPECT_EQ(Types(), c.types) << int(c.mode) << " " << int(c.vectorFallback);
    if (c.mode == 2) {
      const auto& box = provider->GetEntry(0);
      EXPECT_EQ(RectF({box.X1, box.Y1, box.X2, box.Y2}), RectF({4 + 2, 20 - 10, 4 + 6, 20 - 2}));
      EXPECT_EQ(box.Color, 0xFFAA0000u);
    }
    if (!c.types.empty() && c.types[0] == TextMeshProvider::Layer_Vector) {
      const auto& v = provider->GetEntry(0);
      EXPECT_EQ(v.Font, font);
      EXPECT_EQ(v.GlyphIndex, 1);
      EXPECT_EQ(v.FontSize, 16);
      EXPECT_EQ(v.PenX, 4);
      EXPECT_TRUE(provider->GetFlags() & TextMeshProvider::Flag_VectorGlyphs);
    }
  }
}

TEST_F(TextMeshProviderTest, SizesFromOddLayoutsBuildSafely) {
  // Zero, negative, not-a-number and huge sizes and matrices: whatever is drawn stays finite.
  Init();
  for (float size : {0.0f, -12.0f, std::nanf(""), 1e30f, 3e4f}) {
    for (float scale : {1.0f, 0.0f, std::nanf(""), 1e20f}) {
      RecordLayout layout;
      layout.Params.ShadowColor = 0xFF000000u;
      layout.Font(font, size);
      layout.At(1, 2);
      layout.Glyph(1, 5);
      layout.Underline(0, 4, size, 4, 0xFF000000u);
      layout.Underline(0, 6, size, 2, 0xFF000000u);
      Build(layout, Place(scale, 0, 0, scale, 0, 0));
      EXPECT_TRUE(provider->IsBuilt());
      // Underline patterns of any length end (within the layout rectangle).
      for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
        Testing::RecordingOutput out;
        MeshWorkspace workspace(GlobalHeap);
        provider->WriteLayer(i, &workspace, tolerances, 0, &out);
        EXPECT_LE(out.VertexCount, 65536u);
      }
      for (size_t i = 0; i < provider->GetEntryCount(); ++i) {
        const auto& e = provider->GetEntry(i);
        if (e.Type == TextMeshProvider::Layer_Raster || e.Type == TextMeshProvider::Layer_Shadow) {
          EXPECT_TRUE(std::isfinite(e.X1) && std::isfinite(e.X2) && std::isfinite(e.Y1) && std::isfinite(e.Y2)) << size << " " << scale;
        }
      }
    }
  }
}

TEST_F(TextMeshProviderTest, SolidDrawingAndEmptyOutlines) {
  Init();
  RecordLayout layout;
  layout.Font(font, 16);
  layout.At(0, 20);
  layout.Glyph(1, 10);
  layout.Glyph(3, 10);                                  // a space: no outline, no entry
  layout.Glyph(1, 10, TextMeshRecord::Glyph_Invisible);  // advances only
  layout.Glyph(1, 10);
  font->SetBox(3, {0, 0, 0, 0});
  Build(layout, Place(1, 0, 0, 1, 0, 0), TextMeshProvider::Build_Solid);
  ASSERT_EQ(Types(), (std::vector<uint16_t>{TextMeshProvider::Layer_Vector, TextMeshProvider::Layer_Vector}));
  EXPECT_EQ(provider->GetEntry(1).PenX, 30);
  // One layer per vector glyph.
  EXPECT_EQ(provider->GetLayerCount(), 2u);
}

TEST_F(TextMeshProviderTest, PrerenderedGlyphsBySize) {
  Init();
  TextureGlyphInfo glyph;
  glyph.Texture = nullptr;  // a glyph without an image draws nothing
  glyph.Width = 256, glyph.Height = 128;
  glyph.U1 = 0.25f, glyph.V1 = 0.5f, glyph.U2 = 0.375f, glyph.V2 = 0.75f;
  glyph.OriginU = 0.25f, glyph.OriginV = 0.75f;
  font->Textures[1] = glyph;
  font->TextureHeight = 24;
  RecordLayout layout;
  layout.Params.ShadowColor = 0xFF000000u;
  layout.Font(font, 12);
  layout.At(5, 40);
  layout.Glyph(1, 10);
  // Small enough for the texture: nothing (no image), and no shadow either.
  Build(layout, Place(2, 0, 0, 2, 0, 0));
  EXPECT_TRUE(Types().empty());
  // Larger than the prerendered height: an outline without shadow.
  Build(layout, Place(3, 0, 0, 3, 0, 0));
  EXPECT_EQ(Types(), std::vector<uint16_t>{TextMeshProvider::Layer_Vector});
  // Fonts without outlines always use the texture.
  font->Flags = TextMeshFont::Flag_NoGlyphShapes;
  Build(layout, Place(3, 0, 0, 3, 0, 0));
  EXPECT_TRUE(Types().empty());
}

TEST_F(TextMeshProviderTest, PrerenderedGlyphsAndImagesPlacedFromThePen) {
  Init();
  RawImage* picture = RawImage::Create(1, 1, ImageSize{40, 20}, 0, nullptr, nullptr);
  ASSERT_NE(picture, nullptr);
  TextureGlyphInfo glyph;
  glyph.Texture = picture;
  glyph.Width = 256, glyph.Height = 128;
  glyph.U1 = 0.25f, glyph.V1 = 0.5f, glyph.U2 = 0.375f, glyph.V2 = 0.75f;
  glyph.OriginU = 0.25f, glyph.OriginV = 0.75f;
  font->Textures[1] = glyph;
  font->TextureHeight = 24;
  RecordLayout layout;
  layout.Font(font, 12);
  layout.At(5.25f, 40);
  layout.Glyph(1, 10);
  TextMeshRecord image;
  image.Type = TextMeshRecord::Kind_Image;
  image.Picture = picture;
  image.ScaleX = 0.5f, image.ScaleY = 2, image.BaselineOffset = 15, image.Advance = 30;
  layout.Records.push_back(image);
  layout.Glyph(1, 10);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_EQ(Types(), (std::vector<uint16_t>{TextMeshProvider::Layer_TextureGlyph, TextMeshProvider::Layer_TextureGlyph,
                                            TextMeshProvider::Layer_Image}));
  // Half the rendered height: the texture's pixels at half size from the origin.
  const auto& first = provider->GetEntry(0);
  EXPECT_EQ(RectF({first.X1, first.Y1, first.X2, first.Y2}), RectF({5.25f, 40 - 16, 5.25f + 16, 40}));
  const auto& second = provider->GetEntry(1);
  EXPECT_FLOAT_EQ(second.X1, 5.25f + 10 + 30);
  // The image: its pen snapped to a whole pixel, sized by its scales, raised by its baseline.
  const auto& pictured = provider->GetEntry(2);
  EXPECT_EQ(RectF({pictured.X1, pictured.Y1, pictured.X2, pictured.Y2}), RectF({15, 40 - 30, 15 + 20, 40 - 30 + 40}));
  EXPECT_EQ(pictured.Picture, picture);
  EXPECT_EQ(picture->GetRefCount(), 2);
  provider->Clear();
  EXPECT_EQ(picture->GetRefCount(), 1);
  picture->Release();
}

TEST_F(TextMeshProviderTest, RecordsBecomeTheirEntries) {
  Init();
  RecordLayout layout;
  layout.Rect = {1, 2, 150, 60};
  layout.Background(0xFFFFFFFFu, 0xFF000000u);
  layout.Box(TextMeshRecord::Kind_Selection, {3, 4, 30, 20}, 0xFF3366FFu);
  layout.Box(TextMeshRecord::Kind_Cursor, {40, 4, 41, 20}, 0xFF000000u);
  layout.Underline(5, 25, 60, 3, 0xFF00AA00u);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_EQ(Types(), (std::vector<uint16_t>{TextMeshProvider::Layer_Background, TextMeshProvider::Layer_Selection,
                                            TextMeshProvider::Layer_Underline, TextMeshProvider::Layer_Cursor}));
  const auto& background = provider->GetEntry(0);
  EXPECT_EQ(RectF({background.X1, background.Y1, background.X2, background.Y2}), layout.Rect);
  EXPECT_EQ(background.BorderColor, 0xFF000000u);
  const auto& underline = provider->GetEntry(2);
  EXPECT_EQ(underline.UnderlineStyle, 3);
  EXPECT_EQ(underline.X2, 60);
  EXPECT_TRUE(provider->GetFlags() & TextMeshProvider::Flag_Underlines);
  EXPECT_FALSE(provider->GetFlags() & TextMeshProvider::Flag_Bounds);
}

TEST_F(TextMeshProviderTest, AnEmptiedSlotClearsTheText) {
  Init();
  RecordLayout layout;
  layout.Font(font, 20);
  layout.At(0, 30);
  layout.Glyph(1, 12);
  Build(layout, Place(1, 0, 0, 1, 0, 0));
  ASSERT_TRUE(provider->IsBuilt());
  ASSERT_EQ(provider->GetSlotUserCount(), 1u);
  // The font goes: its slots are emptied and their users told.
  cache->RemoveFont(font);
  EXPECT_FALSE(provider->IsBuilt());
  EXPECT_EQ(provider->GetSlotUserCount(), 0u);
  EXPECT_EQ(provider->GetEntryCount(), 0u);
  // Built again, then the cache drops everything.
  provider->Build(nullptr, layout, Place(1, 0, 0, 1, 0, 0), 0);
  ASSERT_TRUE(provider->IsBuilt());
  cache->ClearCache();
  EXPECT_FALSE(provider->IsBuilt());
}

TEST_F(TextMeshProviderTest, TextsOfTheFrameKeepTheirSlotsWhileDrawn) {
  // One texture of one band: two glyphs of a full em cannot both stay.
  GlyphCacheParams params;
  params.CacheWidth = params.CacheHeight = 64;
  params.TextureCount = 1;
  params.MaxSlotHeight = 64;
  Init(params);
  font->SetBox(1, {0, -1000, 1000, 0});
  font->SetBox(2, {0, -1000, 1000, 0});
  RecordLayout layout;
  layout.Font(font, 40);
  layout.At(0, 50);
  layout.Glyph(1, 12);
  RecordLayout other = layout;
  other.Records.back().GlyphIndex = 2;
  TextMeshProvider second(cache);

  for (bool drawing : {true, false}) {
    Build(layout, Place(1, 0, 0, 1, 0, 0));
    ASSERT_EQ(provider->GetEntryCount(), 1u);
    EXPECT_EQ(provider->GetEntry(0).Node->Slot->UseCount, 0u) << "the build's hold ends with it";
    provider->LinkToFrame();
    provider->LinkToFrame();
    EXPECT_EQ(cache->GetFrameTextCount(), 1u);
    provider->BatchUseCount = drawing ? 1 : 0;
    // The second text wants the room: the first is pinned, and given up only when no draw
    // holds it.
    second.Clear();
    second.Build(nullptr, other, Place(1, 0, 0, 1, 0, 0), 0);
    if (drawing) {
      EXPECT_TRUE(provider->IsBuilt());
      EXPECT_EQ(cache->GetPinnedTextCount(), 1u);
      EXPECT_TRUE(provider->GetFlags() & TextMeshProvider::Flag_PinnedList);
      ASSERT_EQ(second.GetEntryCount(), 1u);
      EXPECT_EQ(second.GetEntry(0).Type, TextMeshProvider::Layer_Vector) << "no room while the first is drawn: drawn as outline";
      cache->EndFrameTexts();
      EXPECT_EQ(cache->GetPinnedTextCount(), 0u);
      EXPECT_EQ(provider->GetEntry(0).Node->Slot->UseCount, 0u);
    } else {
      EXPECT_FALSE(provider->IsBuilt()) << "its slot went to the second text";
      ASSERT_EQ(second.GetEntryCount(), 1u);
      EXPECT_EQ(second.GetEntry(0).Type, TextMeshProvider::Layer_Raster);
      EXPECT_EQ(cache->GetPinnedTextCount() + cache->GetFrameTextCount(), 0u);
    }
  }
}

}  // namespace
}  // namespace Calyxa::Render
