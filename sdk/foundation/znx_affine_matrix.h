#pragma once
// Affine transform in row layout: rows 0..2 are the images of the X, Y and Z axes (rotation
// times scaling), row 3 the translation. A point maps to x*row0 + y*row1 + z*row2 + row3, so
// A * B applies B first. Angles are degrees; Euler XYZ means X first, about fixed axes.

#include <cstddef>
#include <cstdint>

#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

// Euler orders of the ordered conversions; angles are given in the order of application.
enum ZnxEulerOrder : int32_t {
  eZnxEulerXYZ = 0,
  eZnxEulerXZY = 1,
  eZnxEulerYZX = 2,
  eZnxEulerYXZ = 3,
  eZnxEulerZXY = 4,
  eZnxEulerZYX = 5,
};

class ZnxAffineMatrix {
 public:
  ZnxAffineMatrix();
  ZnxAffineMatrix(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s);
  ZnxAffineMatrix(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s);
  ZnxAffineMatrix(const ZnxAffineMatrix&) = default;
  ZnxAffineMatrix& operator=(const ZnxAffineMatrix&) = default;

  double Get(int row, int column) const { return mRows[row][column]; }
  ZnxVector4 GetRow(int i) const { return mRows[i]; }
  ZnxVector4 GetColumn(int i) const;
  void SetRow(int i, const ZnxVector4& v) { mRows[i] = v; }
  double* Data() { return mRows[0].Data(); }
  const double* Data() const { return mRows[0].Data(); }
  ZnxVector4& operator[](int i) { return mRows[i]; }
  const ZnxVector4& operator[](int i) const { return mRows[i]; }

  ZnxVector4 GetTranslation() const;
  // Row lengths, all negated when the axes are mirrored.
  ZnxVector4 GetScaling() const;
  ZnxVector4 GetRotation() const;
  ZnxQuaternion GetQuaternion() const;

  void SetIdentity();
  void SetTRS(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s);
  void SetTQS(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s);
  // Each rebuilds the matrix from its decomposition with one component replaced: shear and a
  // non-affine column 3 are lost.
  void SetTranslation(const ZnxVector4& t);
  void SetRotation(const ZnxVector4& r);
  void SetQuaternion(const ZnxQuaternion& q);
  void SetScaling(const ZnxVector4& s);

  void SetTranslationOnly(const ZnxVector4& t);
  void SetRotationOnlyXYZ(const ZnxVector4& r);
  void SetQuaternionOnly(const ZnxQuaternion& q);
  ZnxVector4 GetRotationOnly() const;
  ZnxQuaternion GetQuaternionOnly() const;
  // Resets to identity first. An order outside 0..5 is taken as XYZ.
  void SetRotationOnlyInOrder(const ZnxVector4& angles, int order);
  ZnxVector4 GetRotationOnlyInOrder(int order) const;
  static void SetEulerThreshold(double threshold);
  static double GetEulerThreshold();

  ZnxAffineMatrix Multiply(const ZnxAffineMatrix& b) const;
  ZnxAffineMatrix& MultiplyInPlace(const ZnxAffineMatrix& b);
  ZnxAffineMatrix operator*(const ZnxAffineMatrix& b) const { return Multiply(b); }
  ZnxAffineMatrix& operator*=(const ZnxAffineMatrix& b) { return MultiplyInPlace(b); }
  ZnxVector4 MultiplyPoint(const ZnxVector4& p) const;
  ZnxVector4 MultiplyRotation(const ZnxVector4& r) const;
  ZnxVector4 MultiplyScaling(const ZnxVector4& s) const;
  ZnxQuaternion MultiplyQuaternion(const ZnxQuaternion& q) const;
  ZnxAffineMatrix MultiplyScalar(double x) const;
  ZnxAffineMatrix DivideScalar(double x) const { return MultiplyScalar(1.0 / x); }
  ZnxAffineMatrix& MultiplyScalarInPlace(double x);
  ZnxAffineMatrix& DivideScalarInPlace(double x) { return MultiplyScalarInPlace(1.0 / x); }
  void ScaleRowsInPlace(const ZnxVector4& v);
  ZnxAffineMatrix Negate() const;
  // Identity when the 3x3 determinant is within 2^-52 of zero.
  ZnxAffineMatrix Inverse() const;
  ZnxAffineMatrix Transpose() const;
  double Determinant() const;
  ZnxAffineMatrix Slerp(const ZnxAffineMatrix& b, double t) const;

  // Tolerance 0 compares the 128 bytes (memcmp result); otherwise 1 or 0.
  int Compare(const ZnxAffineMatrix& b, double tolerance) const;
  bool Equals(const ZnxAffineMatrix& b) const { return Compare(b, 1e-6) == 0; }
  bool NotEquals(const ZnxAffineMatrix& b) const { return Compare(b, 1e-6) != 0; }
  bool operator==(const ZnxAffineMatrix& b) const { return Equals(b); }
  bool operator!=(const ZnxAffineMatrix& b) const { return NotEquals(b); }
  bool IsIdentity(double tolerance) const;

 private:
  void Compose(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s);

  ZnxVector4 mRows[4];
};

// Counted arrays: one ZnxMalloc block, the count in a 16-byte header in front of the first
// element so that the elements keep their alignment. Elements start as identity matrices.
template <typename T>
T* ZnxNewArray(int32_t count);
template <typename T>
int32_t ZnxArrayCount(const T* array);
template <typename T>
void ZnxDeleteArray(T* array);

// Null for a negative count or one whose block size would not fit.
template <>
ZnxAffineMatrix* ZnxNewArray<ZnxAffineMatrix>(int32_t count);
template <>
int32_t ZnxArrayCount<ZnxAffineMatrix>(const ZnxAffineMatrix* array);
template <>
void ZnxDeleteArray<ZnxAffineMatrix>(ZnxAffineMatrix* array);
