#pragma once
// The render matrices' float operations that hosts call by name: identity, the 2D scales, the
// 2D prepend and products, and the two products between the 2D and the 3D matrix; and the colour
// transform that tints what they place.

namespace Calyxa::Render {

// Rows (a, b, 0, tx) and (c, d, 0, ty): (x, y) maps to (a x + b y + tx, c x + d y + ty).
struct Matrix2x4 {
  float M[2][4];

  void SetIdentity();
  // Length of the first column, sqrt(a^2 + c^2).
  float GetXScale() const;
  // Length of the second column, sqrt(b^2 + d^2).
  float GetYScale() const;
  // this = this * m: m applies to a point first.
  Matrix2x4& Prepend(const Matrix2x4& m);
  // this = second * first: the transform that applies `first`, then `second`. Either may be
  // this matrix itself.
  void SetToProduct(const Matrix2x4& first, const Matrix2x4& second);
  // this = third * second * first.
  void SetToProduct3(const Matrix2x4& first, const Matrix2x4& second, const Matrix2x4& third);
};

// Colour transform: a channel c becomes c * multiply + add, for red, green, blue and alpha.
// M[0] holds the four multipliers, M[1] the four additions.
struct Cxform {
  float M[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};

  // Additions read from movies count in 0..255; the kit works with 0..1.
  void NormalizeAdd() {
    for (float& a : M[1]) a *= 1.0f / 255.0f;
  }
};

// An affine 3D transform, the translation in column 3.
struct Matrix3x4 {
  float M[3][4];

  void SetIdentity();
  // A times B widened to 4x4 with rows (0, 0, 1, 0) and (0, 0, 0, 1).
  void SetProductWith2D(const Matrix3x4& a, const Matrix2x4& b);
  // M widened as above times P widened with the row (0, 0, 0, 1).
  void SetProduct2DWith(const Matrix2x4& m, const Matrix3x4& p);
};

struct Matrix4x4 {
  float M[4][4];

  void SetIdentity();
};

}  // namespace Calyxa::Render
