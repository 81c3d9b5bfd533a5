/*
 * Tests ShapeMeshProvider over ShapePathData shapes that each test builds by hand. The fixture
 * gives every test a fresh shape plus helpers for squares, images, and bitmap and gradient fills.
 * Everything the helpers create goes into owned_ and is released at teardown. Provider() ends the
 * shape before wrapping it, optionally with an end shape for a morph. The tests then check layer
 * records, the style map, bounds, hit tests, fill data and matrices, morph gradient links and the
 * default services.
 */
#include "uikit/orl/shape/shape_mesh_provider.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_morph.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Calyxa::Orl {
namespace {

// A rectangle counts as empty when it is inverted on either axis, which is how fill bounds with no
// matching paths come back; an all-zero RectF would not pass this test.
bool IsEmptyBoundsRect(const RectF& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

// The diagonal scale of the identity is a hair below 1: widened bounds are near, not equal.
void ExpectNear(const RectF& got, const RectF& want) {
  // Each edge is checked on its own, so a failure names the side that drifted.
  EXPECT_NEAR(got.x1, want.x1, 1e-3);
  EXPECT_NEAR(got.y1, want.y1, 1e-3);
  EXPECT_NEAR(got.x2, want.x2, 1e-3);
  EXPECT_NEAR(got.y2, want.y2, 1e-3);
}

// Owns one ShapePathData per test, made in SetUp; helpers push what they create onto owned_
// instead of releasing it themselves.
class ShapeMeshProviderTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    shape_ = new ShapePathData();
  }
  void TearDown() override {
    // Everything in owned_, providers included, is released first; the fixture's own reference to
    // the shape goes last.
    for (RefCountBase* r : owned_) r->Release();
    shape_->Release();
    KitTest::TearDown();
  }
  // One path with the given fill0, fill1 and line indices (0 meaning none, as the empty-paths test
  // relies on): three edges from (x, y) round the square's corners, closed back to the start by
  // CloseFigure.
  void Square(float x, float y, float side, uint32_t fill0, uint32_t fill1, uint32_t line) {
    shape_->StartPath(fill0, fill1, line);
    shape_->MoveTo(x, y);
    shape_->LineTo(x + side, y);
    shape_->LineTo(x + side, y + side);
    shape_->LineTo(x, y + side);
    shape_->CloseFigure();
  }
  Render::Image* NewImage() {
    // A 1x1 RGBA image; its pixels are never read, and tests only compare the pointer (fill.Source
    // == image).
    auto* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {1, 1}, 0, nullptr, nullptr);
    owned_.push_back(image);
    return image;
  }
  // A bitmap fill: clipped or repeating, rotated by `angle` radians.
  Render::PaintFill* Bitmap(Render::Image* image, bool clipped, float angle = 0) {
    // The rotation goes into the fill matrix's upper 2x2; clipped fills clamp, and 0 leaves the
    // mode repeating.
    auto* fill = new Render::PaintFill();
    fill->SetImage(image);
    fill->FillMode = clipped ? Render::PaintFill::Mode_Clamp : 0;
    fill->FillMatrix.M[0][0] = std::cos(angle);
    fill->FillMatrix.M[0][1] = -std::sin(angle);
    fill->FillMatrix.M[1][0] = std::sin(angle);
    fill->FillMatrix.M[1][1] = std::cos(angle);
    owned_.push_back(fill);
    return fill;
  }
  // A bare PaintFill with no image set; the layer test still gives it a style-map entry of its own
  // and gets it back from GetLayerFill.
  Render::PaintFill* Gradient() {
    auto* fill = new Render::PaintFill();
    owned_.push_back(fill);
    return fill;
  }
  // Every call makes a new provider, so a test that calls this twice gets two independent analyses
  // of the same shape.
  ShapeMeshProvider* Provider(ShapeData* end = nullptr) {
    shape_->EndShape();
    auto* p = new ShapeMeshProvider(shape_, end);
    owned_.push_back(p);
    return p;
  }

  ShapePathData* shape_ = nullptr;
  std::vector<RefCountBase*> owned_;
};

