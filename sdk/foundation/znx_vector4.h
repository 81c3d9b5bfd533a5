#pragma once
// General vector of four doubles. Geometry (length, products, comparison) treats it as a 3D
// vector; arithmetic touches all four components.

#include "sdk/foundation/znx_vector3.h"

class ZnxQuaternion;

class ZnxVector4 {
 public:
  ZnxVector4() = default;
  ZnxVector4(double x, double y, double z, double w) : mData{x, y, z, w} {}
  explicit ZnxVector4(const double* values);
  // A point from three doubles: w = 1.
  ZnxVector4(const ZnxVector3& v) : mData{v[0], v[1], v[2], 1.0} {}
  ZnxVector4(const ZnxVector4&) = default;
  ZnxVector4& operator=(const ZnxVector4&) = default;
  ZnxVector4& operator=(const ZnxVector3& v);

  void Set(double x, double y, double z, double w);
  double* Data() { return mData; }
  const double* Data() const { return mData; }
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }

  ZnxVector4 operator+(double s) const;
  ZnxVector4 operator-(double s) const;
  ZnxVector4 operator*(double s) const;
  ZnxVector4 operator/(double s) const;
  ZnxVector4& operator+=(double s);
  ZnxVector4& operator-=(double s);
  ZnxVector4& operator*=(double s);
  ZnxVector4& operator/=(double s);
  ZnxVector4 operator-() const;
  ZnxVector4 operator+(const ZnxVector4& v) const;
  ZnxVector4 operator-(const ZnxVector4& v) const;
  ZnxVector4 operator*(const ZnxVector4& v) const;
  ZnxVector4 operator/(const ZnxVector4& v) const;
  ZnxVector4& operator+=(const ZnxVector4& v);
  ZnxVector4& operator-=(const ZnxVector4& v);
  ZnxVector4& operator*=(const ZnxVector4& v);
  ZnxVector4& operator/=(const ZnxVector4& v);

  double DotProduct(const ZnxVector4& v) const;
  // this x v over the first three components; w of the result is 1.
  ZnxVector4 CrossProduct(const ZnxVector4& v) const;
  double Length() const;
  double SquareLength() const;
  double Distance(const ZnxVector4& v) const;
  // x, y, z only; a zero vector stays zero.
  void Normalize();

  // Equal within 1e-6 on x, y, z; w is ignored.
  bool operator==(const ZnxVector4& v) const;
  bool operator!=(const ZnxVector4& v) const { return !(*this == v); }
  // Tolerance 0 compares the bytes of x, y, z (memcmp result); otherwise 1 or 0.
  int Compare(const ZnxVector4& v, double tolerance) const;
  // The first n components (1..4, clamped) are positive zero bit patterns.
  bool IsZero(int n) const;
  // Infinite or NaN x, y, z become 0.
  void ClearNonFinite();

  // XYZ Euler angles (degrees) of a quaternion; defined with the affine matrix.
  void SetEulerFromQuaternion(const ZnxQuaternion& q);
  // XYZ Euler angles that turn the direction origin->a into origin->b; always true.
  static bool AlignmentAngles(const ZnxVector4& origin, const ZnxVector4& a, const ZnxVector4& b,
                              ZnxVector4& angles);

 private:
  double mData[4] = {0.0, 0.0, 0.0, 0.0};
};
