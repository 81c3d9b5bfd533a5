#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part. a * b is the rotation b followed by a,
// the same order as the matrix product. Angles are degrees.

#include "sdk/foundation/znx_vector4.h"

class ZnxQuaternion {
 public:
  ZnxQuaternion() = default;
  ZnxQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}
  ZnxQuaternion(const ZnxVector4& axis, double degrees) { SetAxisAngle(axis, degrees); }
  ZnxQuaternion(const ZnxQuaternion&) = default;
  ZnxQuaternion& operator=(const ZnxQuaternion&) = default;

  double& At(int i) { return mData[i]; }
  double Get(int i) const { return mData[i]; }
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
  void SetAt(int i, double value) { mData[i] = value; }
  void Set(double x, double y, double z, double w);
  double* Data() { return mData; }
  const double* Data() const { return mData; }

  // Scalars act on w only for addition and subtraction, on all four otherwise.
  ZnxQuaternion AddScalar(double s) const;
  ZnxQuaternion SubtractScalar(double s) const;
  ZnxQuaternion MultiplyScalar(double s) const;
  ZnxQuaternion DivideScalar(double s) const;
  ZnxQuaternion& operator+=(double s);
  ZnxQuaternion& operator-=(double s);
  ZnxQuaternion& operator*=(double s);
  ZnxQuaternion& operator/=(double s);

  ZnxQuaternion Add(const ZnxQuaternion& q) const;
  ZnxQuaternion Subtract(const ZnxQuaternion& q) const;
  ZnxQuaternion& operator+=(const ZnxQuaternion& q);
  ZnxQuaternion& operator-=(const ZnxQuaternion& q);
  ZnxQuaternion operator+(const ZnxQuaternion& q) const { return Add(q); }
  ZnxQuaternion operator-(const ZnxQuaternion& q) const { return Subtract(q); }

  // Hamilton product this * q.
  ZnxQuaternion Product(const ZnxQuaternion& q) const;
  void MultiplyInto(const ZnxQuaternion& q, ZnxQuaternion& result) const { result = Product(q); }
  ZnxQuaternion& MultiplyInPlace(const ZnxQuaternion& q);
  ZnxQuaternion operator*(const ZnxQuaternion& q) const { return Product(q); }
  ZnxQuaternion& operator*=(const ZnxQuaternion& q) { return MultiplyInPlace(q); }
  // this * inverse(q).
  ZnxQuaternion Divide(const ZnxQuaternion& q) const;
  ZnxQuaternion& operator/=(const ZnxQuaternion& q);

  ZnxQuaternion Negate() const;
  double DotProduct(const ZnxQuaternion& q) const;
  double Length() const;
  // Divides by the length (a zero quaternion becomes NaN) and returns the length.
  double Normalize();
  void Conjugate();
  void Inverse();

  // The axis is not normalised: only a unit axis gives exactly the angle.
  void SetAxisAngle(const ZnxVector4& axis, double degrees);
  ZnxQuaternion Slerp(const ZnxQuaternion& q, double t) const;
  void SetSphericalXYZ(const ZnxVector4& angles);
  ZnxVector4 GetSphericalXYZ() const;

  // Tolerance 0 compares the 32 bytes (memcmp result); otherwise 1 or 0.
  int Compare(const ZnxQuaternion& q, double tolerance) const;
  bool Equals(const ZnxQuaternion& q) const { return Compare(q, 1e-6) == 0; }
  bool NotEquals(const ZnxQuaternion& q) const { return Compare(q, 1e-6) != 0; }
  bool operator==(const ZnxQuaternion& q) const { return Equals(q); }
  bool operator!=(const ZnxQuaternion& q) const { return NotEquals(q); }

  // x, y, z = u x v, w = u.v + |u||v| (not normalised); defined with the affine matrix.
  static ZnxQuaternion FromTwoVectors(const ZnxVector4& u, const ZnxVector4& v);

 private:
  double mData[4] = {0.0, 0.0, 0.0, 1.0};
};
