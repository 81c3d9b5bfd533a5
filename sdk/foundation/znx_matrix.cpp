/*
 * Implements the 4x4 matrix kept as four row vectors in the ZnxAffineMatrix layout. TRS and TQS
 * constructors build an affine matrix and copy all sixteen doubles from it. Sums, scaling and
 * negation work row by row. The product, inverse and comparison use all sixteen elements, while
 * Determinant and MultiplyNormalize use only the 3x3 part plus column 3 and row 3. Look-at
 * builders set an orthonormal basis plus eye translation. Decomposition splits translation, scale,
 * shear, rotation and reflection sign from the first three rows by Gram-Schmidt.
 */
#include "sdk/foundation/znx_matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

ZnxMatrix::ZnxMatrix() { SetIdentity(); }

// Copies sixteen doubles straight from the affine matrix's storage, so its column 3 comes across
// exactly as stored.
ZnxMatrix::ZnxMatrix(const ZnxAffineMatrix& m) { std::memcpy(Data(), m.Data(), 16 * sizeof(double)); }

ZnxMatrix::ZnxMatrix(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s) {
  SetTRS(t, r, s);
}

ZnxMatrix::ZnxMatrix(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s) {
  SetTQS(t, q, s);
}

ZnxMatrix::ZnxMatrix(double m00, double m01, double m02, double m03, double m10, double m11,
                     double m12, double m13, double m20, double m21, double m22, double m23,
                     double m30, double m31, double m32, double m33) {
  mRows[0].Set(m00, m01, m02, m03);
  mRows[1].Set(m10, m11, m12, m13);
  mRows[2].Set(m20, m21, m22, m23);
  mRows[3].Set(m30, m31, m32, m33);
}

// Builds the transform through ZnxAffineMatrix, so rotation order and units follow that class.
void ZnxMatrix::SetTRS(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s) {
  *this = ZnxMatrix(ZnxAffineMatrix(t, r, s));
}

void ZnxMatrix::SetTQS(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s) {
  *this = ZnxMatrix(ZnxAffineMatrix(t, q, s));
}

ZnxVector4 ZnxMatrix::GetColumn(int i) const {
  return ZnxVector4(mRows[0][i], mRows[1][i], mRows[2][i], mRows[3][i]);
}

void ZnxMatrix::SetColumn(int i, const ZnxVector4& v) {
  for (int r = 0; r < 4; ++r) mRows[r][i] = v[r];
}

void ZnxMatrix::SetIdentity() {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) mRows[r][c] = r == c ? 1.0 : 0.0;
  }
}

ZnxMatrix ZnxMatrix::operator+(const ZnxMatrix& b) const { return ZnxMatrix(*this) += b; }
ZnxMatrix ZnxMatrix::operator-(const ZnxMatrix& b) const { return ZnxMatrix(*this) -= b; }
ZnxMatrix& ZnxMatrix::operator+=(const ZnxMatrix& b) {
  for (int r = 0; r < 4; ++r) mRows[r] += b.mRows[r];
  return *this;
}
ZnxMatrix& ZnxMatrix::operator-=(const ZnxMatrix& b) {
  for (int r = 0; r < 4; ++r) mRows[r] -= b.mRows[r];
  return *this;
}
ZnxMatrix ZnxMatrix::MultiplyScalar(double x) const { return ZnxMatrix(*this).MultiplyScalarInPlace(x); }
ZnxMatrix& ZnxMatrix::MultiplyScalarInPlace(double x) {
  for (int r = 0; r < 4; ++r) mRows[r] *= x;
  return *this;
}
ZnxMatrix ZnxMatrix::Negate() const {
  ZnxMatrix out;
  for (int r = 0; r < 4; ++r) out.mRows[r] = -mRows[r];
  return out;
}

// Element (r, col) is row r of b times column col of this, so with row-vector points p * (this *
// b) equals (p * b) * this and b is applied first. Example: translate-10 times scale-3 maps
// (1,1,1) to (3,3,3), then to (13,3,3).
ZnxMatrix ZnxMatrix::operator*(const ZnxMatrix& b) const {
  ZnxMatrix c;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      c.mRows[r][col] = b.mRows[r][0] * mRows[0][col] + b.mRows[r][1] * mRows[1][col] +
                        b.mRows[r][2] * mRows[2][col] + b.mRows[r][3] * mRows[3][col];
    }
  }
  return c;
}

// The product is built in a separate matrix before assignment, so m *= m reads no overwritten
// elements.
ZnxMatrix& ZnxMatrix::operator*=(const ZnxMatrix& b) {
  *this = *this * b;
  return *this;
}

ZnxMatrix ZnxMatrix::Transpose() const {
  ZnxMatrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.mRows[r][c] = mRows[c][r];
  }
  return out;
}

ZnxMatrix ZnxMatrix::Inverse() const {
  // The inverse of the transpose is the transpose of the inverse, so the stored array is
  // inverted as it stands: Gauss-Jordan elimination with partial pivoting.
  double a[4][8];
  // Augmented array [M | I]; once elimination turns the left half into I, the right half holds the
  // inverse.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = mRows[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    // Partial pivoting takes the largest absolute value in this column from the diagonal down; on
    // equal values the upper row stays.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // Only an exact zero pivot counts as singular; it returns the identity, as the header states.
    if (a[pivot][col] == 0.0) return ZnxMatrix();
    // Swaps whole eight-column rows so the identity half follows its row.
    if (pivot != col) std::swap(a[pivot], a[col]);
    double p = a[col][col];
    // Scales the pivot row so the pivot becomes 1 before it is used to clear the column.
    for (int c = 0; c < 8; ++c) a[col][c] /= p;
    // Clears this column in every other row, above and below, so no back substitution is needed.
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  ZnxMatrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.mRows[r][c] = a[r][c + 4];
  }
  return out;
}

