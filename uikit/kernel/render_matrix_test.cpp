/*
 * Checks the 2D, 3D and 4x4 render matrices, the rectangle and the colour transform against
 * independent references: a local point mapper, corner-by-corner bounds, a double-precision
 * product model and hand-worked numbers. Most tests compare a combined matrix with applying its
 * factors one after another, which pins down the order each product uses. Several cases pass the
 * result as one of its own operands to check aliasing. 2D matrices often carry a nonzero third
 * column to show that it is ignored and left at 0. The bounds test draws 500 cases from a fixed
 * seed, so any failure repeats.
 */
#include "uikit/kernel/render_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace Calyxa::Render {
namespace {

// (x, y) through a 2D matrix.
void RenderMatrixApply(const Matrix2x4& m, float x, float y, float* ox, float* oy) {
  *ox = m.M[0][0] * x + m.M[0][1] * y + m.M[0][3];
  *oy = m.M[1][0] * x + m.M[1][1] * y + m.M[1][3];
}

// The columns (3, 4) and (7, 24) have lengths 5 and 25, so the scales come out exact; prepending
// the identity must then leave every element, translation included, as it was.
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

// With move applied first, (1, 1) goes to (11, 21) and the scale then gives (22, 63); scaling
// first would give (12, 23).
TEST(RenderMatrix, PrependAppliesTheArgumentFirst) {
  const Matrix2x4 scale{{{2, 0, 0, 0}, {0, 3, 0, 0}}};
  const Matrix2x4 move{{{1, 0, 5, 10}, {0, 1, 5, 20}}};  // third column not 0 on purpose
  Matrix2x4 m = scale;
  m.Prepend(move);
  float x, y;
  RenderMatrixApply(m, 1, 1, &x, &y);
  EXPECT_FLOAT_EQ(x, 2 * (1 + 10));
  EXPECT_FLOAT_EQ(y, 3 * (1 + 20));
  // The 5 in move's third column must not reach the product.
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
  // b is widened with the rows (0, 0, 1, 0) and (0, 0, 0, 1), so row 2 of the result must be row 2
  // of a unchanged.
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
  // translate comes first: (1, 0) moves to (11, 0) and doubles to (22, 0), where the other order
  // would give 12.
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
  // Here the output is also the first operand, which the header allows.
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

// The four corners of `in`, mapped one by one, and their bounds: the independent reference for
// EncloseTransform.
RectF RenderMatrixCornerBounds(const float r0[4], const float r1[4], const RectF& in) {
  // Starting from the largest float each way lets the first corner set every bound.
  RectF out{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max()};
  for (float x : {in.x1, in.x2}) {
    for (float y : {in.y1, in.y2}) {
      const float px = r0[0] * x + r0[1] * y + r0[3];
      const float py = r1[0] * x + r1[1] * y + r1[3];
      out.x1 = std::min(out.x1, px);
      out.x2 = std::max(out.x2, px);
      out.y1 = std::min(out.y1, py);
      out.y2 = std::max(out.y2, py);
    }
  }
  return out;
}

TEST(RenderMatrix, EncloseTransformHoldsTheMappedCorners) {
  // A fixed seed keeps the 500 cases the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-50, 50);
  std::uniform_int_distribution<int> turn(0, 3);
  for (int n = 0; n < 500; ++n) {
    Matrix2x4 m;
    if (n % 2 == 0) {
      // A quarter turn, with a scale of either sign on each axis: exact results expected.
      const int q = turn(rng);
      const float c = q == 0 ? 1.f : q == 2 ? -1.f : 0.f, s = q == 1 ? 1.f : q == 3 ? -1.f : 0.f;
      const float sx = any(rng), sy = any(rng);
      // Half the cases use these axis-keeping or axis-swapping matrices; a negative scale flips
      // which corner gives each bound.
      m = Matrix2x4{{{c * sx, -s * sy, 0, any(rng)}, {s * sx, c * sy, 0, any(rng)}}};
    } else {
      m = Matrix2x4{{{any(rng), any(rng), 0, any(rng)}, {any(rng), any(rng), 0, any(rng)}}};
    }
    RectF in{any(rng), any(rng), 0, 0};
    // abs keeps x2 at or right of x1 and y2 at or below y1, so the input rectangle is never
    // inverted.
    in.x2 = in.x1 + std::abs(any(rng));
    in.y2 = in.y1 + std::abs(any(rng));
    RectF got;
    m.EncloseTransform(&got, in);
    const RectF want = RenderMatrixCornerBounds(m.M[0], m.M[1], in);
    EXPECT_EQ(got, want) << n;
    EXPECT_LE(got.x1, got.x2);
    EXPECT_LE(got.y1, got.y2);
    // The 3D form maps the same rectangle in the plane z = 0 through its first two rows.
    const Matrix3x4 m3{{{m.M[0][0], m.M[0][1], any(rng), m.M[0][3]}, {m.M[1][0], m.M[1][1], any(rng), m.M[1][3]}, {1, 2, 3, 4}}};
    RectF got3;
    m3.EncloseTransform(&got3, in);
    EXPECT_EQ(got3, want) << n;
  }
  // A quarter turn swaps width and height.
  const Matrix2x4 quarter{{{0, -1, 0, 0}, {1, 0, 0, 0}}};
  RectF r;
  // (x, y) maps to (-y, x), so the corner (0, 10) gives x = -10 and (40, 0) gives y = 40.
  quarter.EncloseTransform(&r, RectF{0, 0, 40, 10});
  EXPECT_EQ(r, (RectF{-10, 0, 0, 40}));
}

TEST(RenderMatrix, AppendAppliesTheArgumentAfter) {
  const Matrix2x4 m{{{2, 1, 0, 5}, {-1, 3, 0, 7}}};
  Matrix2x4 id;
  id.SetIdentity();
  Matrix2x4 a = m;
  a.Append(id);
  EXPECT_EQ(a, m);
  Matrix2x4 moved = m;
  moved.Append(Matrix2x4{{{1, 0, 9, 10}, {0, 1, 9, 20}}});
  const Matrix2x4 want{{{2, 1, 0, 15}, {-1, 3, 0, 27}}};
  EXPECT_EQ(moved, want) << "a translation adds to the translation only; the third column stays 0";
  // Against two mappings in a row.
  const Matrix2x4 after{{{0.5f, -2, 0, 1}, {4, 0.25f, 0, -3}}};
  Matrix2x4 both = m;
  both.Append(after);
  float x, y, x2, y2;
  RenderMatrixApply(m, 3, -2, &x, &y);
  RenderMatrixApply(after, x, y, &x2, &y2);
  RenderMatrixApply(both, 3, -2, &x, &y);
  EXPECT_FLOAT_EQ(x, x2);
  EXPECT_FLOAT_EQ(y, y2);
}

TEST(RenderMatrix, AppendScalingScalesTheRowsTranslationIncluded) {
  Matrix2x4 m{{{1, 2, 0, 3}, {4, 5, 0, 6}}};
  // Row 0 (1, 2, 0, 3) is doubled and row 1 (4, 5, 0, 6) tripled, translations included.
  m.AppendScaling(2, 3);
  EXPECT_EQ(m, (Matrix2x4{{{2, 4, 0, 6}, {12, 15, 0, 18}}}));
}

TEST(RenderMatrix, ComparisonSeesEveryElementAndNaN) {
  const Matrix2x4 m{{{1, 2, 0, 3}, {4, 5, 0, 6}}};
  for (int i = 0; i < 8; ++i) {
    Matrix2x4 other = m;
    // i / 4 and i % 4 walk all eight elements, the unused third column included, so comparison may
    // skip none.
    other.M[i / 4][i % 4] += 1;
    EXPECT_TRUE(other != m) << i;
  }
  Matrix2x4 nan = m;
  nan.M[1][3] = std::numeric_limits<float>::quiet_NaN();
  // A NaN is unequal even to itself, so the same matrix compares unequal to itself.
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(m != m);
}

TEST(RenderMatrix, ThreeDProductAppliesTheRightFactorFirst) {
  const Matrix3x4 a{{{1, 2, 0, 1}, {0, 1, -1, 2}, {3, 0, 1, 3}}};
  const Matrix3x4 b{{{0, -1, 0, 4}, {1, 0, 0, 5}, {0, 0, 2, 6}}};
  Matrix3x4 ab;
  // Comparing a * b with applying b and then a confirms that b is the factor that reaches the
  // point first.
  ab.SetProduct(a, b);
  auto apply = [](const Matrix3x4& m, const float p[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m.M[i][0] * p[0] + m.M[i][1] * p[1] + m.M[i][2] * p[2] + m.M[i][3];
  };
  const float p[3] = {1, -2, 3};
  float viaB[3], viaBoth[3], direct[3];
  apply(b, p, viaB);
  apply(a, viaB, viaBoth);
  apply(ab, p, direct);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(direct[i], viaBoth[i]) << i;
  Matrix3x4 self = a;
  self.SetProduct(self, b);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(self.M[i][j], ab.M[i][j]) << "the result may be an operand";
  }
}

TEST(RenderMatrix, RectangleEmptinessAndUnion) {
  EXPECT_TRUE((RectF{}).IsEmpty());
  EXPECT_TRUE((RectF{0, 0, 5, 0}).IsEmpty());
  // NaN fails the x1 < x2 test, so the rectangle counts as empty.
  EXPECT_TRUE((RectF{0, 0, std::numeric_limits<float>::quiet_NaN(), 5}).IsEmpty());
  EXPECT_FALSE((RectF{0, 0, 5, 5}).IsEmpty());
  RectF u{0, 0, 5, 5};
  // Union keeps the smaller x1 and y1 and the larger x2 and y2: (-2, 0) and (5, 9).
  u.Union(RectF{-2, 3, 4, 9});
  EXPECT_EQ(u, (RectF{-2, 0, 5, 9}));
}

// Four multipliers, then four additions, each in red, green, blue, alpha order.
Cxform CxformOf(float rm, float gm, float bm, float am, float ra, float ga, float ba, float aa) {
  Cxform c;
  const float v[2][4] = {{rm, gm, bm, am}, {ra, ga, ba, aa}};
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 4; ++i) c.M[r][i] = v[r][i];
  }
  return c;
}

