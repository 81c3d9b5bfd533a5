#pragma once
// A rigid transform (rotation, then translation) as a real part r (the rotation) and a dual
// part d = 1/2 (t * r), with t the pure quaternion of the translation. Transforms blend by
// weighting, summing and renormalising dual quaternions.
//
// The default value has both parts at the quaternion default (0, 0, 0, 1): it is not the
// identity transform, whose dual part is zero.

#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxDualQuaternion {
 public:
  ZnxDualQuaternion() = default;
  ZnxDualQuaternion(const ZnxQuaternion& real, const ZnxQuaternion& dual) : mReal(real), mDual(dual) {}
  ZnxDualQuaternion(double rx, double ry, double rz, double rw, double dx, double dy, double dz, double dw)
      : mReal(rx, ry, rz, rw), mDual(dx, dy, dz, dw) {}
  // Rotation q, then translation t (the fourth component of t is ignored).
  ZnxDualQuaternion(const ZnxQuaternion& rotation, const ZnxVector4& translation);
  ZnxDualQuaternion(const ZnxDualQuaternion&) = default;
  ZnxDualQuaternion& operator=(const ZnxDualQuaternion&) = default;
  ZnxDualQuaternion& Assign(const ZnxDualQuaternion& other) { return *this = other; }
  void Set(double rx, double ry, double rz, double rw, double dx, double dy, double dz, double dw);

  ZnxQuaternion& GetFirstQuaternion() { return mReal; }
  const ZnxQuaternion& GetFirstQuaternion() const { return mReal; }
  ZnxQuaternion& GetSecondQuaternion() { return mDual; }
  const ZnxQuaternion& GetSecondQuaternion() const { return mDual; }
  ZnxQuaternion GetRotation() const { return mReal; }
  // 2 (d * conjugate(r)) as a point (w = 1).
  ZnxVector4 GetTranslation() const;

  // Scalars: addition and subtraction touch w of both parts, the others all components.
  ZnxDualQuaternion AddScalar(double s) const { return ZnxDualQuaternion(*this) += s; }
  ZnxDualQuaternion SubtractScalar(double s) const { return ZnxDualQuaternion(*this) -= s; }
  ZnxDualQuaternion MultiplyScalar(double s) const { return ZnxDualQuaternion(*this) *= s; }
  ZnxDualQuaternion DivideScalar(double s) const { return ZnxDualQuaternion(*this) /= s; }
  ZnxDualQuaternion& operator+=(double s);
  ZnxDualQuaternion& operator-=(double s);
  ZnxDualQuaternion& operator*=(double s);
  ZnxDualQuaternion& operator/=(double s);

  ZnxDualQuaternion Negate() const { return ZnxDualQuaternion(mReal.Negate(), mDual.Negate()); }
  ZnxDualQuaternion operator-() const { return Negate(); }
  ZnxDualQuaternion Add(const ZnxDualQuaternion& b) const { return ZnxDualQuaternion(*this) += b; }
  ZnxDualQuaternion Subtract(const ZnxDualQuaternion& b) const { return ZnxDualQuaternion(*this) -= b; }
  ZnxDualQuaternion operator+(const ZnxDualQuaternion& b) const { return Add(b); }
  ZnxDualQuaternion operator-(const ZnxDualQuaternion& b) const { return Subtract(b); }
  ZnxDualQuaternion& operator+=(const ZnxDualQuaternion& b);
  ZnxDualQuaternion& operator-=(const ZnxDualQuaternion& b);

  // Part by part: (r * b.r, d * b.d) and (r / b.r, d / b.d).
  ZnxDualQuaternion MultiplyParts(const ZnxDualQuaternion& b) const;
  ZnxDualQuaternion DivideParts(const ZnxDualQuaternion& b) const;
  ZnxDualQuaternion& MultiplyPartsInPlace(const ZnxDualQuaternion& b) { return *this = MultiplyParts(b); }
  ZnxDualQuaternion& DividePartsInPlace(const ZnxDualQuaternion& b) { return *this = DivideParts(b); }

  // The dual-quaternion product (r * b.r, r * b.d + d * b.r); b acts first.
  ZnxDualQuaternion Product(const ZnxDualQuaternion& b) const;
  ZnxDualQuaternion operator*(const ZnxDualQuaternion& b) const { return Product(b); }
  ZnxDualQuaternion& operator*=(const ZnxDualQuaternion& b) { return *this = Product(b); }
  // Product with (identity, (vx, vy, vz, 0)): (r, r * v + d).
  ZnxDualQuaternion ProductWithPoint(const ZnxVector4& v) const;
  ZnxDualQuaternion& ProductWithPointInPlace(const ZnxVector4& v) { return *this = ProductWithPoint(v); }

  void ConjugateParts();
  void NegateDual();
  void ConjugateAndNegateDual();
  // Divides both parts by the length of r; a length at or below 2^-52 changes nothing.
  void Normalize();
  // A squared length of r at or below 2^-52 changes nothing.
  void Inverse();
  // The point rotated by r and then translated, for a unit dual quaternion; w = 1.
  ZnxVector4 TransformPoint(const ZnxVector4& v) const;

  // Both parts equal within 1e-6.
  bool operator==(const ZnxDualQuaternion& b) const;
  bool operator!=(const ZnxDualQuaternion& b) const { return !(*this == b); }

 private:
  ZnxQuaternion mReal;
  ZnxQuaternion mDual;
};
