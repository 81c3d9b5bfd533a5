// Fonts packed into glyph textures at bind time: glyph boxes at the nominal size with padding,
// identical outlines of one font sharing a rectangle, fonts left out by size, texture sizing,
// and the textures' rectangles and pixels against the rasterizer run on each glyph alone.

#include "uikit/orl/font/font_packer.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/text/cell_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Calyxa::Testing {
namespace {

using GlyphFn = std::function<void(SwfGlyphRecords&)>;

// Builds one glyph's outline records by running draw on a fresh record writer.
SwfBytes Glyph(const GlyphFn& draw) {
  SwfGlyphRecords g(10);
  draw(g);
  return g.Finish();
}
SwfBytes RectGlyph(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Glyph([=](SwfGlyphRecords& g) { g.Rect(x1, y1, x2, y2); });
}

class FontPackerTest : public LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    // The same parameter object stays set on the loader, so tests change its fields before calling
    // Load.
    params_ = new Orl::FontPackParams;
    loader_->SetState(State_FontPackParams, params_);
  }
  void TearDown() override {
    if (def_) def_->Release();
    params_->Release();
    LoaderTestBase::TearDown();
  }
  // Loads the fonts (ids 1, 2, ...) and returns the texture data of font `id`, or null.
  void Load(const std::vector<std::vector<SwfBytes>>& fonts) {
    // Each Load replaces the previous definition, so one test may load several times.
    if (def_) def_->Release();
    SwfMovie movie;
    for (size_t i = 0; i < fonts.size(); ++i) movie.Tags.push_back(SwfDefineFontTag(uint16_t(i + 1), fonts[i]));
    movie.Tags.push_back(SwfShowFrameTag());
    movie.Tags.push_back(SwfEndTag());
    // Waiting for completion means the fonts are packed before the checks run.
    def_ = FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
  }
  Orl::Font* FontOf(uint32_t id) const { return def_->GetDataDef()->FindFont(id); }
  Orl::TextureGlyphData* DataOf(uint32_t id) const {
    Orl::Font* f = FontOf(id);
    return f ? f->GetTextureGlyphData() : nullptr;
  }
  // A glyph's rectangle in texture pixels.
  static Orl::RectF PixelBox(const Orl::TextureGlyph& g) {
    // The UV bounds times the texture size give the rectangle back in pixels.
    const Render::ImageSize size = g.GetImage()->GetSize();
    return {g.UvBounds[0] * float(size.Width), g.UvBounds[1] * float(size.Height), g.UvBounds[2] * float(size.Width),
            g.UvBounds[3] * float(size.Height)};
  }

  Orl::FontPackParams* params_ = nullptr;
  Orl::MovieDefImpl* def_ = nullptr;
};

TEST_F(FontPackerTest, OneEmIs32PixelsWithThreePixelsOfPaddingAround) {
  // At 48 / 1536 pixel per unit, 1024 units are 32 pixels and 512 units are 16. With 3 pixels of
  // padding on each side, the rectangle is 38 by 22.
  Load({{RectGlyph(0, -1024, 512, 0), RectGlyph(0, -1024, 512, 0), RectGlyph(0, 0, 256, 256)},
        {RectGlyph(0, -1024, 512, 0)}});
  Orl::TextureGlyphData* one = DataOf(1);
  Orl::TextureGlyphData* two = DataOf(2);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->NominalGlyphSize, 48u);
  EXPECT_FALSE(one->IsReadFromTag());
  const Orl::TextureGlyph* g0 = one->GetTextureGlyph(0);
  ASSERT_NE(g0->GetImage(), nullptr);
  const Orl::RectF box = PixelBox(*g0);
  EXPECT_FLOAT_EQ(box.y2 - box.y1, 32.0f + 6.0f);
  EXPECT_FLOAT_EQ(box.x2 - box.x1, 16.0f + 6.0f);
  // The origin sits pad pixels right of the box's left and 32 + pad below its top.
  const Render::ImageSize size = g0->GetImage()->GetSize();
  // Box (-3, -35, 19, 3), placed at the rectangle's corner, puts the origin 3 and 35 pixels in.
  EXPECT_FLOAT_EQ(g0->UvOrigin[0] * float(size.Width) - box.x1, 3.0f);
  EXPECT_FLOAT_EQ(g0->UvOrigin[1] * float(size.Height) - box.y1, 35.0f);
  // Glyph 1 has glyph 0's outline: the same rectangle. Font 2's copy has a rectangle of its own.
  EXPECT_EQ(PixelBox(*one->GetTextureGlyph(1)), box);
  const Orl::TextureGlyph* other = two->GetTextureGlyph(0);
  ASSERT_NE(other->GetImage(), nullptr);
  // Font 2's identical outline must differ from font 1's in its image or its rectangle.
  EXPECT_FALSE(other->GetImage() == g0->GetImage() && PixelBox(*other) == box);
  EXPECT_NE(PixelBox(*one->GetTextureGlyph(2)), box);
  EXPECT_NE(one->GetImage(0x90000), nullptr);
}