TEST(RenderCxform, IdentityAndComparison) {
  Cxform id;
  EXPECT_TRUE(id.IsIdentity());
  EXPECT_FALSE(CxformOf(1, 1, 1, 1, 0, 0, 0.5f, 0).IsIdentity());
  EXPECT_TRUE(id == CxformOf(1, 1, 1, 1, 0, 0, 0, 0));
  Cxform nan;
  nan.M[Cxform::Add][2] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != id);
}

TEST(RenderCxform, AppendAppliesTheArgumentAfter) {
  Cxform halfAlpha = CxformOf(1, 1, 1, 0.5f, 0, 0, 0, 0);
  Cxform twice = halfAlpha;
  twice.Append(halfAlpha);
  // Multipliers compose by product: 0.5 × 0.5.
  EXPECT_EQ(twice.M[Cxform::Mult][3], 0.25f);
  // The first transform's add is scaled by the second's multiply; the second's add stays.
  const Cxform first = CxformOf(2, 1, 1, 1, 0.1f, 0.2f, 0, 0);
  const Cxform second = CxformOf(0.5f, 3, 1, 1, 0.25f, 0, 0.5f, 0);
  Cxform c = first;
  c.Append(second);
  EXPECT_EQ(c, CxformOf(1, 3, 1, 1, 0.1f * 0.5f + 0.25f, 0.2f * 3, 0.5f, 0));
  // The same against mapping a colour twice.
  const float colour = 0.3f;
  // Colour 0.3 doubles and gains 0.1 to reach 0.7, then halves and gains 0.25 to reach 0.6; the
  // combined 0.3 × 1 + 0.3 gives the same.
  const float viaBoth = (colour * 2 + 0.1f) * 0.5f + 0.25f;
  EXPECT_FLOAT_EQ(colour * c.M[Cxform::Mult][0] + c.M[Cxform::Add][0], viaBoth);
  Cxform d;
  d.SetToAppend(first, second);
  EXPECT_EQ(d, c);
}

