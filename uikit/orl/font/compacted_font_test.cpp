// Compacted fonts: blocks made by the font compactor and by hand, read through DefineCompactedFont,
// DefineFont3 compacted while loading, and the compactor's own rules.

#include "uikit/orl/font/compacted_font.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/font/font_tag_readers.h"
#include "uikit/orl/font/font_test_support.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/text/font_compactor.h"
#include "uikit/render/text/packed_path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A block by hand: header, glyph data, records {code, advance, outline offset from the data
// start}, kerning {c1, c2, adj}.
Bytes HandBlock(uint32_t n, const Bytes& data, const std::vector<std::vector<int32_t>>& glyphs,
                const std::vector<std::vector<int32_t>>& kerning = {}) {
  Bytes b = {'H', 0};
  Put16(&b, 0x2000);
  Put16(&b, n);
  Put16(&b, uint16_t(int16_t(800)));
  Put16(&b, 200);
  Put16(&b, 0);
  Put32(&b, uint32_t(glyphs.size()));
  Put32(&b, uint32_t(data.size()));
  const uint32_t dataStart = uint32_t(b.size());
  b.insert(b.end(), data.begin(), data.end());
  for (const auto& g : glyphs) {
    Put16(&b, uint32_t(g[0]));
    Put16(&b, uint32_t(uint16_t(int16_t(g[1]))));
    Put32(&b, dataStart + uint32_t(g[2]));
  }
  FontCompactor::WriteUI30(&b, uint32_t(kerning.size()));
  for (const auto& k : kerning) {
    Put16(&b, uint32_t(k[0]));
    Put16(&b, uint32_t(k[1]));
    Put16(&b, uint32_t(uint16_t(int16_t(k[2]))));
  }
  return b;
}

// The compactor's block of one font with a square, a triangle and the kerning pair (A, B).
Bytes CompactorBlock(uint32_t n, bool merge = true) {
  Bytes out;
  FontCompactor c(&out);
  c.StartFont("Sq", Font::Flag_HasLayout | Font::Flag_Bold, n, 0, 0, 0);
  // A closed square of five points, started at its bottom-right corner.
  c.MoveTo(600, 0);
  c.LineTo(0, 0);
  c.LineTo(0, -700);
  c.LineTo(600, -700);
  c.LineTo(600, 0);
  c.EndGlyph(merge);
  c.MoveTo(0, 0);
  c.LineTo(300, -500);
  c.LineTo(600, 0);
  c.EndGlyph(merge);
  c.SetGlyphCode(0, 'A');
  c.SetGlyphCode(1, 'B');
  c.SetGlyphAdvance(0, 640);
  c.SetGlyphAdvance(1, 610);
  c.SetFontMetrics(900, 200, 10);
  c.AddKerningPair('A', 'B', -30);
  c.AddKerningPair('A', 'Z', -99);  // no glyph carries Z
  c.EndFont();
  return out;
}

class CompactedFontTest : public Testing::FontLoaderTest {
 protected:
  CompactedFont* LoadBlock(const Bytes& block) {
    LoadTags({Testing::SwfDefineCompactedFontTag(3, block)});
    return static_cast<CompactedFont*>(FontOf(3));
  }
  std::vector<Testing::DecodedPath> Decode(const Font* font, uint32_t index, float scale = 1.0f) {
    auto* sink = new Render::ShapeData;
    sink->WriteScale = scale;
    std::vector<Testing::DecodedPath> paths;
    EXPECT_TRUE(font->DecodeGlyphShape(index, sink));
    EXPECT_TRUE(Testing::DecodePackedPaths(sink->GetBytes(), sink->GetSize(), &paths)) << [&] { std::string t; for (size_t i = 0; i < sink->GetSize(); ++i) t += std::to_string(sink->GetBytes()[i]) + " "; return t; }();
    sink->Release();
    return paths;
  }
};

