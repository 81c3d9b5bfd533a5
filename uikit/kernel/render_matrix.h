#pragma once
// The render matrices and their float operations: identity, the 2D scales, products between
// the 2D and the 3D matrix, the bounds of a transformed rectangle, and comparison. The records
// are rows of four floats, so that each row can be handled as one four-float vector.

namespace Calyxa::Render {

// An axis-aligned rectangle; empty unless x1 < x2 and y1 < y2 (a NaN makes it empty).
struct RectF {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  bool IsEmpty() const { return !(x1 < x2 && y1 < y2); }
  bool operator==(const RectF& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
  bool operator!=(const RectF& o) const { return !(*this == o); }
  // Grows this rectangle to hold `r` as well.
  void Union(const RectF& r);
};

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
  // this = m * this: m applies to a point after the old this.
  Matrix2x4& Append(const Matrix2x4& m);
  // A scaling applied after the matrix: row 0 (translation included) times a, row 1 times b.
  void AppendScaling(float a, float b);
  // The axis-aligned bounds of the four corners of `in` mapped by the matrix.
  void EncloseTransform(RectF* out, const RectF& in) const;

  // Element by element: a NaN differs from everything.
  bool operator==(const Matrix2x4& o) const;
  bool operator!=(const Matrix2x4& o) const { return !(*this == o); }
};

// An affine 3D transform, the translation in column 3.
struct Matrix3x4 {
  float M[3][4];

  void SetIdentity();
  // this = a * b: b applies to a point first.
  void SetProduct(const Matrix3x4& a, const Matrix3x4& b);
  // A times B widened to 4x4 with rows (0, 0, 1, 0) and (0, 0, 0, 1).
  void SetProductWith2D(const Matrix3x4& a, const Matrix2x4& b);
  // M widened as above times P widened with the row (0, 0, 0, 1).
  void SetProduct2DWith(const Matrix2x4& m, const Matrix3x4& p);
  // The x-y bounds of the rectangle, taken in the plane z = 0, mapped by the matrix.
  void EncloseTransform(RectF* out, const RectF& in) const;
};

struct Matrix4x4 {
  float M[4][4];

  void SetIdentity();
};

}  // namespace Calyxa::Render