TEST(RenderCxform, NormalizeAddTurns255IntoOne) {
  // Additions of 255, 51 and -255 become 1, 0.2 and -1, while the multiplier row is left alone.
  Cxform c = CxformOf(1, 1, 1, 1, 255, 0, 51, -255);
  c.NormalizeAdd();
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][0], 1);
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][2], 0.2f);
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][3], -1);
  EXPECT_EQ(c.M[Cxform::Mult][0], 1);
}

TEST(RenderMatrix, ThreeDInverseUndoesTheMatrix) {
  // memcmp compares bits, so the in-place and separate inverses must match exactly, not within a
  // tolerance.
  auto same = [](const Matrix3x4& a, const Matrix3x4& b) { return std::memcmp(a.M, b.M, sizeof(a.M)) == 0; };
  Matrix3x4 m;
  m.SetIdentity();
  const float values[3][4] = {{2, 0.5f, 0, 10}, {-1, 3, 0.25f, -4}, {0.5f, 0, 1.5f, 7}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) m.M[i][j] = values[i][j];
  }
  Matrix3x4 inverse, product;
  m.GetInverse(&inverse);
  // inverse × m should give the identity with zero translation, within 1e-5 for float rounding.
  product.SetProduct(inverse, m);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.M[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
  }
  // Inverting in place through the same object works on a copy.
  m.GetInverse(&m);
  EXPECT_TRUE(same(m, inverse));
  // A singular 3x3 part: identity with the translation negated.
  Matrix3x4 flat;
  // Zeroing every element of the 3x3 part makes its determinant exactly 0, which triggers the
  // negated-translation result.
  for (auto& row : flat.M) row[0] = row[1] = row[2] = 0;
  flat.M[0][3] = 1, flat.M[1][3] = -2, flat.M[2][3] = 3;
  flat.GetInverse(&inverse);
  Matrix3x4 expected;
  expected.SetIdentity();
  expected.M[0][3] = -1, expected.M[1][3] = 2, expected.M[2][3] = -3;
  EXPECT_TRUE(same(inverse, expected));
}

}  // namespace
}  // namespace Calyxa::Render

