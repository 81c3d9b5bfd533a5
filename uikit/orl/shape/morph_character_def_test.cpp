// Morph shapes read from DefineMorphShape and DefineMorphShape2: paired fill and line styles,
// start and end edges, and the damaged offsets that leave both shapes empty.

#include "uikit/orl/shape/morph_character_def.h"


#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/render/image/gradient_data.h"

#include <gtest/gtest.h>

namespace Calyxa::Testing {
namespace {

using Orl::FillStyle;
using Orl::MorphCharacterDef;
using Orl::ShapeData;
using Orl::StrokeStyle;

class MorphDefTest : public LoaderTestBase {
 protected:
  // Loads a movie of these tags, waiting for completion, and returns character id as a
  // MorphCharacterDef, or null when it is missing or of another kind. The previous movie is
  // released first, so a pointer from an earlier Load must not be used after the next one.
  MorphCharacterDef* Load(const std::vector<SwfBytes>& tags, uint32_t id = 1) {
    if (def_) def_->Release();
    def_ = FromBytes(SwfMovieOf(tags), Orl::LoaderImpl::Load_WaitCompletion);
    Orl::CharacterLookup found;
    if (!def_ || !def_->LookupCharacter(id, &found) || !found.Def) return nullptr;
    return dynamic_cast<MorphCharacterDef*>(found.Def);
  }
  void TearDown() override {
    if (def_) def_->Release();
    LoaderTestBase::TearDown();
  }
  Orl::MovieDefImpl* def_ = nullptr;
};

// A square from (0, 0) with fill 1 on the start side; the end side a larger square.
SwfBytes StartEdges(uint32_t tagType, int fills, int lines) {
  SwfShapeRecords r(tagType, size_t(fills), size_t(lines));
  r.Change(true, 0, 0, fills > 0 ? 1 : -1, -1, lines > 0 ? 1 : -1);
  r.Line(100, 0);
  r.Line(0, 100);
  r.Line(-100, 0);
  r.Line(0, -100);
  return r.Finish();
}
SwfBytes EndEdges(uint32_t tagType) {
  SwfShapeRecords r(tagType, 0, 0);
  r.Change(true, 0, 0);
  r.Line(200, 0);
  r.Line(0, 200);
  r.Line(-200, 0);
  r.Line(0, -200);
  return r.Finish();
}

// Counts paths by walking each one's edges to Edge_End; an empty shape answers 0.
uint32_t PathCount(const ShapeData& shape) {
  Orl::ShapePathState state;
  float start[2];
  uint32_t styles[3];
  uint32_t n = 0;
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    ++n;
    float c[4];
    while (shape.ReadEdge(&state, c) != ShapeData::Edge_End) {
    }
  }
  return n;
}

// An 0xAARRGGBB colour as the file's RGBA.
void WriteRgba(SwfBitWriter& w, uint32_t argb) {
  // Writes R, G, B, then A; for example, 0xFF112233 is written as 11 22 33 FF.
  for (int s : {16, 8, 0, 24}) w.U8((argb >> s) & 0xFF);
}

TEST_F(MorphDefTest, TheGradientCountByteDependsOnTheTag) {
  struct Case {
    bool version2;
    uint32_t records;
    bool linear;
  } const cases[] = {{false, 19, false}, {true, 3, true}};
  for (const Case& c : cases) {
    const uint32_t tagType = c.version2 ? 84 : 46;
    SwfBitWriter s;
    s.U8(1);
    s.U8(0x12);  // radial
    s.Matrix(false, 0, 0, false, 0, 0, 0, 0);
    // The two matrices differ in one argument; the test expects the fill matrices' M[0][3] to
    // differ.
    s.Matrix(false, 0, 0, false, 0, 0, 20, 0);
    s.U8(0x13);
    for (uint32_t i = 0; i < c.records; ++i) {
      // Start ratios run 0, 10, 20 and so on, and end ratios one more, so the two sides' records
      // can be told apart.
      s.U8(i * 10);
      WriteRgba(s, 0xFF000000u | i);
      s.U8(i * 10 + 1);
      WriteRgba(s, 0x80000000u | i);
    }
    s.U8(0);  // no line styles
    MorphCharacterDef* morph = Load({SwfDefineMorphShapeTag(c.version2, 1, s.Data(), StartEdges(tagType, 1, 0), EndEdges(tagType))});
    ASSERT_NE(morph, nullptr) << tagType;
    FillStyle start, end;
    ASSERT_TRUE(morph->GetStartShape()->GetFillStyle(1, &start));
    ASSERT_TRUE(morph->GetEndShape()->GetFillStyle(1, &end));
    ASSERT_TRUE(start.Fill && end.Fill && start.Fill != end.Fill);
    const Render::GradientData* gs = start.Fill->GetGradient();
    const Render::GradientData* ge = end.Fill->GetGradient();
    ASSERT_TRUE(gs && ge);
    EXPECT_EQ(gs->GetRecordCount(), c.records) << tagType;
    EXPECT_EQ(gs->IsLinearRgb(), c.linear) << tagType;
    EXPECT_EQ(gs->GetRecords()[c.records - 1].Ratio, (c.records - 1) * 10);
    EXPECT_EQ(ge->GetRecords()[c.records - 1].Ratio, (c.records - 1) * 10 + 1);
    EXPECT_EQ(ge->GetRecords()[1].Color, 0x80000001u);
    EXPECT_NE(start.Fill->FillMatrix.M[0][3], end.Fill->FillMatrix.M[0][3]);
    EXPECT_EQ(PathCount(*morph->GetStartShape()), 1u);
    EXPECT_EQ(PathCount(*morph->GetEndShape()), 1u);
    // A gradient fill leaves nothing to bind.
    EXPECT_FALSE(morph->NeedsResourceBinding());
  }
}

// The definition's mesh provider morphs from the start square to the end square.
TEST_F(MorphDefTest, TheProviderMorphsBetweenTheShapes) {
  SwfBitWriter s;
  s.U8(1);  // one fill: solid, start and end colours
  s.U8(0x00);
  WriteRgba(s, 0xFF000000u);
  WriteRgba(s, 0xFFFFFFFFu);
  s.U8(0);  // no line styles
  MorphCharacterDef* morph = Load({SwfDefineMorphShapeTag(false, 1, s.Data(), StartEdges(46, 1, 0), EndEdges(46))});
  ASSERT_NE(morph, nullptr);
  Orl::ShapeMeshProvider* provider = morph->GetMeshProvider(nullptr);
  ASSERT_NE(provider, nullptr);
  EXPECT_NE(provider->GetMorphData(), nullptr);
  Render::Matrix2x4 m;
  m.SetIdentity();
  const Render::RectF both = provider->GetBoundsUnder(m);
  // The bounds under identity cover both squares, so they reach the end square's 200.
  EXPECT_EQ(both.x2, 200.0f);
  const Render::RectF half = provider->GetCorrectBoundsAt(m, 0.5f);
  // At ratio 0.5 the edge lies halfway between 100 and 200.
  EXPECT_EQ(half.x2, 150.0f);
  // Black to white at ratio 0.5 gives 0x80 in each colour channel, with alpha staying 0xFF.
  EXPECT_EQ(provider->GetFillColorAt(1, 0.5f), 0xFF808080u);
  EXPECT_EQ(morph->GetBoundsLocal(0.5f).x2, 150.0f) << "the definition's bounds at a ratio";
  EXPECT_EQ(morph->GetBoundsLocal(1).y2, 200.0f);
  // Points are tested against the shape at the ratio shown: the square reaches 150 halfway.
  const struct {
    float ratio, at;
    bool hit;
  } points[] = {{0, 50, true}, {0, 140, false}, {0.5f, 140, true}, {0.5f, 160, false}, {1, 190, true}};
  for (const auto& c : points) {
    EXPECT_EQ(morph->DefPointTestLocalAt(c.at, c.at, true, c.ratio), c.hit) << c.ratio << " " << c.at;
  }
  provider->Release();
}

TEST_F(MorphDefTest, LineStylesOfEachTag) {
  for (bool version2 : {false, true}) {
    const uint32_t tagType = version2 ? 84 : 46;
    SwfBitWriter s;
    s.U8(0);  // no fills
    s.U8(1);
    s.U16(20);
    s.U16(60);
    if (version2) {
      // Bit 0x20 makes the reader take the miter word that follows; 3 * 256 is a limit of 3 in 8.8
      // form, and both sides keep the flags as 0x60.
      s.U16(0x0020 | 0x0040);  // miter join, no start cap
      s.U16(3 * 256);
    }
    WriteRgba(s, 0xFF112233u);
    WriteRgba(s, 0x80445566u);
    MorphCharacterDef* morph = Load({SwfDefineMorphShapeTag(version2, 1, s.Data(), StartEdges(tagType, 0, 1), EndEdges(tagType))});
    ASSERT_NE(morph, nullptr);
    StrokeStyle a, b;
    ASSERT_TRUE(morph->GetStartShape()->GetStrokeStyle(1, &a));
    ASSERT_TRUE(morph->GetEndShape()->GetStrokeStyle(1, &b));
    EXPECT_FLOAT_EQ(a.Width, 20.0f);
    EXPECT_FLOAT_EQ(b.Width, 60.0f);
    EXPECT_EQ(a.Color, 0xFF112233u);
    EXPECT_EQ(b.Color, 0x80445566u);
    EXPECT_FLOAT_EQ(a.Units, 0.05f);
    if (version2) {
      EXPECT_EQ(a.Flags, 0x60u);
      EXPECT_EQ(b.Flags, 0x60u);
      EXPECT_FLOAT_EQ(b.MiterLimit, 3.0f);
    } else {
      EXPECT_EQ(a.Flags, 0u);  // round caps and joins
      EXPECT_FLOAT_EQ(a.MiterLimit, 3.0f);
    }
  }
}

TEST_F(MorphDefTest, OffsetsOutsideTheEdgesGiveTwoEmptyShapes) {
  SwfBitWriter s;
  s.U8(1);
  s.U8(0);
  WriteRgba(s, 0xFF0000FFu);
  WriteRgba(s, 0xFF00FF00u);
  s.U8(0);
  // Offsets 0 and 2 point before the styles' end, and 0x7FFFFFF0 points past the tag, so neither
  // shape reads any edges.
  for (int64_t offset : {int64_t(0), int64_t(2), int64_t(0x7FFFFFF0)}) {
    MorphCharacterDef* morph = Load({SwfDefineMorphShapeTag(false, 1, s.Data(), StartEdges(46, 1, 0), EndEdges(46), offset)});
    ASSERT_NE(morph, nullptr) << offset;
    EXPECT_EQ(PathCount(*morph->GetStartShape()), 0u) << offset;
    EXPECT_EQ(PathCount(*morph->GetEndShape()), 0u) << offset;
    // Styles are set only together with the edges, so the fill table stays empty too.
    EXPECT_EQ(morph->GetStartShape()->GetFillStyleCount(), 0u) << offset;
  }
}

TEST_F(MorphDefTest, BitmapFillsByBindingMarkBothShapes) {
  auto bitmapStyles = [](uint16_t id) {
    SwfBitWriter s;
    s.U8(1);
    // Type 0x41 selects smooth and clamp from kModes.
    s.U8(0x41);
    s.U16(id);
    // The start and end matrices scale by 20 and 40 in 16.16 form, so the inverted fill matrices
    // scale by 1/20 and 1/40.
    s.Matrix(true, 20 << 16, 20 << 16, false, 0, 0, 0, 0);
    s.Matrix(true, 40 << 16, 40 << 16, false, 0, 0, 0, 0);
    s.U8(0);
    return s.Data();
  };
  // An external image is made per binding: its handle is a binding index.
  MorphCharacterDef* morph = Load({SwfDefineExternalImageTag(7, 11, 0, 0, "", "missing.png"),
                                   SwfDefineMorphShapeTag(false, 1, bitmapStyles(7), StartEdges(46, 1, 0), EndEdges(46))});
  ASSERT_NE(morph, nullptr);
  EXPECT_TRUE(morph->NeedsResourceBinding());
  EXPECT_TRUE(morph->GetStartShape()->GetFlags() & ShapeData::Flag_ImageToBind);
  EXPECT_TRUE(morph->GetEndShape()->GetFlags() & ShapeData::Flag_ImageToBind);
  FillStyle start, end;
  ASSERT_TRUE(morph->GetStartShape()->GetFillStyle(1, &start));
  ASSERT_TRUE(morph->GetEndShape()->GetFillStyle(1, &end));
  EXPECT_EQ(start.Color, Orl::kMissingImageColor);
  ASSERT_TRUE(start.Fill && end.Fill);
  EXPECT_EQ(start.Fill->ImageIndex, end.Fill->ImageIndex);
  EXPECT_EQ(start.Fill->FillMode, Render::PaintFill::Mode_Smooth | Render::PaintFill::Mode_Clamp);
  EXPECT_NEAR(start.Fill->FillMatrix.M[0][0], 1.0f / 20.0f, 1e-6);
  EXPECT_NEAR(end.Fill->FillMatrix.M[0][0], 1.0f / 40.0f, 1e-6);

  // No such image: solid on both sides, nothing to bind.
  morph = Load({SwfDefineMorphShapeTag(false, 1, bitmapStyles(9), StartEdges(46, 1, 0), EndEdges(46))});
  ASSERT_NE(morph, nullptr);
  EXPECT_FALSE(morph->NeedsResourceBinding());
  ASSERT_TRUE(morph->GetEndShape()->GetFillStyle(1, &end));
  EXPECT_EQ(end.Color, Orl::kMissingImageColor);
  EXPECT_EQ(end.Fill, nullptr);
}

}  // namespace
}  // namespace Calyxa::Testing