double ZnxMatrix::Determinant() const {
  const ZnxVector4* m = mRows;
  // Cofactor expansion down column 0 of the upper-left 3x3 only; diag(2,3,4,5) gives 24, ignoring
  // the 5.
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
         m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}

ZnxVector4 ZnxMatrix::MultiplyNormalize(const ZnxVector4& p) const {
  const ZnxVector4* m = mRows;
  // The point is taken with w = 1 whatever p[3] holds; h is its product with column 3. Example:
  // with (2,3) = 1 and (3,3) = 0, point (4,6,2) gives h = 2 and result (2,3,1).
  double h = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
  double inv = 1.0 / h;
  ZnxVector4 out(0.0, 0.0, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) {
    out[c] = (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]) * inv;
  }
  return out;
}

// f is forward, s = up × f is side and u = f × s is up. They fill columns 0..2, so rows hold the
// transposed basis. Row 3 holds the negated projections of eye, so eye maps to the origin.
// Example: eye (0,0,-5) and direction (0,0,3) give f = (0,0,1), so the origin maps to z = 5.
void ZnxMatrix::SetLookDirection(const ZnxVector4& eye, const ZnxVector4& direction,
                                 const ZnxVector4& up) {
  ZnxVector4 f = direction;
  f.Normalize();
  ZnxVector4 s = up.CrossProduct(f);
  s.Normalize();
  ZnxVector4 u = f.CrossProduct(s);
  mRows[0].Set(s[0], u[0], f[0], 0.0);
  mRows[1].Set(s[1], u[1], f[1], 0.0);
  mRows[2].Set(s[2], u[2], f[2], 0.0);
  mRows[3].Set(-s.DotProduct(eye), -u.DotProduct(eye), -f.DotProduct(eye), 1.0);
}

void ZnxMatrix::SetLookDirectionRightHanded(const ZnxVector4& eye, const ZnxVector4& direction,
                                            const ZnxVector4& up) {
  // Negating the direction turns forward into -z; the same eye then maps the origin to z = -5.
  SetLookDirection(eye, -direction, up);
}

void ZnxMatrix::SetLookTarget(const ZnxVector4& eye, const ZnxVector4& target,
                              const ZnxVector4& up) {
  SetLookDirection(eye, target - eye, up);
}

void ZnxMatrix::SetLookTargetRightHanded(const ZnxVector4& eye, const ZnxVector4& target,
                                         const ZnxVector4& up) {
  SetLookDirection(eye, eye - target, up);
}

ZnxAffineMatrix ZnxMatrix::DecomposeCommon(ZnxVector4& t, ZnxVector4& shear, ZnxVector4& s,
                                           double& sign) const {
  // Translation is row 3 with w set to 1. Rows 0..2 are made orthonormal in turn, and each row's
  // length becomes its scale.
  t.Set(mRows[3][0], mRows[3][1], mRows[3][2], 1.0);
  ZnxVector4 r0 = mRows[0], r1 = mRows[1], r2 = mRows[2];
  s[0] = r0.Length();
  r0 /= s[0];
  // a is row 1's lean towards row 0; shear[0] = a / s[1]. Example: rows (1,0,0) and (0.5,1,0) give
  // a = 0.5, row 1 becomes (0,1,0), s[1] = 1 and shear[0] = 0.5.
  double a = r0.DotProduct(r1);
  r1 -= r0 * a;
  s[1] = r1.Length();
  r1 /= s[1];
  shear[0] = a / s[1];
  double b = r2.DotProduct(r0), c = r2.DotProduct(r1);
  r2 -= r0 * b;
  r2 -= r1 * c;
  s[2] = r2.Length();
  r2 /= s[2];
  shear[1] = b / s[2];
  shear[2] = c / s[2];
  ZnxAffineMatrix rotation;
  rotation.SetRow(0, r0);
  rotation.SetRow(1, r1);
  rotation.SetRow(2, r2);
  // Scales are lengths and so never negative; a reflection shows up only as a negative
  // determinant. The rotation is then negated, element (3,3) is set back to 1 and sign becomes -1.
  // A zero determinant leaves sign as it was.
  double d = rotation.Determinant();
  if (d > 0.0) {
    sign = 1.0;
  } else if (d < 0.0) {
    sign = -1.0;
    rotation = rotation.Negate();
    rotation[3][3] = 1.0;
  }
  return rotation;
}

void ZnxMatrix::Decompose(ZnxVector4& t, ZnxVector4& r, ZnxVector4& shear, ZnxVector4& s,
                          double& sign) const {
  r = DecomposeCommon(t, shear, s, sign).GetRotation();
}

void ZnxMatrix::DecomposeQuaternion(ZnxVector4& t, ZnxQuaternion& q, ZnxVector4& shear,
                                    ZnxVector4& s, double& sign) const {
  q = DecomposeCommon(t, shear, s, sign).GetQuaternion();
}

int ZnxMatrix::Compare(const ZnxMatrix& b, double tolerance) const {
  // Zero tolerance compares raw bytes and gives memcmp's sign, so 0.0 and -0.0 differ. Otherwise
  // the result is only 0 or 1.
  if (tolerance == 0.0) return std::memcmp(Data(), b.Data(), 16 * sizeof(double));
  const double* x = Data();
  const double* y = b.Data();
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(x[i] - y[i]) > tolerance) return 1;
  }
  return 0;
}

int ZnxMatrix::Compare(const ZnxAffineMatrix& b, double tolerance) const {
  // The affine matrix is widened first, so its column 3 is compared too.
  return Compare(ZnxMatrix(b), tolerance);
}