namespace Calyxa::Render {
namespace {

// The 4x4 helpers against a double-precision model of the same formulas.
TEST(RenderMatrix4x4, ProductsAgainstADoubleModel) {
  // Fixed formulas fill the operands with mixed signs and fractions; nothing here depends on a
  // random source.
  Matrix4x4 a, b;
  Matrix3x4 c;
  Matrix2x4 d;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a.M[i][j] = float(i * 4 + j + 1) * 0.25f - 1.5f;
      b.M[i][j] = float((i + 2) * (j + 3) % 7) - 2.0f;
      if (i < 3) c.M[i][j] = float(i - j) * 0.5f + 0.125f;
      if (i < 2) d.M[i][j] = float(i + j) - 0.75f;
    }
  }
  Matrix4x4 r;
  r.SetProduct(a, b);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double e = 0;
      // The reference sums in double, so EXPECT_NEAR measures only the float rounding of
      // SetProduct.
      for (int k = 0; k < 4; ++k) e += double(a.M[i][k]) * b.M[k][j];
      EXPECT_NEAR(r.M[i][j], e, 1e-5) << i << j;
    }
  }
  r.SetProduct(a, c);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // c widened by (0, 0, 0, 1) adds a[i][3] to column 3 only; columns 0 to 2 get nothing from
      // that row.
      double e = (j == 3) ? a.M[i][3] : 0;
      for (int k = 0; k < 3; ++k) e += double(a.M[i][k]) * c.M[k][j];
      EXPECT_NEAR(r.M[i][j], e, 1e-5) << i << j;
    }
  }
  // With the identity 3x4 the product is the 4x4 itself, fourth column included.
  Matrix3x4 identity;
  identity.SetIdentity();
  r.SetProduct(a, identity);
  EXPECT_EQ(r, a);
  // Rows 0 and 1 come from d times b; rows 2 and 3 must be copied from b bit for bit, hence
  // EXPECT_EQ.
  r.SetProduct(d, b);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 2; ++i) {
      double e = 0;
      for (int k = 0; k < 4; ++k) e += double(d.M[i][k]) * b.M[k][j];
      EXPECT_NEAR(r.M[i][j], e, 1e-5);
    }
    EXPECT_EQ(r.M[2][j], b.M[2][j]);
    EXPECT_EQ(r.M[3][j], b.M[3][j]);
  }
}

TEST(RenderMatrix4x4, EncloseAndProject) {
  // A 2D scale and translation as a 4x4: the same bounds as the 2D transform.
  Matrix2x4 m2 = {{{2, 0, 0, 5}, {0, -3, 0, 7}}};
  Matrix4x4 m4;
  // The -3 flips y: 2..6 maps to 1..-11, and both forms must reorder the bounds to -11..1.
  m4.SetFrom2D(m2);
  RectF in{1, 2, 4, 6}, a, b;
  m4.EncloseTransform(&a, in);
  m2.EncloseTransform(&b, in);
  EXPECT_EQ(a, b);
  // A perspective divide: w = 1 + x / 10.
  Matrix4x4 p;
  p.SetIdentity();
  // Corners (10, 0) and (10, 10) get w = 2 and land at (5, 0) and (5, 5); (0, 10) keeps w = 1,
  // which sets y2 = 10.
  p.M[3][0] = 0.1f;
  p.EncloseTransform(&a, RectF{0, 0, 10, 10});
  EXPECT_FLOAT_EQ(a.x2, 5.0f);
  EXPECT_FLOAT_EQ(a.y2, 10.0f);
  EXPECT_FLOAT_EQ(a.y1, 0.0f);
  // The identity maps (-1, 1) to the viewport's origin and (1, -1) to its far corner.
  Matrix4x4 id;
  id.SetIdentity();
  float out[8];
  // With y1 = 1 above y2 = -1 the rectangle is empty by IsEmpty, yet its corners still project:
  // (-1, 1) to (0, 0), (1, 1) to (640, 0) and (1, -1) to (640, 480).
  id.ProjectToViewport(out, RectF{-1, 1, 1, -1}, 640, 480);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 0);
  EXPECT_FLOAT_EQ(out[2], 640);
  EXPECT_FLOAT_EQ(out[3], 0);
  EXPECT_FLOAT_EQ(out[4], 640);
  EXPECT_FLOAT_EQ(out[5], 480);
}

}  // namespace
}  // namespace Calyxa::Render
