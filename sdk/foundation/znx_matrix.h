#pragma once
// General 4x4 matrix in the row layout of ZnxAffineMatrix (rows 0..2 axis images, row 3 the
// translation, A * B applies B first); column 3 is a full homogeneous column here, and the
// products, inverse and comparisons use all 16 elements.

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxMatrix {
 public:
  ZnxMatrix();
  ZnxMatrix(const ZnxMatrix&) = default;
  ZnxMatrix(const ZnxAffineMatrix& m);
  ZnxMatrix(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s);
  ZnxMatrix(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s);
  // Sixteen elements in row order.
  ZnxMatrix(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
            double m13, double m20, double m21, double m22, double m23, double m30, double m31,
            double m32, double m33);
  ZnxMatrix& operator=(const ZnxMatrix&) = default;

  void SetTRS(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s);
  void SetTQS(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s);
  double Get(int row, int column) const { return mRows[row][column]; }
  void Set(int row, int column, double value) { mRows[row][column] = value; }
  ZnxVector4 GetRow(int i) const { return mRows[i]; }
  void SetRow(int i, const ZnxVector4& v) { mRows[i] = v; }
  ZnxVector4 GetColumn(int i) const;
  void SetColumn(int i, const ZnxVector4& v);
  void SetIdentity();
  double* Data() { return mRows[0].Data(); }
  const double* Data() const { return mRows[0].Data(); }
  ZnxVector4& operator[](int i) { return mRows[i]; }
  const ZnxVector4& operator[](int i) const { return mRows[i]; }

  ZnxMatrix operator+(const ZnxMatrix& b) const;
  ZnxMatrix operator-(const ZnxMatrix& b) const;
  ZnxMatrix& operator+=(const ZnxMatrix& b);
  ZnxMatrix& operator-=(const ZnxMatrix& b);
  ZnxMatrix MultiplyScalar(double x) const;
  ZnxMatrix& MultiplyScalarInPlace(double x);
  ZnxMatrix Negate() const;
  ZnxMatrix operator*(const ZnxMatrix& b) const;
  ZnxMatrix& operator*=(const ZnxMatrix& b);
  ZnxMatrix Transpose() const;
  // Full 4x4 inverse; the identity for a singular matrix.
  ZnxMatrix Inverse() const;
  // Of the upper-left 3x3 part.
  double Determinant() const;
  // Transforms the point and divides by its homogeneous coordinate; w of the result is 1.
  ZnxVector4 MultiplyNormalize(const ZnxVector4& p) const;

  void SetLookDirection(const ZnxVector4& eye, const ZnxVector4& direction, const ZnxVector4& up);
  void SetLookDirectionRightHanded(const ZnxVector4& eye, const ZnxVector4& direction,
                                   const ZnxVector4& up);
  void SetLookTarget(const ZnxVector4& eye, const ZnxVector4& target, const ZnxVector4& up);
  void SetLookTargetRightHanded(const ZnxVector4& eye, const ZnxVector4& target,
                                const ZnxVector4& up);

  // sign is left unwritten when the rotation part is singular.
  void Decompose(ZnxVector4& t, ZnxVector4& r, ZnxVector4& shear, ZnxVector4& s,
                 double& sign) const;
  void DecomposeQuaternion(ZnxVector4& t, ZnxQuaternion& q, ZnxVector4& shear, ZnxVector4& s,
                           double& sign) const;

  int Compare(const ZnxMatrix& b, double tolerance) const;
  int Compare(const ZnxAffineMatrix& b, double tolerance) const;
  bool operator==(const ZnxMatrix& b) const { return Compare(b, 1e-6) == 0; }
  bool operator!=(const ZnxMatrix& b) const { return Compare(b, 1e-6) != 0; }
  bool operator==(const ZnxAffineMatrix& b) const { return Compare(b, 1e-6) == 0; }
  bool operator!=(const ZnxAffineMatrix& b) const { return Compare(b, 1e-6) != 0; }

 private:
  // Fills T, shear, S and sign and returns the rotation matrix.
  ZnxAffineMatrix DecomposeCommon(ZnxVector4& t, ZnxVector4& shear, ZnxVector4& s,
                                  double& sign) const;

  ZnxVector4 mRows[4];
};