TEST_F(FontPackerTest, FontsPastTheGlyphLimitAreLeftAlone) {
  std::vector<SwfBytes> many;
  // The sizes vary with i, so the outlines differ.
  for (int i = 0; i < 300; ++i) many.push_back(RectGlyph(0, 0, 64 + (i % 7) * 8, 64 + (i % 5) * 8));
  struct Case {
    uint32_t limit;
    bool packed;
  } const cases[] = {{256, false}, {0, true}, {300, true}};
  for (const Case& c : cases) {
    params_->MaxGlyphCount = c.limit;
    Load({many});
    Orl::TextureGlyphData* data = DataOf(1);
    EXPECT_EQ(data != nullptr, c.packed) << c.limit;
    if (data) {
      EXPECT_NE(data->GetTextureGlyph(299)->GetImage(), nullptr);
    }
  }
}

TEST_F(FontPackerTest, TexturesShrinkToPowersOfTwoAroundTheirContent) {
  // 294 x 194 pixels of outline at 1/32 pixel per unit, 300 x 200 with the padding.
  Load({{RectGlyph(0, 0, 294 * 32, 194 * 32), Glyph([](SwfGlyphRecords&) {})}});
  Orl::TextureGlyphData* data = DataOf(1);
  ASSERT_NE(data, nullptr);
  const Orl::TextureGlyph* g = data->GetTextureGlyph(0);
  ASSERT_NE(g->GetImage(), nullptr);
  // A width of 300 lies above 256 and up to 512, so it rounds to 512. The height of 200 rounds to
  // 256.
  EXPECT_EQ(g->GetImage()->GetSize().Width, 512u);
  EXPECT_EQ(g->GetImage()->GetSize().Height, 256u);
  // An empty outline gets no record.
  EXPECT_EQ(data->GetTextureGlyph(1)->GetImage(), nullptr);
}

TEST_F(FontPackerTest, OversizedGlyphsStayOutOfTheTextures) {
  // On 64-pixel textures, 4096 units are 128 pixels and stay out. 320 units are 10 pixels, 16 with
  // padding, and fit.
  params_->TextureWidth = params_->TextureHeight = 64;
  Load({{RectGlyph(0, 0, 2048 * 2, 2048 * 2), RectGlyph(0, 0, 320, 320)}});
  Orl::TextureGlyphData* data = DataOf(1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetTextureGlyph(0)->GetImage(), nullptr);
  EXPECT_NE(data->GetTextureGlyph(1)->GetImage(), nullptr);
}