TEST_F(CompactedFontTest, CompactorBlockReadsBackAtEitherNominalSize) {
  for (uint32_t n : {1024u, 512u}) {
    CompactedFont* font = LoadBlock(CompactorBlock(n));
    ASSERT_NE(font, nullptr);
    const float k = 1024.0f / float(n);
    EXPECT_STREQ(font->GetName(), "Sq");
    EXPECT_EQ(font->GetFontFlags(), uint32_t(Font::Flag_HasLayout | Font::Flag_Bold));
    EXPECT_FLOAT_EQ(font->Ascent, 900 * k);
    EXPECT_FLOAT_EQ(font->Descent, 200 * k);
    EXPECT_EQ(font->GetGlyphIndex('B'), 1);
    EXPECT_EQ(font->GetGlyphIndex('C'), -1);
    EXPECT_FLOAT_EQ(font->GetAdvance(0), 640 * k);
    EXPECT_FLOAT_EQ(font->GetKerningAdjustment('A', 'B'), -30 * k);
    EXPECT_FLOAT_EQ(font->GetKerningAdjustment('A', 'Z'), 0);
    EXPECT_FLOAT_EQ(font->GetKerningAdjustment('B', 'A'), 0);
    EXPECT_EQ(font->GetGlyphBounds(0), (RectF{0, -700 * k, 600 * k, 0}));
    EXPECT_FLOAT_EQ(font->GetGlyphWidth(1), 600 * k);
    EXPECT_FLOAT_EQ(font->GetGlyphHeight(1), 500 * k);
    EXPECT_EQ(font->GetCharCode(1), 'B');
    EXPECT_EQ(font->GetCharCode(2), -1);
    EXPECT_EQ(std::string(font->GetCharRanges().ToCStr()), "0x41-0x42");
    // Defaults are in em units already.
    EXPECT_FLOAT_EQ(font->GetAdvance(0xFFFF), 512);
    EXPECT_FLOAT_EQ(font->GetGlyphHeight(5), 1024);
    EXPECT_EQ(font->GetGlyphBounds(0xFFFF), (RectF{0, 0, 512, 1024}));
    // The square starts at its top-left corner, four points closed back to the start.
    const auto paths = Decode(font, 0);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].fill0, 1u);
    ASSERT_EQ(paths[0].points.size(), 5u);
    EXPECT_EQ(paths[0].points[0].x, 0);
    EXPECT_EQ(paths[0].points[0].y, int32_t(-700 * k));
    EXPECT_EQ(paths[0].points[4].x, paths[0].points[0].x);
    EXPECT_EQ(paths[0].points[4].y, paths[0].points[0].y);
  }
  EXPECT_EQ(Messages(), "");
}

TEST_F(CompactedFontTest, HandMadeEdgesAndReferences) {
  // Glyph 0: bounds, 2 paths. Path 1 at (10, 20) with one inline edge 0x04 0x3F (dx -16, dy 15)
  // and a curve; path 2 at (0, 0) refers to path 1's edge word.
  Bytes data;
  for (int32_t v : {0, 0, 40, 40}) FontCompactor::WriteSI15(&data, v);
  FontCompactor::WriteUI15(&data, 2);
  FontCompactor::WriteSI15(&data, 10);
  FontCompactor::WriteSI15(&data, 20);
  const uint32_t word = uint32_t(data.size());
  FontCompactor::WriteUI30(&data, 2 * 2);
  data.insert(data.end(), {0x04, 0x3F});
  // Curve, kind 8: cx 1, cy 2, ax 3, ay -4 at 5 bits each after the kind.
  const uint32_t curve = 8 | (1u << 4) | (2u << 9) | (3u << 14) | ((uint32_t(-4) & 31) << 19);
  data.insert(data.end(), {uint8_t(curve), uint8_t(curve >> 8), uint8_t(curve >> 16)});
  FontCompactor::WriteSI15(&data, 0);
  FontCompactor::WriteSI15(&data, 0);
  // Offsets count from the block's start: the name and header take 20 bytes.
  FontCompactor::WriteUI30(&data, (20 + word) * 2 + 1);
  // Glyph 1: one path whose reference names glyph 1's own (odd) edge word: refused.
  const uint32_t second = uint32_t(data.size());
  for (int32_t v : {0, 0, 1, 1}) FontCompactor::WriteSI15(&data, v);
  FontCompactor::WriteUI15(&data, 1);
  FontCompactor::WriteSI15(&data, 0);
  FontCompactor::WriteSI15(&data, 0);
  const uint32_t self = uint32_t(data.size());
  FontCompactor::WriteUI30(&data, (20 + self) * 2 + 1);
  CompactedFont* font = LoadBlock(HandBlock(1024, data, {{'a', 500, 0}, {'b', 500, int32_t(second)}}, {{'a', 'b', -7}}));
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->GetKerningAdjustment('a', 'b'), -7);
  const auto paths = Decode(font, 0);
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& path : paths) {
    ASSERT_GE(path.points.size(), 4u);
    const int32_t x0 = path.points[0].x, y0 = path.points[0].y;
    EXPECT_EQ(path.points[1].x, x0 - 16);
    EXPECT_EQ(path.points[1].y, y0 + 15);
    EXPECT_TRUE(path.points[2].control);
    EXPECT_EQ(path.points[2].x, x0 - 16 + 1);
    EXPECT_EQ(path.points[3].y, y0 + 15 + 2 - 4);
  }
  EXPECT_EQ(paths[0].points[0].x, 10);
  EXPECT_EQ(paths[1].points[0].x, 0);
  // A reference to a reference reads no edges: the glyph decodes to nothing.
  EXPECT_TRUE(Decode(font, 1).empty());
}