TEST_F(ShapeMeshProviderTest, LayerRecordsPerDrawingLayer) {
  shape_->AddFillStyle(0xFF0000FF);
  shape_->AddFillStyle(0, Gradient());
  shape_->AddFillStyle(0xFF00FF00);
  StrokeStyle line;
  line.Width = 20;
  shape_->AddLineStyle(line);
  shape_->AddLineStyle(line);
  Square(0, 0, 10, 1, 0, 2);
  Square(20, 0, 10, 2, 0, 1);
  Square(40, 0, 10, 3, 0, 2);
  // The second drawing layer uses both lines as well, in the other order, and a fill of both
  // sides (not counted as a fill of its own).
  shape_->BeginLayer();
  Square(0, 20, 10, 0, 0, 1);
  Square(20, 20, 10, 3, 3, 2);
  ShapeMeshProvider* p = Provider();

  ASSERT_EQ(p->GetLayerCount(), 5u);
  const ShapeLayerRecord& fill = p->GetLayer(0);
  EXPECT_EQ(fill.LineStyle, 0u);
  EXPECT_EQ(fill.StyleMapStart, 0u);
  EXPECT_EQ(fill.StyleCount, 2u);
  EXPECT_EQ(p->GetStyleMap(), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(p->GetLayer(1).LineStyle, 2u);
  EXPECT_EQ(p->GetLayer(2).LineStyle, 1u);
  EXPECT_EQ(p->GetLayer(3).LineStyle, 1u);
  EXPECT_EQ(p->GetLayer(4).LineStyle, 2u);
  EXPECT_TRUE(p->HasStrokeLayers());
  // Starts at 9 so a written index is visible; entry 1 of the fill layer is the gradient, reported
  // as fill style 2.
  uint32_t index = 9;
  EXPECT_EQ(p->GetLayerFill(0, 0, &index), nullptr);
  EXPECT_NE(p->GetLayerFill(0, 1, &index), nullptr);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(p->GetLayerFill(0, 2, &index), nullptr) << "past the layer's entries";
  EXPECT_EQ(p->GetLayerFill(7, 0, &index), nullptr);
  // Bounds: fills 0..50, strokes widened by 10.
  ExpectNear(p->GetIdentityBounds(), RectF{-10, -10, 60, 40});
}

TEST_F(ShapeMeshProviderTest, EmptyPathsGiveNoLayersAndZeroBounds) {
  shape_->AddFillStyle(1);
  // Three paths that make nothing: a fill with only a MoveTo and no edges, edges with no style,
  // and fill index 7 against a one-style table.
  shape_->StartPath(1, 0, 0);
  shape_->MoveTo(5, 5);
  shape_->ClosePath();
  Square(0, 0, 10, 0, 0, 0);  // edges, but no style
  Square(0, 0, 10, 7, 0, 0);  // a fill outside the table
  ShapeMeshProvider* p = Provider();
  EXPECT_EQ(p->GetLayerCount(), 0u);
  EXPECT_EQ(p->GetIdentityBounds(), RectF());

  // A provider over a null shape has no layers, and its hit test fails even with strokes asked
  // for.
  ShapeMeshProvider* none = new ShapeMeshProvider(nullptr);
  owned_.push_back(none);
  EXPECT_EQ(none->GetLayerCount(), 0u);
  Render::Matrix2x4 m;
  m.SetIdentity();
  EXPECT_FALSE(none->HitTest(m, 0, 0, 0, nullptr, true));
}

TEST_F(ShapeMeshProviderTest, BitmapLayerModes) {
  Render::Image* image = NewImage();
  const struct {
    const char* name;
    bool clipped;
    float angle;
    uint32_t mode;
  } cases[] = {
      {"clipped, axis-aligned", true, 0, ShapeLayerRecord::Mode_ClippedBitmap},
      {"clipped, turned a quarter", true, 1.5707964f, ShapeLayerRecord::Mode_ClippedBitmap},
      {"repeating", false, 0, ShapeLayerRecord::Mode_Normal},
      {"clipped, rotated 45 degrees", true, 0.7853982f, ShapeLayerRecord::Mode_Normal},
  };
  // Angle 1.5707964 gives cos close to 0 and sin close to 1, swapping axes but staying
  // axis-aligned. Angle 0.7853982 gives both about 0.707, so the path is no longer axis-aligned
  // and the layer falls back to Mode_Normal.
  for (const auto& c : cases) {
    // Clear drops the previous case's styles and paths, so each case has exactly one fill style
    // and one square.
    shape_->Clear();
    shape_->AddFillStyle(0, Bitmap(image, c.clipped, c.angle));
    Square(0, 0, 100, 1, 0, 0);
    ShapeMeshProvider* p = Provider();
    ASSERT_EQ(p->GetLayerCount(), 1u) << c.name;
    EXPECT_EQ(p->GetLayer(0).LayerMode, c.mode) << c.name;
  }
  // Two paths in the layer: no single bitmap path.
  shape_->Clear();
  shape_->AddFillStyle(0, Bitmap(image, true));
  Square(0, 0, 100, 1, 0, 0);
  Square(200, 0, 100, 1, 0, 0);
  EXPECT_EQ(Provider()->GetLayer(0).LayerMode, ShapeLayerRecord::Mode_Normal);
}

TEST_F(ShapeMeshProviderTest, NineSliceImageCollapsesToOneLayer) {
  Render::Image* image = NewImage();
  Render::Image* other = NewImage();
  const struct {
    const char* name;
    int fills;
    bool secondImage;
    bool line;
    uint32_t layers;
  } cases[] = {
      {"nine of one image", 9, false, false, 1},
      {"eight", 8, false, false, 8},
      {"a second image", 9, true, false, 9},
      {"a line style", 9, false, true, 10},
  };
  for (const auto& c : cases) {
    shape_->Clear();
    // Tile 4 is the centre of the 3x3 grid; in the second-image case only that tile uses the other
    // image.
    for (int i = 0; i < c.fills; ++i) shape_->AddFillStyle(0, Bitmap(c.secondImage && i == 4 ? other : image, true));
    StrokeStyle line;
    if (c.line) shape_->AddLineStyle(line);
    for (int i = 0; i < c.fills; ++i) {
      shape_->BeginLayer();
      // Column i % 3 and row i / 3; for example i = 5 puts a 100-twip square at (200, 100). Each
      // tile sits in its own drawing layer with fill i + 1. Only tile 0 gets the line in the line
      // case, giving 9 fills plus 1 stroke.
      Square(float(i % 3) * 100, float(i / 3) * 100, 100, uint32_t(i + 1), 0, c.line && i == 0 ? 1 : 0);
    }
    ShapeMeshProvider* p = Provider();
    ASSERT_EQ(p->GetLayerCount(), c.layers) << c.name;
    if (c.layers == 1) {
      EXPECT_EQ(p->GetLayer(0).LayerMode, ShapeLayerRecord::Mode_SingleFill);
      EXPECT_EQ(p->GetIdentityBounds(), (RectF{0, 0, 300, 300}));
    }
  }
}

TEST_F(ShapeMeshProviderTest, MorphBoundsAndHitTests) {
  shape_->AddFillStyle(1);
  StrokeStyle line;
  line.Width = 20;
  shape_->AddLineStyle(line);
  Square(0, 0, 100, 1, 0, 0);
  // An open one-edge path with only the 20-wide line style, so it adds stroke bounds and stroke
  // hits but no fill.
  shape_->StartPath(0, 0, 1);
  shape_->MoveTo(0, 200);
  shape_->LineTo(100, 200);
  shape_->ClosePath();
  shape_->EndShape();
  ShapePathData* end = new ShapePathData();
  owned_.push_back(end);
  end->AddFillStyle(1);
  end->AddLineStyle(line);
  end->StartPath(1, 0, 0);
  end->MoveTo(1000, 0);
  end->LineTo(1100, 0);
  end->LineTo(1100, 100);
  end->LineTo(1000, 100);
  end->LineTo(1000, 0);
  end->ClosePath();
  end->StartPath(0, 0, 1);
  end->MoveTo(1000, 200);
  end->LineTo(1100, 200);
  end->ClosePath();
  end->EndShape();
  ShapeMeshProvider* p = Provider(end);
  ASSERT_NE(p->GetMorphData(), nullptr);
  Render::Matrix2x4 m;
  m.SetIdentity();
  // Both shapes are covered; at a ratio only the blended one.
  ExpectNear(p->GetBoundsUnder(m), RectF{-10, 0, 1110, 210});
  ExpectNear(p->GetCorrectBoundsAt(m, 0.5f), RectF{490, 0, 610, 210});
  EXPECT_TRUE(p->HitTest(m, 550, 50, 0.5f, nullptr, false));
  EXPECT_FALSE(p->HitTest(m, 50, 50, 0.5f, nullptr, false));
  // At ratio 0 the start square at 0..100 is hit; at 0.5 it has moved to 500..600.
  EXPECT_TRUE(p->HitTest(m, 50, 50, 0, nullptr, false));
  // The stroke only counts when strokes are asked for.
  EXPECT_FALSE(p->HitTest(m, 550, 205, 0.5f, nullptr, false));
  // (550, 205) lies 5 below the blended line, inside its 10-twip half width.
  EXPECT_TRUE(p->HitTest(m, 550, 205, 0.5f, nullptr, true));
}

TEST_F(ShapeMeshProviderTest, FillDataAndFillMatrices) {
  Render::Image* image = NewImage();
  shape_->AddFillStyle(0xFF0000FF);
  shape_->AddFillStyle(0, Bitmap(image, true));
  // Both sides of one triangle are filled, so the single fill layer has two entries: 0 for the
  // solid and 1 for the bitmap.
  shape_->StartPath(1, 2, 0);  // solid one side, the bitmap the other
  shape_->MoveTo(0, 0);
  shape_->LineTo(100, 0);
  shape_->LineTo(0, 100);
  shape_->CloseFigure();
  ShapePathData* end = new ShapePathData();
  owned_.push_back(end);
  Render::PaintFill* halved = Bitmap(image, true);
  // The end bitmap's matrix scales by 0.5, so its inverse scales by 2 against the start's 1.
  halved->FillMatrix.M[0][0] = halved->FillMatrix.M[1][1] = 0.5f;
  end->AddFillStyle(0xFF0000FF);
  end->AddFillStyle(0, halved);
  end->StartPath(1, 2, 0);
  end->MoveTo(0, 0);
  end->LineTo(100, 0);
  end->LineTo(0, 100);
  end->CloseFigure();
  end->EndShape();
  ShapeMeshProvider* p = Provider(end);
  ASSERT_EQ(p->LayerCount(), 1u);
  ASSERT_EQ(p->GetLayerStyleCount(0), 2u);
  Render::FillData fill;
  p->GetFillData(&fill, 0, 0, 0);
  EXPECT_EQ(fill.Kind, Render::FillData::Kind_FillType) << "solid colours travel in the vertices";
  p->GetFillData(&fill, 0, 1, 0);
  EXPECT_EQ(fill.Kind, Render::FillData::Kind_Image);
  EXPECT_EQ(fill.Source, image);
  EXPECT_EQ(fill.SamplerFlags, Render::PaintFill::Mode_Clamp);
  // Flag 0x2 turns every style, the bitmap included, into vertex colour.
  p->GetFillData(&fill, 0, 1, 0x2);
  EXPECT_EQ(fill.Kind, Render::FillData::Kind_VertexColor);
  // Inverse scales 1 and 2 blend to 1.5 at the middle.
  EXPECT_FLOAT_EQ(p->GetFillMatrixAt(0, 1, 0).M[0][0], 1.0f);
  EXPECT_FLOAT_EQ(p->GetFillMatrixAt(0, 1, 0.5f).M[0][0], 1 / 1.5f);
  EXPECT_FLOAT_EQ(p->GetFillMatrixAt(0, 1, 1).M[1][1], 0.5f);
  EXPECT_FLOAT_EQ(p->GetFillMatrixAt(0, 0, 0.5f).M[0][0], 1.0f) << "no record: the identity";
  // The triangle's fill bounds, and under a grid whose owner is stretched three times as wide
  // the fill's map undoes the grid's distortion of the paths it fills.
  EXPECT_EQ(p->GetLayerFillBounds(0), (RectF{0, 0, 100, 100}));
  // Fill style 2 is the bitmap, which every path here uses. Style 3 is used by no path and gives
  // inverted bounds.
  EXPECT_EQ(p->GetLayerFillBounds(0, 2), (RectF{0, 0, 100, 100}));
  EXPECT_TRUE(IsEmptyBoundsRect(p->GetLayerFillBounds(0, 3)));
  Render::Matrix2x4 owner, child;
  owner.SetIdentity();
  owner.M[0][0] = 3;
  child.SetIdentity();
  // The owner matrix stretches x threefold around an inner grid of 50..150 within bounds 0..400,
  // so points left and right of the grid move by different amounts.
  auto* grid = new Render::Scale9GridMapper(RectF{50, 50, 150, 150}, owner, child, RectF{0, 0, 400, 400});
  const Render::Matrix2x4 adjust = p->GetFillAdjustmentMatrix(*grid, 0, 2);
  // Three corners of the 0..100 fill bounds fix an affine map. Each corner goes through the grid
  // and is compared with the adjustment applied by hand, with translation in column 3.
  for (const auto& corner : {std::pair<float, float>{0, 0}, {100, 0}, {100, 100}}) {
    float gx = corner.first, gy = corner.second;
    grid->Transform(&gx, &gy);
    const float ax = adjust.M[0][0] * corner.first + adjust.M[0][1] * corner.second + adjust.M[0][3];
    const float ay = adjust.M[1][0] * corner.first + adjust.M[1][1] * corner.second + adjust.M[1][3];
    EXPECT_NEAR(ax, gx, 1e-3) << corner.first << ", " << corner.second;
    EXPECT_NEAR(ay, gy, 1e-3) << corner.first << ", " << corner.second;
  }
  // The fill under the grid: its map, after the adjustment's inverse (here a horizontal
  // stretch, so the fill's x factor shrinks by it).
  const Render::Matrix2x4 under = p->GetFillMatrixAt(0, 1, 0, grid);
  // The stretch must be real, or the inverse check below would pass with an identity adjustment.
  ASSERT_GT(adjust.M[0][0], 1.01f);
  EXPECT_NEAR(under.M[0][0], 1 / adjust.M[0][0], 1e-5);
  EXPECT_NEAR(under.M[1][1], 1, 1e-5);
  // The grid was never put in owned_, so it is released here.
  grid->Release();
}

TEST_F(ShapeMeshProviderTest, MorphGradientsThatDifferAreLinked) {
  auto gradient = [this](uint32_t color) {
    // A two-record linear gradient from opaque black to the given colour; equal colours make the
    // start and end gradients match.
    auto* g = new Render::GradientData(Render::GradientData::Kind_Linear, 2, false);
    g->GetRecords()[0] = {0, 0xFF000000};
    g->GetRecords()[1] = {255, color};
    auto* fill = new Render::PaintFill();
    fill->SetGradient(g);
    g->Release();
    owned_.push_back(fill);
    return fill;
  };
  for (bool differ : {false, true}) {
    shape_->Clear();
    Render::PaintFill* a = gradient(0xFFFFFFFF);
    shape_->AddFillStyle(0, a);
    Square(0, 0, 100, 1, 0, 0);
    auto* end = new ShapePathData();
    owned_.push_back(end);
    Render::PaintFill* b = gradient(differ ? 0xFF00FF00 : 0xFFFFFFFF);
    end->AddFillStyle(0, b);
    // The end square is half the size; only the gradients' equality decides what is checked.
    end->StartPath(1, 0, 0);
    end->MoveTo(0, 0);
    end->LineTo(50, 0);
    end->LineTo(50, 50);
    end->LineTo(0, 50);
    end->LineTo(0, 0);
    end->ClosePath();
    end->EndShape();
    ShapeMeshProvider* p = Provider(end);
    EXPECT_EQ(p->MorphGradientsDiffer(), differ);
    // Only differing gradients get linked: the start gradient's morph end then points at the end
    // shape's gradient.
    EXPECT_EQ(a->GetGradient()->GetMorphEnd(), differ ? b->GetGradient() : nullptr);
    // Clears the link the provider set, so the start gradient no longer refers to the end one.
    a->GetGradient()->SetMorphEnd(nullptr);
  }
}

TEST_F(ShapeMeshProviderTest, DefaultServicesMakeTheRealProvider) {
  const ShapeServices services = GetShapeServices();
  ASSERT_NE(services.MakeProvider, nullptr);
  shape_->AddFillStyle(1);
  Square(0, 0, 100, 1, 0, 0);
  // EndShape is called directly because this test builds its provider through the services, not
  // through Provider().
  shape_->EndShape();
  ShapeMeshProvider* p = services.MakeProvider(shape_);
  EXPECT_EQ(p->GetLayerCount(), 1u);
  // The services hand back a provider the caller must release, so it stays out of owned_.
  p->Release();
  // The point test runs on the shape alone: (50, 50) is inside the 0..100 square and (150, 50) is
  // outside it.
  EXPECT_TRUE(services.PointInShape(*shape_, nullptr, 50, 50));
  EXPECT_FALSE(services.PointInShape(*shape_, nullptr, 150, 50));
}

}  // namespace
}  // namespace Calyxa::Orl
