#include "uikit/render/mesh/path_bounds.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

TEST(OutlineBoundsTest, LinesAndCurveExtremes) {
  OutlineBounds empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Bounds.x1, 1e30f);

  // A curve from (0, 0) through the control (10, 20) to (20, 0) peaks at t = 1/2: y = 10.
  OutlineBounds bounds;
  bounds.StartPath(0, 0);
  bounds.QuadTo(10, 20, 20, 0);
  EXPECT_FALSE(bounds.IsEmpty());
  EXPECT_EQ(bounds.Bounds, (RectF{0, 0, 20, 10}));
  // A control point on the chord's line has no inner extreme.
  bounds.QuadTo(30, 0, 40, 0);
  EXPECT_EQ(bounds.Bounds, (RectF{0, 0, 40, 10}));
  // x extreme of (40, 0) -> (60, 5) -> (40, 10): t = 1/2, x = 50.
  bounds.QuadTo(60, 5, 40, 10);
  EXPECT_EQ(bounds.Bounds.x2, 50.0f);
  bounds.StartPath(-5, -7);
  bounds.LineTo(-6, 30);
  EXPECT_EQ(bounds.Bounds, (RectF{-6, -7, 50, 30}));
}

TEST(OutlineBoundsTest, UnderAMatrix) {
  // Scale by 2 and move by (100, 50): the same curve's peak moves with it.
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = 2;
  m.M[1][1] = 2;
  m.M[0][3] = 100;
  m.M[1][3] = 50;
  OutlineBounds bounds(&m);
  bounds.StartPath(0, 0);
  bounds.QuadTo(10, 20, 20, 0);
  EXPECT_EQ(bounds.Bounds, (RectF{100, 50, 140, 70}));
  // A quarter turn: (x, y) -> (-y, x); the curve's y peak becomes the x extreme.
  Matrix2x4 turn;
  turn.SetIdentity();
  turn.M[0][0] = 0;
  turn.M[0][1] = -1;
  turn.M[1][0] = 1;
  turn.M[1][1] = 0;
  OutlineBounds turned(&turn);
  turned.StartPath(0, 0);
  turned.QuadTo(10, 20, 20, 0);
  EXPECT_EQ(turned.Bounds, (RectF{-10, 0, 0, 20}));
}

}  // namespace
}  // namespace Calyxa::Render
