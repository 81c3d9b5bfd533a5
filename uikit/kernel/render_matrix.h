#pragma once
// The render matrices and colour transform with their float operations: identity, the 2D
// scales, products of 2D and 3D matrices, the bounds of a transformed rectangle, comparison, and
// the colour transform that tints what the matrices place. The records are rows of four floats,
// so that each row can be handled as one four-float vector.

#include <cstdint>

namespace Calyxa::Render {

// An axis-aligned rectangle; empty unless x1 < x2 and y1 < y2 (a NaN makes it empty).
struct RectF {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  bool IsEmpty() const { return !(x1 < x2 && y1 < y2); }
  bool operator==(const RectF& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
  bool operator!=(const RectF& o) const { return !(*this == o); }
  // Grows this rectangle to hold `r` as well.
  void Union(const RectF& r);
  // When the two overlap (touching edges count) this becomes their intersection, else
  // (0, 0, 0, 0).
  void Intersect(const RectF& r);
  bool IsPoint() const { return x1 == x2 && y1 == y2; }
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
  // this = second * first: the transform that applies `first`, then `second`. Either may be
  // this matrix itself.
  void SetToProduct(const Matrix2x4& first, const Matrix2x4& second);
  // this = third * second * first.
  void SetToProduct3(const Matrix2x4& first, const Matrix2x4& second, const Matrix2x4& third);
  // A scaling applied after the matrix: row 0 (translation included) times a, row 1 times b.
  void AppendScaling(float a, float b);
  // The axis-aligned bounds of the four corners of `in` mapped by the matrix.
  void EncloseTransform(RectF* out, const RectF& in) const;
  // this = the inverse of m, which must be another matrix. A determinant of exactly 0 gives the
  // identity with the negated translation.
  void SetInverse(const Matrix2x4& m);
  // out = inverse(this) × (x, y), the inverse as SetInverse makes it.
  void TransformByInverse(float out[2], float x, float y) const;
  // this = R * this, R the rotation by `angle` radians: (cos, -sin / sin, cos).
  void AppendRotation(float angle);
  // The affine map that takes the three corners of triangle `a` to those of `b` (x0, y0, x1,
  // y1, x2, y2 each).
  void SetTriangleMap(const float a[6], const float b[6]);
  // The values of a mesh key: the lengths of the two columns, and the skew ratio of the
  // sheared unit square (1 unskewed). False for a degenerate 2x2 part. With `canonical`, also
  // the matrix of the key's scale and shear whose longest stretched direction lies on the y
  // axis. Exact division: keys must match alike on every processor.
  bool GetKeyScale(float out[3], Matrix2x4* canonical = nullptr) const;

  // Element by element: a NaN differs from everything.
  bool operator==(const Matrix2x4& o) const;
  bool operator!=(const Matrix2x4& o) const { return !(*this == o); }
};

// Colour transform: a channel c becomes c * multiply + add, for red, green, blue and alpha.
// M[Mult] holds the four multipliers, M[Add] the four additions, which count in 0..1 once
// normalised.
struct Cxform {
  enum { Mult = 0, Add = 1 };
  float M[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};

  // All eight values equal; a NaN is never equal.
  bool operator==(const Cxform& o) const;
  bool operator!=(const Cxform& o) const { return !(*this == o); }
  bool IsIdentity() const { return *this == Cxform(); }
  // this followed by c.
  void Append(const Cxform& c) { SetToAppend(*this, c); }
  // this = a followed by b: multiply a x b, add b.add + a.add x b.multiply. Either may be this.
  void SetToAppend(const Cxform& a, const Cxform& b);
  // Additions read from movies count in 0..255; the kit works with 0..1.
  void NormalizeAdd() {
    for (float& a : M[Add]) a *= 1.0f / 255.0f;
  }
};

// Two 32-bit colours blended channel by channel: each of the four bytes becomes
// int((b - a) * t + a + 0.5), computed in float (gradients and colour transforms in between).
uint32_t LerpColor(uint32_t a, uint32_t b, float t);

// An affine 3D transform, the translation in column 3.
struct Matrix3x4 {
  float M[3][4];

  void SetIdentity();
  // this = a * b: b applies to a point first.
  void SetProduct(const Matrix3x4& a, const Matrix3x4& b);
  // this = this * m: m applies to a point first. m may be this matrix.
  void Prepend(const Matrix3x4& m);
  // A times B widened to 4x4 with rows (0, 0, 1, 0) and (0, 0, 0, 1).
  void SetProductWith2D(const Matrix3x4& a, const Matrix2x4& b);
  // M widened as above times P widened with the row (0, 0, 0, 1).
  void SetProduct2DWith(const Matrix2x4& m, const Matrix3x4& p);
  // The x-y bounds of the rectangle, taken in the plane z = 0, mapped by the matrix.
  void EncloseTransform(RectF* out, const RectF& in) const;
  // The inverse of the affine matrix (the 3x3 part by cofactors, the translation mapped back);
  // a 3x3 part whose determinant is exactly 0 gives the identity with the translation negated.
  void GetInverse(Matrix3x4* out) const;
};

struct Matrix4x4 {
  float M[4][4];

  void SetIdentity();
  // this = a * b: row i is the sum over k of a[i][k] times row k of b. Either may be this.
  void SetProduct(const Matrix4x4& a, const Matrix4x4& b);
  // The same with b widened by the row (0, 0, 0, 1).
  void SetProduct(const Matrix4x4& a, const Matrix3x4& b);
  // Rows 0 and 1 are the rows of m (as four-float rows) times b; rows 2 and 3 are those of b.
  void SetProduct(const Matrix2x4& m, const Matrix4x4& b);
  // M widened by the rows (0, 0, 1, 0) and (0, 0, 0, 1).
  void SetFrom2D(const Matrix2x4& m);
  // The corners (x, y, 0, 1) of `in` mapped and divided by their w; the bounds of the four.
  // No w is checked: callers keep the rectangle in front of the viewer.
  void EncloseTransform(RectF* out, const RectF& in) const;
  // The corners (x1, y1), (x2, y1), (x2, y2) mapped, divided by w and placed in a viewport:
  // ((nx + 1) width / 2, (1 - ny) height / 2), as out[0..5]; out[6..7] are left for callers to
  // ignore.
  void ProjectToViewport(float out[8], const RectF& in, float width, float height) const;
  // The general inverse by cofactors. A determinant of exactly 0 gives the identity with the
  // translation (elements 3, 7, 11) negated; a NaN determinant inverts as any other.
  void GetInverse(Matrix4x4* out) const;
  void SetInverse(const Matrix4x4& m) { m.GetInverse(this); }
  // The matrix times the column (x, y, z, w).
  void Transform(float out[4], float x, float y, float z, float w) const;
  bool operator==(const Matrix4x4& o) const;
  bool operator!=(const Matrix4x4& o) const { return !(*this == o); }
};

}  // namespace Calyxa::Render