TEST_F(CompactedFontTest, ShortAndZeroSizeBlocks) {
  CompactedFont* font = LoadBlock({'x', 0, 1, 2, 3});
  ASSERT_NE(font, nullptr);
  EXPECT_NE(Messages().find("Invalid nominal size for DefineCompactedFont"), std::string::npos) << Messages();
  EXPECT_FLOAT_EQ(font->Ascent, 960);
  EXPECT_FLOAT_EQ(font->Descent, 64);
  EXPECT_FALSE(font->HasGlyphs());

  // n = 0 over a real block: no glyphs, nothing divided by it.
  Bytes block = CompactorBlock(1024);
  block[5] = block[6] = 0;  // nominal size, after "Sq\0" and the flags
  font = LoadBlock(block);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetGlyphIndex('A'), -1);
  EXPECT_FLOAT_EQ(font->GetAdvance(0), 512);
  EXPECT_FLOAT_EQ(font->GetKerningAdjustment('A', 'B'), 0);
  auto* sink = new Render::ShapeData;
  EXPECT_FALSE(font->DecodeGlyphShape(0, sink));
  sink->Release();

  // Every count and offset past the block is cut to it.
  block = CompactorBlock(1024);
  for (size_t cut = 0; cut < block.size(); cut += 3) {
    font = LoadBlock(Bytes(block.begin(), block.begin() + long(cut)));
    ASSERT_NE(font, nullptr);
    for (uint32_t i = 0; i < font->GetGlyphShapeCount(); ++i) {
      auto* s = new Render::ShapeData;
      font->DecodeGlyphShape(i, s);
      font->GetGlyphBounds(i);
      s->Release();
    }
    font->GetCharRanges();
  }
}

TEST_F(CompactedFontTest, CompactorRules) {
  Bytes v;
  FontCompactor::WriteSI15(&v, 63);
  EXPECT_EQ(v.size(), 1u);
  FontCompactor::WriteSI15(&v, 64);
  EXPECT_EQ(v.size(), 3u);
  FontCompactor::WriteUI30(&v, 63);
  EXPECT_EQ(v.size(), 4u);
  FontCompactor::WriteUI30(&v, 64);
  EXPECT_EQ(v.size(), 6u);

  // Two identical glyphs: the second points at the first and the data counts one.
  Bytes merged = CompactorBlock(1024), plain;
  {
    Bytes out;
    FontCompactor c(&out);
    c.StartFont("D", 0, 1024, 0, 0, 0);
    for (int g = 0; g < 2; ++g) {
      c.MoveTo(0, 0);
      c.LineTo(100, 0);
      c.LineTo(100, -100);
      // A single line is no contour; a flat curve is a line.
      c.MoveTo(5, 5);
      c.LineTo(50, 50);
      c.MoveTo(0, 0);
      c.QuadTo(2, 1, 5, 0);
      c.LineTo(100, -50);
      c.EndGlyph(true);
    }
    c.SetGlyphCode(0, 'a');
    c.SetGlyphCode(1, 'b');
    c.EndFont();
    plain = out;
  }
  CompactedFont* font = LoadBlock(plain);
  ASSERT_NE(font, nullptr);
  uint32_t o0 = 0, o1 = 1;
  font->GetView().GetGlyphRecord(0, nullptr, nullptr, &o0);
  font->GetView().GetGlyphRecord(1, nullptr, nullptr, &o1);
  EXPECT_EQ(o0, o1);
  const auto paths = Decode(font, 1);
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& p : paths) {
    for (const auto& point : p.points) EXPECT_FALSE(point.control);
  }
}

