// The text engine's layouts and fonts as the text mesh provider reads them: layout records turned
// into the render side's in order, a text filter into glyph parameters, and a DefineFont3's glyph
// records into the glyph cache's packed outlines.

#include "uikit/orl/text/text_mesh_layout_source.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/text/text_mesh_font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/packed_path_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Calyxa::Orl {
namespace {

using R = Render::TextMeshRecord;

class TextMeshSourceTest : public Testing::MovieTestBase {
 protected:
  void TearDown() override {
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // A DefineFont3 (id 1) with a square 'A', a curved 'B' and a glyph without outline 'C'.
  Font* LoadFont(uint32_t flags = 0) {
    Testing::SwfFont2 f;
    f.Codes = {'A', 'B', 'C'};
    Testing::SwfGlyphRecords a(75), b(75), c(75);
    a.Rect(0, -14000, 12000, 0);
    b.MoveTo(0, 0);
    b.CurveTo(6000, -20000, 12000, 0);
    b.LineTo(0, 0);
    f.Glyphs = {a.Finish(), b.Finish(), c.Finish()};
    f.Advances = {600, 600, 600};
    Testing::SwfMovie movie;
    movie.Tags = {Testing::SwfFileAttributesTag(0x08), f.Tag(), Testing::SwfShowFrameTag(), Testing::SwfEndTag()};
    def_ = FromBytes(movie.Bytes(), LoaderImpl::Load_WaitCompletion);
    if (!def_) return nullptr;
    Font* font = def_->GetDataDef()->FindFont(1);
    if (font && flags) font->SetFontFlags(font->GetFontFlags() | flags);
    return font;
  }
  MovieDefImpl* def_ = nullptr;
};

struct Extent {
  float X1 = 1e30f, Y1 = 1e30f, X2 = -1e30f, Y2 = -1e30f;
  int Paths = 0, Lines = 0, Curves = 0;
  void Add(float x, float y) {
    X1 = std::min(X1, x), Y1 = std::min(Y1, y), X2 = std::max(X2, x), Y2 = std::max(Y2, y);
  }
};

// The points of the packed outline (control points included) and its path and edge counts.
Extent ReadOutline(const Render::ShapeData& outline) {
  Extent e;
  Render::PackedPathReader reader(outline);
  Render::PackedPath path;
  while (reader.NextPath(&path)) {
    ++e.Paths;
    EXPECT_NE(path.Fill0, path.Fill1) << "a glyph path bounds its fill on one side";
    e.Add(float(path.StartX), float(path.StartY));
    Render::PackedEdge edge;
    while (reader.NextEdge(&edge)) {
      if (edge.EdgeType == Render::PackedEdge::Curve) {
        ++e.Curves;
        e.Add(float(edge.CX), float(edge.CY));
      } else {
        ++e.Lines;
      }
      e.Add(float(edge.AX), float(edge.AY));
    }
  }
  return e;
}

// Each glyph's packed outline has the glyph records' points in em units, lines and curves kept,
// made once; a glyph without a path has an empty outline, glyphs past the font none.
TEST_F(TextMeshSourceTest, FontOutlinesFollowTheGlyphRecords) {
  Font* font = LoadFont();
  ASSERT_NE(font, nullptr) << Messages();
  auto* source = new TextMeshFontSource(font);
  ASSERT_EQ(source->GetOutlineSource(), source);
  EXPECT_EQ(source->GetReferenceSize(), 1024.0f);
  EXPECT_EQ(source->GetNominalGlyphHeight(), 1024.0f);

  const struct {
    uint16_t index;
    int lines, curves;
  } glyphs[] = {{0, 4, 0}, {1, 1, 1}};
  for (const auto& g : glyphs) {
    const Render::ShapeData* outline = source->GetGlyphOutline(g.index);
    ASSERT_NE(outline, nullptr) << g.index;
    EXPECT_EQ(source->GetGlyphOutline(g.index), outline) << "made once";
    const Extent e = ReadOutline(*outline);
    EXPECT_EQ(e.Paths, 1) << g.index;
    EXPECT_EQ(e.Lines, g.lines) << g.index;
    EXPECT_EQ(e.Curves, g.curves) << g.index;
    // The records' own points, read the way every other reader of the font reads them.
    const GlyphShapeData* records = font->GetGlyphShape(g.index);
    ASSERT_NE(records, nullptr);
    Extent expected;
    ShapePathState state;
    float start[2], c[6];
    uint32_t styles[3];
    while (records->ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
      expected.Add(start[0], start[1]);
      for (int r; (r = records->ReadEdge(&state, c)) != ShapeData::Edge_End;) {
        expected.Add(c[0], c[1]);
        if (r == ShapeData::Edge_Curve) expected.Add(c[2], c[3]);
      }
    }
    EXPECT_NEAR(e.X1, expected.X1, 1) << g.index;
    EXPECT_NEAR(e.Y1, expected.Y1, 1) << g.index;
    EXPECT_NEAR(e.X2, expected.X2, 1) << g.index;
    EXPECT_NEAR(e.Y2, expected.Y2, 1) << g.index;
  }
  // 'A' spans 600 x 700 em units (its records are in twentieths).
  const Extent a = ReadOutline(*source->GetGlyphOutline(0));
  EXPECT_NEAR(a.X2 - a.X1, 600, 1);
  EXPECT_NEAR(a.Y2 - a.Y1, 700, 1);
  ASSERT_NE(source->GetGlyphOutline(2), nullptr);
  EXPECT_EQ(ReadOutline(*source->GetGlyphOutline(2)).Paths, 0) << "a glyph without a path has an empty outline";
  EXPECT_EQ(source->GetGlyphOutline(3), nullptr) << "past the glyphs";
  EXPECT_EQ(source->GetGlyphOutline(0xFFFF), nullptr);
  source->Release();
}

// Only the flags both sides share pass; a font without glyph shapes gives no outlines.
TEST_F(TextMeshSourceTest, FontFlagsAndShapelessFonts) {
  Font* font = LoadFont(Font::Flag_Bold | Font::Flag_TextMeshHint | Font::Flag_NoGlyphShapes);
  ASSERT_NE(font, nullptr) << Messages();
  auto* source = new TextMeshFontSource(font);
  EXPECT_EQ(source->GetFlags(), uint32_t(Render::TextMeshFont::Flag_SnapHint | Render::TextMeshFont::Flag_NoGlyphShapes |
                                         Render::TextMeshFont::Flag_HasLayout));
  EXPECT_EQ(source->GetOutlineSource(), nullptr);
  EXPECT_EQ(source->GetGlyphBounds(0), font->GetGlyphBounds(0));
  int32_t capitals = -1, lowerCase = -1;
  source->GetFitHeights(&capitals, &lowerCase);
  EXPECT_EQ(capitals, 0) << "no reference glyphs: no fitting";
  EXPECT_EQ(lowerCase, 0);
  source->Release();
}

// Prerendered glyphs come with their texture, its size and their normalised rectangle and
// origin; a glyph whose image is missing (or past the records) is none.
TEST_F(TextMeshSourceTest, TextureGlyphsOfAFont) {
  Font* font = LoadFont();
  ASSERT_NE(font, nullptr) << Messages();
  auto* source = new TextMeshFontSource(font);
  Render::TextureGlyphInfo info;
  EXPECT_FALSE(source->GetTextureGlyph(0, &info)) << "no texture glyphs yet";
  EXPECT_EQ(source->GetTextureGlyphHeight(), 0.0f);

  auto* data = new TextureGlyphData(2, false);
  data->TextureWidth = 256, data->TextureHeight = 128;
  auto* glyph = new TextureGlyph;
  Render::RawImage* image = Render::RawImage::Create(Render::Format_A8, 1, {256, 128}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  glyph->SetImage(image);
  glyph->UvBounds[0] = 0.25f, glyph->UvBounds[1] = 0.5f, glyph->UvBounds[2] = 0.5f, glyph->UvBounds[3] = 0.75f;
  glyph->UvOrigin[0] = 0.3f, glyph->UvOrigin[1] = 0.7f;
  ASSERT_TRUE(data->SetTextureGlyph(0, *glyph));
  glyph->Release();
  font->SetTextureGlyphData(data);
  data->Release();

  ASSERT_TRUE(source->GetTextureGlyph(0, &info));
  EXPECT_EQ(info.Texture, image);
  EXPECT_EQ(info.Width, 256u);
  EXPECT_EQ(info.Height, 128u);
  EXPECT_EQ(info.U1, 0.25f);
  EXPECT_EQ(info.V2, 0.75f);
  EXPECT_EQ(info.OriginU, 0.3f);
  EXPECT_EQ(info.OriginV, 0.7f);
  EXPECT_EQ(source->GetTextureGlyphHeight(), 48 * 1024 / 1536.0f);
  EXPECT_FALSE(source->GetTextureGlyph(1, &info)) << "a record without an image";
  EXPECT_FALSE(source->GetTextureGlyph(7, &info)) << "past the records";
  image->Release();
  source->Release();
}

// Every kind of layout record reaches the mesh side in order with its fields; font handles are
// dropped, one font gives one font source, and a layout without records reads nothing.
TEST_F(TextMeshSourceTest, LayoutRecordsReachTheMeshSideInOrder) {
  Font* font = LoadFont();
  ASSERT_NE(font, nullptr) << Messages();
  auto* resource = new FontResource(font, nullptr);
  TextLayout::Builder b;
  b.ViewRect = Render::RectF{0, 0, 2000, 400};
  b.ClipRect = Render::RectF{0, 0, 1000, 400};
  b.SetFrameColors(0xFFFFFFFFu, 0xFF000000u);
  b.SetLineStart(40, 300);
  b.SetFont(resource, 480);
  b.SetColor(0xFF204060u);
  b.AddGlyph(7, 280, false, true, false);
  b.AddGlyph(8, 140, true, false, true);
  b.AddBackground(Render::RectF{40, 0, 460, 400}, 0xFF00FF00u);
  b.AddUnderline(40, 320, 420, 3, 0xFF0000FFu);
  b.AddCursor(Render::RectF{460, 0, 480, 400}, 0xFF000000u);
  b.SetFontHandle(nullptr);
  b.SetFont(resource, 240);
  std::vector<R> got;
  {
    auto* layout = new TextLayout(b);
    TextLayoutMeshSource source(layout);
    layout->Release();
    EXPECT_EQ(source.GetRect(), (Render::RectF{0, 0, 2000, 400}));
    EXPECT_EQ(source.GetClipRect(), (Render::RectF{0, 0, 1000, 400}));
    size_t position = 0;
    for (R r; source.ReadRecord(&position, &r);) got.push_back(r);
    R past;
    EXPECT_FALSE(source.ReadRecord(&position, &past));
    ASSERT_EQ(got.size(), 10u) << "the font handle record is passed over";
    EXPECT_EQ(got[0].Type, R::Kind_Background);
    EXPECT_EQ(got[0].Color, 0xFFFFFFFFu);
    EXPECT_EQ(got[0].BorderColor, 0xFF000000u);
    EXPECT_EQ(got[1].Type, R::Kind_Position);
    EXPECT_EQ(got[1].X, 40.0f);
    EXPECT_EQ(got[1].Y, 300.0f);
    EXPECT_EQ(got[2].Type, R::Kind_Font);
    EXPECT_EQ(got[2].Size, 480.0f);
    ASSERT_NE(got[2].Font, nullptr);
    EXPECT_EQ(static_cast<TextMeshFontSource*>(got[2].Font)->GetFont(), font);
    EXPECT_EQ(got[3].Type, R::Kind_Color);
    EXPECT_EQ(got[3].Color, 0xFF204060u);
    EXPECT_EQ(got[4].Type, R::Kind_Glyph);
    EXPECT_EQ(got[4].GlyphIndex, 7);
    EXPECT_EQ(got[4].Advance, 280.0f);
    EXPECT_EQ(got[4].GlyphFlagBits, R::Glyph_Bold);
    EXPECT_EQ(got[5].GlyphFlagBits, R::Glyph_Invisible | R::Glyph_Italic);
    EXPECT_EQ(got[6].Type, R::Kind_Selection) << "a highlighted run's background";
    EXPECT_EQ(got[6].Rect, (Render::RectF{40, 0, 460, 400}));
    EXPECT_EQ(got[6].Color, 0xFF00FF00u);
    EXPECT_EQ(got[7].Type, R::Kind_Underline);
    EXPECT_EQ(got[7].UnderlineStyle, 3);
    EXPECT_EQ(got[7].X, 40.0f);
    EXPECT_EQ(got[7].Y, 320.0f);
    EXPECT_EQ(got[7].Length, 420.0f);
    EXPECT_EQ(got[7].Color, 0xFF0000FFu);
    EXPECT_EQ(got[8].Type, R::Kind_Cursor);
    EXPECT_EQ(got[8].Rect, (Render::RectF{460, 0, 480, 400}));
    EXPECT_EQ(got[9].Type, R::Kind_Font);
    EXPECT_EQ(got[9].Size, 240.0f);
    EXPECT_EQ(got[9].Font, got[2].Font) << "one source per font";
  }
  TextLayoutMeshSource empty(nullptr);
  size_t position = 0;
  R r;
  EXPECT_FALSE(empty.ReadRecord(&position, &r));
  EXPECT_TRUE(empty.GetRect().IsEmpty());
  resource->Release();
}

// The text filter's blur and shadow become the glyph keys' fields: blurs from sixteenths of a
// twip to sixteenths of a pixel, the descriptor's pass marker dropped, a transparent shadow as
// none, knockout as shadow only, offsets that are no numbers as 0.
TEST(TextMeshParamsTest, FilterBecomesGlyphParams) {
  const TextFilterDesc plain = TextFilterDesc::MakeDefault();
  Render::TextMeshParams p = TextMeshParamsFromFilter(plain);
  EXPECT_EQ(p.Text.Flags, 0);
  EXPECT_EQ(p.Text.BlurX, 0);
  EXPECT_EQ(p.Text.Strength, 16);
  EXPECT_EQ(p.ShadowColor, 0u);
  EXPECT_FALSE(p.ShadowOnly);

  TextFilterDesc d = TextFilterDesc::MakeDefault();
  d.SetU16(TextFilterDesc::BlurFlags, 0x83);
  d.SetU16(TextFilterDesc::BlurX, 40 * 16);  // 2 pixels
  d.SetU16(TextFilterDesc::BlurY, 10 * 16);  // half a pixel
  d.SetU16(TextFilterDesc::ShadowFlags, 0xA3);
  d.SetU16(TextFilterDesc::ShadowBlurX, 80 * 16);
  d.SetU32(TextFilterDesc::ShadowColor, 0x80FF0000u);
  d.SetF32(TextFilterDesc::ShadowOffsetX, 60);
  d.SetF32(TextFilterDesc::ShadowOffsetY, std::nanf(""));
  p = TextMeshParamsFromFilter(d);
  EXPECT_EQ(p.Text.Flags, 3);
  EXPECT_EQ(p.Text.BlurX, 32);
  EXPECT_EQ(p.Text.BlurY, 8);
  EXPECT_EQ(p.Shadow.Flags, 3);
  EXPECT_EQ(p.Shadow.BlurX, 64);
  EXPECT_EQ(p.ShadowColor, 0x80FF0000u);
  EXPECT_EQ(p.ShadowOffsetX, 60.0f);
  EXPECT_EQ(p.ShadowOffsetY, 0.0f);
  EXPECT_TRUE(p.ShadowOnly);

  d.SetU32(TextFilterDesc::ShadowColor, 0x00FF0000u);
  p = TextMeshParamsFromFilter(d);
  EXPECT_EQ(p.ShadowColor, 0u) << "a fully transparent shadow draws nothing";
  EXPECT_FALSE(p.ShadowOnly) << "nor knocks the text out";
}

}  // namespace
}  // namespace Calyxa::Orl
