// The text cache node's numbers: its effective edge AA mode below a parent, the pixel snapping of
// its translation, its shadow as filter parameters, and the packed colour as four floats.

#include "uikit/render/context/tree_cache_text.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/color.h"
#include "uikit/render/context/tree_container.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Render {
namespace {

class TextCacheNodeTest : public Calyxa::Testing::KitTest {};

TEST_F(TextCacheNodeTest, EffectiveEdgeModeFollowsTheParent) {
  struct Row {
    int parent;  // -1: no parent
    unsigned own, expect;
  } rows[] = {
      {12, 8, 12},  // a disabling parent wins
      {12, 0, 12},
      {4, 8, 8},    // else the node's own
      {8, 0, 8},    // else the parent's
      {-1, 0, 4},   // alone and without a mode: on
      {-1, 8, 8},
  };
  for (const Row& r : rows) {
    TreeCacheContainer* parent = nullptr;
    if (r.parent >= 0) parent = new TreeCacheContainer(nullptr, uint16_t(TreeCacheNode::Flag_Visible | unsigned(r.parent)));
    EXPECT_EQ(EffectiveEdgeAAMode(parent, r.own), r.expect) << r.parent << " " << r.own;
    delete parent;
  }
}

TEST_F(TextCacheNodeTest, TranslationsSnapOnlyUnderRightAngles) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][3] = 10.5f, m.M[1][3] = -3.5f;
  ASSERT_TRUE(AllowsPixelSnap(m));
  const Matrix2x4 s = SnapTranslation(m);
  EXPECT_EQ(s.M[0][3], 11.0f);
  EXPECT_EQ(s.M[1][3], -4.0f);
  EXPECT_EQ(s.M[0][0], 1.0f);
  auto rotated = [](double degrees) {
    Matrix2x4 r;
    r.SetIdentity();
    const double a = degrees * 3.14159265358979323846 / 180;
    r.M[0][0] = float(std::cos(a)), r.M[0][1] = float(-std::sin(a));
    r.M[1][0] = float(std::sin(a)), r.M[1][1] = float(std::cos(a));
    return r;
  };
  EXPECT_FALSE(AllowsPixelSnap(rotated(45)));
  EXPECT_TRUE(AllowsPixelSnap(rotated(90)));
  EXPECT_TRUE(AllowsPixelSnap(rotated(180)));
  EXPECT_FALSE(AllowsPixelSnap(rotated(30)));
}

TEST_F(TextCacheNodeTest, TheShadowBecomesFilterParameters) {
  TreeText::Shadow shadow;
  shadow.Size = 20;
  shadow.OffsetX = 60;
  shadow.OffsetY = 80;
  shadow.Color = 0x80FF0000u;
  TextShadowFilter f = MakeTextShadowFilter(shadow);
  EXPECT_EQ(f.Kind, 9u);
  EXPECT_TRUE(f.Enabled);
  EXPECT_FLOAT_EQ(f.Strength, 18.0f);
  // (-3, -4) pixels, five long, scaled to two.
  EXPECT_FLOAT_EQ(f.OffsetX, -1.2f);
  EXPECT_FLOAT_EQ(f.OffsetY, -1.6f);
  EXPECT_FLOAT_EQ(f.Color[0], 1.0f);
  EXPECT_FLOAT_EQ(f.Color[3], 128.0f / 255.0f);
  shadow.Size = 100;
  shadow.OffsetX = 20;
  shadow.OffsetY = 0;
  f = MakeTextShadowFilter(shadow);
  EXPECT_FLOAT_EQ(f.Strength, 54.0f);  // capped at 3 pixels
  EXPECT_FLOAT_EQ(f.OffsetX, -1.0f);   // short enough to stay
  shadow.Size = 0;
  EXPECT_FALSE(MakeTextShadowFilter(shadow).Enabled);
}

TEST_F(TextCacheNodeTest, PackedColoursAsFloats) {
  const Orl::ColorRGBA c = Orl::Color(0x00FF8000u).GetRGBAFloats();
  EXPECT_EQ(c.R, 1.0f);
  EXPECT_EQ(c.G, 128.0f / 255.0f);
  EXPECT_EQ(c.B, 0.0f);
  EXPECT_EQ(c.A, 0.0f);
  const Orl::ColorRGBA d = Orl::Color(0xFF000040u).GetRGBAFloats();
  EXPECT_EQ(d.B, 64.0f / 255.0f);
  EXPECT_EQ(d.A, 1.0f);
}

}  // namespace
}  // namespace Calyxa::Render
