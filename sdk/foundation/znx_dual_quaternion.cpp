/*
 * Implements dual-quaternion arithmetic on a real and a dual ZnxQuaternion. Construction stores
 * half the translation times the rotation, and GetTranslation recovers it by doubling the dual
 * part times the conjugated real part. Product composes transforms, and ConjugateAndNegateDual
 * builds the right-hand factor that TransformPoint sandwiches a point with. Normalize and Inverse
 * scale by the real part's length or squared length and leave near-zero real parts untouched.
 */
#include "sdk/foundation/znx_dual_quaternion.h"

#include <cmath>

namespace {

// The double machine epsilon, used as the threshold below which the real part counts as zero.
constexpr double kEpsilon = 2.220446049250313e-16;

// The w of v is dropped, so a point (w = 1) becomes the pure quaternion of its xyz.
ZnxQuaternion Pure(const ZnxVector4& v) { return ZnxQuaternion(v[0], v[1], v[2], 0.0); }

ZnxQuaternion Conjugated(ZnxQuaternion q) {
  q.Conjugate();
  return q;
}

}  // namespace

ZnxDualQuaternion::ZnxDualQuaternion(const ZnxQuaternion& rotation, const ZnxVector4& translation)
    : mReal(rotation), mDual(Pure(translation).Product(rotation.MultiplyScalar(0.5))) {}

void ZnxDualQuaternion::Set(double rx, double ry, double rz, double rw, double dx, double dy, double dz,
                            double dw) {
  mReal.Set(rx, ry, rz, rw);
  mDual.Set(dx, dy, dz, dw);
}

ZnxVector4 ZnxDualQuaternion::GetTranslation() const {
  // With a unit r, d * conj(r) = 1/2 t, so doubling yields t; the w slot is set to 1 to return a
  // point.
  ZnxQuaternion p = mDual.Product(Conjugated(mReal)).MultiplyScalar(2.0);
  return ZnxVector4(p[0], p[1], p[2], 1.0);
}

ZnxDualQuaternion& ZnxDualQuaternion::operator+=(double s) {
  mReal += s;
  mDual += s;
  return *this;
}
ZnxDualQuaternion& ZnxDualQuaternion::operator-=(double s) {
  mReal -= s;
  mDual -= s;
  return *this;
}
ZnxDualQuaternion& ZnxDualQuaternion::operator*=(double s) {
  mReal *= s;
  mDual *= s;
  return *this;
}
ZnxDualQuaternion& ZnxDualQuaternion::operator/=(double s) {
  mReal *= 1.0 / s;
  mDual *= 1.0 / s;
  return *this;
}
ZnxDualQuaternion& ZnxDualQuaternion::operator+=(const ZnxDualQuaternion& b) {
  mReal += b.mReal;
  mDual += b.mDual;
  return *this;
}
ZnxDualQuaternion& ZnxDualQuaternion::operator-=(const ZnxDualQuaternion& b) {
  mReal -= b.mReal;
  mDual -= b.mDual;
  return *this;
}

ZnxDualQuaternion ZnxDualQuaternion::MultiplyParts(const ZnxDualQuaternion& b) const {
  return ZnxDualQuaternion(mReal.Product(b.mReal), mDual.Product(b.mDual));
}

ZnxDualQuaternion ZnxDualQuaternion::DivideParts(const ZnxDualQuaternion& b) const {
  return ZnxDualQuaternion(mReal.Divide(b.mReal), mDual.Divide(b.mDual));
}

ZnxDualQuaternion ZnxDualQuaternion::Product(const ZnxDualQuaternion& b) const {
  // The dual terms multiply out (r + εd)(b.r + εb.d) with ε² = 0, so there is no d * b.d term.
  return ZnxDualQuaternion(mReal.Product(b.mReal), mReal.Product(b.mDual).Add(mDual.Product(b.mReal)));
}

ZnxDualQuaternion ZnxDualQuaternion::ProductWithPoint(const ZnxVector4& v) const {
  return ZnxDualQuaternion(mReal, mReal.Product(Pure(v)).Add(mDual));
}

void ZnxDualQuaternion::ConjugateParts() {
  mReal.Conjugate();
  mDual.Conjugate();
}

void ZnxDualQuaternion::NegateDual() { mDual = mDual.Negate(); }

void ZnxDualQuaternion::ConjugateAndNegateDual() {
  mReal.Conjugate();
  mDual.Conjugate();
  mDual = mDual.Negate();
}

void ZnxDualQuaternion::Normalize() {
  double n = mReal.Length();
  // Both parts share the divisor, so the dual keeps its ratio to the real part and the encoded
  // translation survives.
  if (n > kEpsilon) *this *= 1.0 / n;
}

void ZnxDualQuaternion::Inverse() {
  double a = mReal.DotProduct(mReal);
  double b = mReal.DotProduct(mDual);
  // With a = r·r and b = r·d, the result is conj(r)/a for the real part and conj(d)/a minus that
  // real part scaled by 2b/a for the dual; for a constructor-built transform with unit r, b is 0
  // and this is the plain conjugate.
  if (std::fabs(a) <= kEpsilon) return;
  ZnxQuaternion real = Conjugated(mReal).MultiplyScalar(1.0 / a);
  ZnxQuaternion dual = Conjugated(mDual).MultiplyScalar(1.0 / a).Subtract(real.MultiplyScalar(2.0 * b / a));
  mReal = real;
  mDual = dual;
}

ZnxVector4 ZnxDualQuaternion::TransformPoint(const ZnxVector4& v) const {
  ZnxDualQuaternion conjugate(*this);
  // Conjugating both parts and negating the dual gives the factor whose sandwich leaves the moved
  // point in the dual part.
  conjugate.ConjugateAndNegateDual();
  ZnxDualQuaternion x = ProductWithPoint(v).Product(conjugate);
  // x's real part is r times its conjugate and is not used; only the dual's xyz carry the point.
  return ZnxVector4(x.mDual[0], x.mDual[1], x.mDual[2], 1.0);
}

bool ZnxDualQuaternion::operator==(const ZnxDualQuaternion& b) const {
  return mReal.Compare(b.mReal, 1e-6) == 0 && mDual.Compare(b.mDual, 1e-6) == 0;
}