// Rectangles inside their textures and apart, and every glyph's pixels as the rasterizer makes
// them for that glyph alone.
TEST_F(FontPackerTest, RectanglesAreApartAndHoldEachGlyphsOwnRaster) {
  params_->TextureWidth = params_->TextureHeight = 128;
  std::vector<SwfBytes> glyphs;
  for (int i = 0; i < 40; ++i) {
    const int32_t w = 200 + 37 * (i % 9), h = 300 + 53 * (i % 7);
    glyphs.push_back(Glyph([=](SwfGlyphRecords& g) {
      // One curve, then two lines back to the start, closing the contour.
      g.MoveTo(i * 3, -h);
      g.CurveTo(i * 3 + w, -h - 80, i * 3 + w, 0);
      g.LineTo(i * 3 + w / 3, 40);
      g.LineTo(i * 3, -h);
    }));
  }
  Load({glyphs});
  Orl::Font* font = FontOf(1);
  Orl::TextureGlyphData* data = DataOf(1);
  ASSERT_TRUE(font && data);
  // The same scale the packer uses at the default nominal size.
  const float s = 48.0f / 1536.0f;
  std::vector<std::pair<Render::Image*, Orl::RectF>> placed;
  for (uint32_t i = 0; i < 40; ++i) {
    const Orl::TextureGlyph* g = data->GetTextureGlyph(i);
    ASSERT_NE(g->GetImage(), nullptr) << i;
    const Orl::RectF box = PixelBox(*g);
    const Render::ImageSize size = g->GetImage()->GetSize();
    EXPECT_TRUE(box.x1 >= 0 && box.y1 >= 0 && box.x2 <= float(size.Width) && box.y2 <= float(size.Height)) << i;
    for (const auto& [image, other] : placed) {
      // Rectangles on different textures never clash. On one texture they must not overlap, though
      // their edges may touch.
      const bool apart = image != g->GetImage() || box.x2 <= other.x1 || other.x2 <= box.x1 || box.y2 <= other.y1 ||
                         other.y2 <= box.y1;
      EXPECT_TRUE(apart) << i;
    }
    placed.push_back({g->GetImage(), box});

    // The glyph alone, rasterized the same way.
    Render::CellRasterizer alone;
    Render::MeshTolerances tol;
    const Orl::GlyphShapeData* outline = font->GetGlyphShape(i);
    Orl::ShapePathState state;
    float start[2], c[4];
    uint32_t styles[3];
    bool open = false;
    // Replays the outline as RasterizeGlyph does: close and move at each path, with lines and
    // flattened curves at the same scale.
    while (outline->ReadPathInfo(&state, start, styles) != Orl::ShapeData::Path_End) {
      if (open) alone.ClosePath();
      alone.MoveTo(start[0] * s, start[1] * s);
      open = true;
      for (int e; (e = outline->ReadEdge(&state, c)) != Orl::ShapeData::Edge_End;) {
        if (e == Orl::ShapeData::Edge_Line) {
          alone.LineTo(c[0] * s, c[1] * s);
        } else {
          Render::QuadTo(&alone, tol, c[0] * s, c[1] * s, c[2] * s, c[3] * s);
        }
      }
    }
    if (open) alone.ClosePath();
    ASSERT_TRUE(alone.SortCells());
    auto* raw = static_cast<Render::RawImage*>(g->GetImage());
    const Render::ImagePlane& plane = raw->GetData().Planes[0];
    const int32_t cols = alone.GetMaxX() - alone.GetMinX() + 1;
    std::vector<uint8_t> row(static_cast<size_t>(cols), 0);
    int mismatches = 0;
    for (int32_t r = 0; r <= alone.GetMaxY() - alone.GetMinY(); ++r) {
      std::fill(row.begin(), row.end(), 0);
      alone.RenderRow(r, row.data(), 1, 0);
      // The packer writes the raster pad pixels inside the rectangle, hence the offset of 3, the
      // default PadPixels.
      const uint8_t* tex = plane.Data + size_t(box.y1 + 3 + float(r)) * plane.Pitch + size_t(box.x1 + 3);
      // Mismatches are counted over the whole raster, so one failure reports every wrong pixel of
      // the glyph.
      for (int32_t x = 0; x < cols; ++x) mismatches += tex[x] != row[size_t(x)];
    }
    EXPECT_EQ(mismatches, 0) << "glyph " << i;
  }
}

}  // namespace
}  // namespace Calyxa::Testing
