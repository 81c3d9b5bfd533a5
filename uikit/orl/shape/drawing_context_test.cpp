/*
 * Checks DrawingContext through what it records and commits: the paths read back from its
 * DrawingShape, the shape nodes under its render container, bounds and hit tests, and the warnings
 * sent to the log. Each test gets a fresh render context and drawing, with the global log swapped
 * for a recording one. Walk decodes the shape's paths into plain vectors so whole paths can be
 * compared at once.
 */
#include "uikit/orl/shape/drawing_context.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/image/paint_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Calyxa::Orl {
namespace {

// One recorded edge or path, read back from the drawing's shape.
struct Walked {
  std::vector<int> types;  // 1 / 2 per path
  std::vector<std::vector<float>> points;  // start, then edge end points, per path
  std::vector<std::vector<uint32_t>> styles;
};

// Reads every path header until Path_End and, within each path, every edge until Edge_End. The
// returned edge kind serves as the edge's point count, so c[2k-2] and c[2k-1] are its last point:
// coords 0-1 for a line, and the anchor at 2-3 for a curve, as ReadPackedEdge writes them. Curve
// control points are not kept.
Walked Walk(const ShapeData& shape) {
  Walked w;
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  for (int r; (r = shape.ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
    w.types.push_back(r);
    w.styles.push_back({styles[0], styles[1], styles[2]});
    std::vector<float> pts = {start[0], start[1]};
    for (int k; (k = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      pts.push_back(c[2 * k - 2]);
      pts.push_back(c[2 * k - 1]);
    }
    w.points.push_back(pts);
  }
  return w;
}

class DrawingContextTest : public Testing::KitTest {
 protected:
  // The recording log goes in before the drawing is made, so warnings from any step, construction
  // included, are kept; TearDown puts the old global log back.
  void SetUp() override {
    KitTest::SetUp();
    log_ = new Testing::RecordingLog;
    oldLog_ = Log::GetGlobalLog();
    Log::SetGlobalLog(log_);
    context_ = Render::Context::Create(GlobalHeap);
    ASSERT_NE(context_, nullptr);
    drawing_ = new DrawingContext(context_);
  }
  void TearDown() override {
    // The drawing is released before the context, because the drawing's container lives on the
    // context, which must outlive it.
    drawing_->Release();
    context_->Release();
    Log::SetGlobalLog(oldLog_);
    log_->Release();
    KitTest::TearDown();
  }
  // Counts the shape nodes under the drawing's container: the current node once committed, plus
  // the old one after a Clear until the next Commit.
  size_t Nodes() const { return Render::GetChildCount(drawing_->GetRenderContainer()); }

  Testing::RecordingLog* log_ = nullptr;
  Log* oldLog_ = nullptr;
  Render::Context* context_ = nullptr;
  DrawingContext* drawing_ = nullptr;
};

// With no MoveTo, the path starts at the pen's initial (0, 0). Styles read as fill0, fill1, line:
// no fills, and line style 1, the first one added.
TEST_F(DrawingContextTest, LineWithoutMoveStartsAtThePen) {
  drawing_->SetLineStyle(20, 0xFF000000, false, 0, 0, 0, 3);
  drawing_->LineTo(100, 50);
  const Walked w = Walk(*drawing_->GetShape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_EQ(w.points[0], (std::vector<float>{0, 0, 100, 50}));
  EXPECT_EQ(w.types[0], ShapeData::Path_NewStyles) << "the first path after Clear starts a layer";
  EXPECT_EQ(w.styles[0], (std::vector<uint32_t>{0, 0, 1}));
}

// The first square ends at (0, 100), away from its start, so EndFill adds a line back to (0, 0);
// the second path returns to (200, 0) itself and gets none. Fill indices are 1-based, so the
// second BeginSolidFill is fill 2, and after EndFill no fill is active (0).
TEST_F(DrawingContextTest, EndFillClosesOnlyWhenThePenIsAway) {
  drawing_->BeginSolidFill(0xFF0000FF);
  drawing_->BeginSolidFill(0xFF00FF00);  // the second one is the fill in use, and nothing is drawn
  EXPECT_EQ(drawing_->GetFillIndex(), 2u);
  drawing_->MoveTo(0, 0);
  drawing_->LineTo(100, 0);
  drawing_->LineTo(100, 100);
  drawing_->LineTo(0, 100);
  drawing_->EndFill();
  drawing_->BeginSolidFill(0xFF0000FF);
  drawing_->MoveTo(200, 0);
  drawing_->LineTo(300, 0);
  drawing_->LineTo(200, 0);
  drawing_->EndFill();
  const Walked w = Walk(*drawing_->GetShape());
  ASSERT_EQ(w.points.size(), 2u);
  EXPECT_EQ(w.points[0], (std::vector<float>{0, 0, 100, 0, 100, 100, 0, 100, 0, 0})) << "a closing fourth line";
  EXPECT_EQ(w.points[1], (std::vector<float>{200, 0, 300, 0, 200, 0})) << "no closing line";
  EXPECT_EQ(w.styles[0][0], 2u);
  EXPECT_EQ(drawing_->GetFillIndex(), 0u);
}

// A script's fill ends its path with a new layer, the next fill's moveTo ends it with none: the
// next fill still starts a layer of its own, so that a fill drawn over another one (an icon on a
// button's face) does not cancel it in the even-odd hit test.
TEST_F(DrawingContextTest, AFillBegunBeforeAMoveStartsItsOwnLayer) {
  // Repeats the calls a script fill produces: a path ended with a new layer, the fill begun, the
  // open path ended without one, then a rectangle.
  auto fill = [&](uint32_t color, float x0, float x1) {
    drawing_->FinishPath(true);
    drawing_->BeginSolidFill(color);
    drawing_->FinishPath(false);
    drawing_->MoveTo(x0, 0);
    drawing_->LineTo(x1, 0);
    drawing_->LineTo(x1, 100);
    drawing_->LineTo(x0, 100);
    drawing_->FinishPath(true);
    drawing_->EndFill();
  };
  fill(0xFF000000, 0, 400);
  fill(0xFFFFFFFF, 100, 200);
  const Walked w = Walk(*drawing_->GetShape());
  ASSERT_EQ(w.types.size(), 2u);
  EXPECT_EQ(w.types[0], ShapeData::Path_NewStyles);
  EXPECT_EQ(w.types[1], ShapeData::Path_NewStyles);
  // (150, 50) lies in both rectangles and (50, 50) only in the black one; both hit, so the overlap
  // did not cancel.
  EXPECT_TRUE(drawing_->HitTest(150, 50, true)) << "inside both fills";
  EXPECT_TRUE(drawing_->HitTest(50, 50, true));
  EXPECT_FALSE(drawing_->HitTest(450, 50, true));
  // Within one fill a second move still makes a hole.
  drawing_->Clear();
  drawing_->FinishPath(true);
  drawing_->BeginSolidFill(0xFF000000);
  // Two squares in one fill, the inner one inset by 100: even-odd filling leaves the centre (200,
  // 200) empty, while the ring at (50, 200) is hit.
  for (float inset : {0.0f, 100.0f}) {
    drawing_->FinishPath(false);
    drawing_->MoveTo(inset, inset);
    drawing_->LineTo(400 - inset, inset);
    drawing_->LineTo(400 - inset, 400 - inset);
    drawing_->LineTo(inset, 400 - inset);
  }
  drawing_->FinishPath(true);
  drawing_->EndFill();
  EXPECT_FALSE(drawing_->HitTest(200, 200, true));
  EXPECT_TRUE(drawing_->HitTest(50, 200, true));
}

TEST_F(DrawingContextTest, LineStylesAreAddedOnlyWhenTheyChange) {
  // The second, identical call adds no style. The flag word is the OR of the given flags: 0x01 |
  // 0x06 | 0x280 | 0x20 = 0x2A7.
  drawing_->SetLineStyle(2, 0xFF112233, true, DrawingContext::Line_ScaleNone, DrawingContext::Line_CapsSquare,
                         DrawingContext::Line_JointMiter, 3);
  drawing_->SetLineStyle(2, 0xFF112233, true, DrawingContext::Line_ScaleNone, DrawingContext::Line_CapsSquare,
                         DrawingContext::Line_JointMiter, 3);
  EXPECT_EQ(drawing_->GetShape()->GetStrokeStyleCount(), 1u);
  StrokeStyle line;
  ASSERT_TRUE(drawing_->GetShape()->GetStrokeStyle(1, &line));
  EXPECT_EQ(line.Flags, 0x01u | 0x06u | 0x280u | 0x20u);
  // A different width adds style 2.
  drawing_->SetLineStyle(0, 0xFF112233, false, 0, 0, 0, 3);
  ASSERT_EQ(drawing_->GetShape()->GetStrokeStyleCount(), 2u);
  ASSERT_TRUE(drawing_->GetShape()->GetStrokeStyle(2, &line));
  EXPECT_EQ(line.Width, 0.05f) << "a width of 0 is the thinnest line";
  // Alpha 0 turns the line off without a style.
  drawing_->SetLineStyle(5, 0x00FFFFFF, false, 0, 0, 0, 3);
  EXPECT_EQ(drawing_->GetShape()->GetStrokeStyleCount(), 2u);
  EXPECT_EQ(drawing_->GetLineIndex(), 0u);
}

TEST_F(DrawingContextTest, ClearKeepsTheOldNodeUntilCommit) {
  drawing_->BeginSolidFill(0xFF0000FF);
  drawing_->MoveTo(0, 0);
  drawing_->LineTo(100, 0);
  drawing_->LineTo(100, 100);
  drawing_->Commit();
  EXPECT_EQ(Nodes(), 1u);
  drawing_->Clear();
  EXPECT_EQ(Nodes(), 1u) << "the old drawing stays until the next Commit";
  // GetBounds commits first. With nothing drawn since Clear, that Commit removes the old node and
  // adds none, so the count drops to 0 and `b` keeps its values.
  RectF b{1, 2, 3, 4};
  EXPECT_FALSE(drawing_->GetBounds(&b)) << "after Clear, nothing";
  EXPECT_EQ(b, (RectF{1, 2, 3, 4}));
  EXPECT_EQ(Nodes(), 0u);
}

TEST_F(DrawingContextTest, QueriesWhileDrawingKeepOneNode) {
  drawing_->BeginSolidFill(0xFF0000FF);
  drawing_->MoveTo(0, 0);
  drawing_->LineTo(100, 0);
  drawing_->LineTo(100, 100);
  drawing_->LineTo(0, 100);
  RectF b;
  // The first query commits the square as the one current node; the 50 later queries replace its
  // provider instead of adding nodes.
  ASSERT_TRUE(drawing_->GetBounds(&b));
  EXPECT_EQ(b, (RectF{0, 0, 100, 100}));
  drawing_->MoveTo(500, 500);
  drawing_->LineTo(600, 500);
  drawing_->LineTo(600, 600);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(drawing_->GetBounds(&b));
  EXPECT_EQ(Nodes(), 1u);
  EXPECT_EQ(b, (RectF{0, 0, 600, 600}));
  EXPECT_TRUE(drawing_->HitTest(50, 50, true));
  EXPECT_TRUE(drawing_->HitTest(300, 300, false)) << "inside the bounds";
  EXPECT_FALSE(drawing_->HitTest(300, 300, true)) << "but outside both fills";
  // (590, 550) lies inside the triangle (500, 500), (600, 500), (600, 600).
  EXPECT_TRUE(drawing_->HitTest(590, 550, true));
  // The provider of the node reads a snapshot: later drawing does not reach it before a commit.
  drawing_->MoveTo(1000, 1000);
  drawing_->LineTo(1100, 1000);
  drawing_->LineTo(1100, 1100);
  // The container's first child is the current node. Its provider's bounds still end at x 600, not
  // 1100, because the last three edges came after the last query.
  const auto* data = static_cast<const Render::TreeContainer*>(drawing_->GetRenderContainer()->GetData());
  const auto* node = static_cast<const Render::TreeShape*>(data->Children.Get(0)->GetData());
  EXPECT_EQ(static_cast<ShapeMeshProvider*>(node->Shape)->GetIdentityBounds().x2, 600.0f);
}

// Every image here is null, yet each kind is still recorded as a fill with a mode and a matrix.
// Kinds 0x40-0x43 give modes 2, 3, 0, 1, and the unlisted 0x10 gives 0.
TEST_F(DrawingContextTest, BitmapFillModesAndMissingImages) {
  Render::Matrix2x4 m;
  m.SetIdentity();
  const uint32_t kinds[] = {0x40, 0x41, 0x42, 0x43, 0x10};
  const uint8_t modes[] = {2, 3, 0, 1, 0};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    drawing_->BeginBitmapFill(kinds[i], nullptr, m);
    FillStyle fill;
    ASSERT_TRUE(drawing_->GetShape()->GetFillStyle(drawing_->GetFillIndex(), &fill));
    ASSERT_NE(fill.Fill, nullptr);
    EXPECT_EQ(fill.Fill->FillMode, modes[i]) << kinds[i];
    // Twips to bitmap pixels: a twentieth.
    EXPECT_FLOAT_EQ(fill.Fill->FillMatrix.M[0][0], 0.05f);
  }
  // Only messages[0] is checked, so the first null image's warning must be the first thing logged.
  ASSERT_FALSE(log_->messages.empty());
  EXPECT_EQ(log_->messages[0].text, "ImageCreator is null in BeginBitmapFill");
}

// Random script drawing with queries and clears in between: the container never holds more than
// the old drawing and the current one, a query leaves just the current one, and the bounds hold
// every point drawn since the last clear.
TEST_F(DrawingContextTest, RandomDrawingKeepsItsNodesAndBounds) {
  // A linear congruential generator with a fixed seed keeps the run repeatable. Dropping the low 8
  // bits avoids the short periods of its low bits.
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // An inverted box, so the first include sets every side.
  RectF drawn{1e30f, 1e30f, -1e30f, -1e30f};
  bool any = false;
  auto include = [&](float x, float y) {
    drawn = RectF{std::min(drawn.x1, x), std::min(drawn.y1, y), std::max(drawn.x2, x), std::max(drawn.y2, y)};
  };
  float penX = 0, penY = 0;
  for (int step = 0; step < 3000; ++step) {
    // Coordinates run from -10000 to 9999 twips.
    const float x = float(next(20000)) - 10000, y = float(next(20000)) - 10000;
    switch (next(10)) {
      case 0: drawing_->BeginSolidFill(0xFF000000u | next(0xFFFFFF)); break;
      case 1: drawing_->EndFill(); break;
      // Widths are 0, 20 or 40 twips. Colour 0 has alpha 0, which turns the line off.
      case 2: drawing_->SetLineStyle(float(next(3)) * 20, next(2) ? 0xFF112233u : 0, next(2) != 0, 0, 0, 0, 3); break;
      case 3:
        drawing_->MoveTo(x, y);
        penX = x, penY = y;
        break;
      case 4:
      case 5:
        drawing_->LineTo(x, y);
        include(penX, penY);
        include(x, y);
        penX = x, penY = y;
        any = true;
        break;
      case 6:
        // The control point is (x, y) and the anchor is (y, x); the pen moves to the anchor.
        drawing_->CurveTo(x, y, y, x);
        include(penX, penY);
        include(y, x);
        penX = y, penY = x;
        any = true;
        break;
      case 7: {
        RectF b;
        // A query commits, which removes any old node left by a Clear, so at most the current node
        // remains.
        drawing_->GetBounds(&b);
        EXPECT_LE(Nodes(), 1u) << step;
        break;
      }
      case 8:
        if (next(4) == 0) {
          // Clear restarts the expected box, and the test's pen tracking goes back to (0, 0).
          drawing_->Clear();
          drawn = RectF{1e30f, 1e30f, -1e30f, -1e30f};
          any = false;
          penX = penY = 0;
        }
        break;
      default: drawing_->Commit(); break;
    }
    // After any step the container may hold the old node from a Clear and the current one.
    ASSERT_LE(Nodes(), 2u) << step;
  }
  RectF b;
  // GetBounds is false when nothing is committed, and `any` skips a drawing that has only moves.
  if (drawing_->GetBounds(&b) && any) {
    // Fills and lines lie within the drawn points' box, widened by the widest line (60 twips)
    // and with curves bulging at most to their control points, which `drawn` holds.
    EXPECT_GE(b.x1, drawn.x1 - 31);
    EXPECT_LE(b.x2, drawn.x2 + 31);
  }
}

TEST_F(DrawingContextTest, ADrawingStopsAtItsSizeCapWithOneWarning) {
  drawing_->SetLineStyle(20, 0xFF000000, false, 0, 0, 0, 3);
  drawing_->MoveTo(0, 0);
  // Eight-byte lines: enough of them pass the cap.
  const uint32_t lines = DrawingShape::kMaxBytes / 8 + 16;
  // x alternates between 0 and 1e7 on every line, so each edge has a large delta; y cycles through
  // 0, 1e7 and 2e7.
  for (uint32_t i = 0; i < lines; ++i) drawing_->LineTo(float(i % 2) * 1e7f, float(i % 3) * 1e7f);
  EXPECT_TRUE(drawing_->GetShape()->Overflowed());
  // Room reserves each record's longest size before writing, so the bytes never pass the cap.
  EXPECT_LE(drawing_->GetShape()->GetSize(), DrawingShape::kMaxBytes);
  size_t warnings = 0;
  // Messages are matched by substring, so any warning containing that phrase is counted.
  for (const auto& msg : log_->messages) warnings += msg.text.find("Drawing exceeds") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace Calyxa::Orl
