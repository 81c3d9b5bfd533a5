#include "uikit/kernel/render_matrix.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

// (x, y) through a 2D matrix.
void RenderMatrixApply(const Matrix2x4& m, float x, float y, float* ox, float* oy) {
  *ox = m.M[0][0] * x + m.M[0][1] * y + m.M[0][3];
  *oy = m.M[1][0] * x + m.M[1][1] * y + m.M[1][3];
}

TEST(RenderMatrix, IdentitiesAndScales) {
  Matrix2x4 m{{{3, 7, 0, 1}, {4, 24, 0, 2}}};
  EXPECT_FLOAT_EQ(m.GetXScale(), 5);
  EXPECT_FLOAT_EQ(m.GetYScale(), 25);
  Matrix2x4 id;
  id.SetIdentity();
  Matrix2x4 copy = m;
  copy.Prepend(id);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(copy.M[i][j], m.M[i][j]);
  }
  Matrix3x4 m3;
  m3.SetIdentity();
  Matrix4x4 m4;
  m4.SetIdentity();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (i < 3) {
        EXPECT_EQ(m3.M[i][j], i == j ? 1.0f : 0.0f);
      }
      EXPECT_EQ(m4.M[i][j], i == j ? 1.0f : 0.0f);
    }
  }
}

TEST(RenderMatrix, PrependAppliesTheArgumentFirst) {
  const Matrix2x4 scale{{{2, 0, 0, 0}, {0, 3, 0, 0}}};
  const Matrix2x4 move{{{1, 0, 5, 10}, {0, 1, 5, 20}}};  // third column not 0 on purpose
  Matrix2x4 m = scale;
  m.Prepend(move);
  float x, y;
  RenderMatrixApply(m, 1, 1, &x, &y);
  EXPECT_FLOAT_EQ(x, 2 * (1 + 10));
  EXPECT_FLOAT_EQ(y, 3 * (1 + 20));
  EXPECT_EQ(m.M[0][2], 0);
  EXPECT_EQ(m.M[1][2], 0);
}

TEST(RenderMatrix, ProductsWithThe2DMatrix) {
  const Matrix2x4 b{{{1, 2, 0, 3}, {4, 5, 0, 6}}};
  const Matrix3x4 a{{{1, 0, 2, 7}, {0, 1, 3, 8}, {1, 1, 4, 9}}};
  Matrix3x4 r;
  r.SetProductWith2D(a, b);
  // Row 2 of A: 1 * (1,2,0,3) + 1 * (4,5,0,6) + (0,0,4,9).
  const float row2[4] = {5, 7, 4, 18};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(r.M[2][j], row2[j]);
  Matrix3x4 q;
  q.SetProduct2DWith(b, a);
  // Row 0 of M: 1 * (1,0,2,7) + 2 * (0,1,3,8) + 0 * row 2 + (0,0,0,3).
  const float row0[4] = {1, 2, 8, 26};
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(q.M[0][j], row0[j]);
    EXPECT_FLOAT_EQ(q.M[2][j], a.M[2][j]);
  }
}

TEST(RenderMatrix, ProductsApplyTheFirstMatrixFirst) {
  const Matrix2x4 translate{{{1, 0, 0, 10}, {0, 1, 0, 0}}};
  const Matrix2x4 scale{{{2, 0, 0, 0}, {0, 2, 0, 0}}};
  Matrix2x4 m;
  m.SetToProduct(translate, scale);
  float x, y;
  RenderMatrixApply(m, 1, 0, &x, &y);
  EXPECT_FLOAT_EQ(x, 22);
  EXPECT_FLOAT_EQ(y, 0);
  // Against applying the matrices one after the other, for a few general ones (the third element
  // of every row, which no point reads, is forced to 0); the result may be one of the operands.
  const Matrix2x4 a{{{0.5f, -2, 9, 3}, {1.5f, 0.25f, 9, -7}}};
  const Matrix2x4 b{{{-1, 3, 9, 0.5f}, {2, 1, 9, 4}}};
  const Matrix2x4 c{{{0, 1, 9, -6}, {-1, 0, 9, 2}}};
  Matrix2x4 three;
  three.SetToProduct3(a, b, c);
  Matrix2x4 inPlace = a;
  inPlace.SetToProduct(inPlace, b);
  for (const float px : {0.0f, 1.0f, -3.5f}) {
    for (const float py : {0.0f, 2.0f, 7.25f}) {
      float ax, ay, bx, by, cx, cy, rx, ry;
      RenderMatrixApply(a, px, py, &ax, &ay);
      RenderMatrixApply(b, ax, ay, &bx, &by);
      RenderMatrixApply(c, bx, by, &cx, &cy);
      RenderMatrixApply(three, px, py, &rx, &ry);
      EXPECT_NEAR(rx, cx, 1e-4);
      EXPECT_NEAR(ry, cy, 1e-4);
      RenderMatrixApply(inPlace, px, py, &rx, &ry);
      EXPECT_NEAR(rx, bx, 1e-4);
      EXPECT_NEAR(ry, by, 1e-4);
    }
  }
  EXPECT_EQ(three.M[0][2], 0.0f);
  EXPECT_EQ(three.M[1][2], 0.0f);
}

}  // namespace
}  // namespace Calyxa::Render