// Coordinates beyond the format's 15 bits are clamped, not wrapped; contours beyond its count
// are dropped.
TEST_F(CompactedFontTest, CompactorClampsWhatTheFormatCannotHold) {
  Bytes out;
  FontCompactor c(&out);
  c.StartFont("Big", 0, 1024, 0, 0, 0);
  c.MoveTo(-30000, -70000);
  c.LineTo(40000, -70000);
  c.QuadTo(90000, 0, 0, 30000);
  c.LineTo(-30000, 30000);
  c.EndGlyph(false);
  for (int k = 0; k < 0x8000; ++k) {
    c.MoveTo(0, 0);
    c.LineTo(10, 0);
    c.LineTo(10, 10);
  }
  c.EndGlyph(false);
  c.SetGlyphCode(0, 'a');
  c.SetGlyphCode(1, 'b');
  c.EndFont();
  CompactedFont* font = LoadBlock(out);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetGlyphBounds(0), (RectF{-16384, -16384, 16383, 16383}));
  const auto paths = Decode(font, 0);
  ASSERT_EQ(paths.size(), 1u);
  const std::vector<std::vector<int32_t>> expected = {
      {-16384, -16384}, {16383, -16384}, {16383, 0}, {0, 16383}, {-16384, 16383}, {-16384, -16384}};
  ASSERT_EQ(paths[0].points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(paths[0].points[i].x, expected[i][0]) << i;
    EXPECT_EQ(paths[0].points[i].y, expected[i][1]) << i;
  }
  EXPECT_EQ(Decode(font, 1).size(), 0x7FFFu);
}

TEST_F(CompactedFontTest, DejaVuCompactedAtLoadMatchesTheShapes) {
  const std::string movie = folder_.PathOf("dejavu.swf");
  const Testing::ChildResult made = Testing::RunChildProcess(
      {Testing::Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/font/testdata/font_to_swf.py",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", movie});
  if (made.ExitCode != 0) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  MovieDefImpl* shapes = loader_->CreateMovie(movie.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(shapes, nullptr);
  auto* params = new FontCompactorParams(1024, true);
  loader_->SetState(State_FontCompactorParams, params);
  params->Release();
  // Another file: the loaded movie data of the first is shared by URL.
  const std::string copy = folder_.PathOf("dejavu_compacted.swf");
  std::filesystem::copy_file(movie, copy);
  MovieDefImpl* compacted = loader_->CreateMovie(copy.c_str(), LoaderImpl::Load_WaitCompletion);
  loader_->SetState(State_FontCompactorParams, nullptr);
  ASSERT_NE(compacted, nullptr);
  Font* a = shapes->GetDataDef()->FindFont(1);
  auto* b = dynamic_cast<CompactedFontPaged*>(compacted->GetDataDef()->FindFont(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetGlyphShapeCount(), 95u);
  EXPECT_EQ(std::string(b->GetCharRanges().ToCStr()), "0x20-0x7e");
  for (uint16_t code = 0x20; code < 0x7F; ++code) {
    const int32_t ia = a->GetGlyphIndex(code), ib = b->GetGlyphIndex(code);
    ASSERT_GE(ib, 0) << code;
    EXPECT_NEAR(b->GetAdvance(uint32_t(ib)), a->GetAdvance(uint32_t(ia)), 1.0) << code;
    // Every point of the decoded outline lies within a unit of a point of the shape's outline.
    std::vector<std::pair<float, float>> ref;
    const ShapeData* shape = a->GetGlyphShape(uint32_t(ia));
    ASSERT_NE(shape, nullptr);
    ShapePathState state;
    float start[2], c[4];
    uint32_t styles[3];
    for (int r; (r = shape->ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
      ref.push_back({start[0], start[1]});
      for (int e; (e = shape->ReadEdge(&state, c)) != ShapeData::Edge_End;) {
        ref.push_back(e == ShapeData::Edge_Line ? std::make_pair(c[0], c[1]) : std::make_pair(c[2], c[3]));
        if (e == ShapeData::Edge_Curve) ref.push_back({c[0], c[1]});
      }
    }
    for (const auto& path : Decode(b, uint32_t(ib))) {
      for (const auto& p : path.points) {
        if (p.control) continue;
        float best = 1e9f;
        for (const auto& q : ref) best = std::min(best, std::hypot(q.first - float(p.x), q.second - float(p.y)));
        EXPECT_LE(best, 1.5f) << "code " << code << " point " << p.x << "," << p.y;
      }
    }
  }
  shapes->Release();
  compacted->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
