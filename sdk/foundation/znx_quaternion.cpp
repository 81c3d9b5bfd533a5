/*
 * Implements ZnxQuaternion arithmetic on the four doubles x, y, z, w: scalar and component-wise
 * operations, the Hamilton product, inverse, axis-angle and spherical-angle conversions, spherical
 * interpolation and tolerant comparison. Binary operations copy this and apply the matching
 * compound operator. Divide and operator/= go through Inverse and Product, and both angle setters
 * finish with Normalize.
 */
#include "sdk/foundation/znx_quaternion.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kQuatDegToRad = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfDegToRad = 0.008726646259971648;
constexpr double kTwiceRadToDeg = 114.59155902616465;
// The single-precision value nearest 1e-6, kept so the extraction branches where it always did.
constexpr double kSphericTolerance = 9.999999974752427e-07;
constexpr double kEpsilon = 2.220446049250313e-16;
}  // namespace

void ZnxQuaternion::Set(double x, double y, double z, double w) {
  mData[0] = x;
  mData[1] = y;
  mData[2] = z;
  mData[3] = w;
}

ZnxQuaternion ZnxQuaternion::AddScalar(double s) const { return ZnxQuaternion(*this) += s; }
ZnxQuaternion ZnxQuaternion::SubtractScalar(double s) const { return ZnxQuaternion(*this) -= s; }
ZnxQuaternion ZnxQuaternion::MultiplyScalar(double s) const { return ZnxQuaternion(*this) *= s; }
ZnxQuaternion ZnxQuaternion::DivideScalar(double s) const { return ZnxQuaternion(*this) /= s; }
ZnxQuaternion& ZnxQuaternion::operator+=(double s) {
  mData[3] += s;
  return *this;
}
ZnxQuaternion& ZnxQuaternion::operator-=(double s) {
  mData[3] -= s;
  return *this;
}
ZnxQuaternion& ZnxQuaternion::operator*=(double s) {
  for (double& c : mData) c *= s;
  return *this;
}
// Multiplies by the reciprocal, so s of 0 gives infinities or NaN.
ZnxQuaternion& ZnxQuaternion::operator/=(double s) { return *this *= 1.0 / s; }

ZnxQuaternion ZnxQuaternion::Add(const ZnxQuaternion& q) const { return ZnxQuaternion(*this) += q; }
ZnxQuaternion ZnxQuaternion::Subtract(const ZnxQuaternion& q) const {
  return ZnxQuaternion(*this) -= q;
}
ZnxQuaternion& ZnxQuaternion::operator+=(const ZnxQuaternion& q) {
  for (int i = 0; i < 4; ++i) mData[i] += q.mData[i];
  return *this;
}
ZnxQuaternion& ZnxQuaternion::operator-=(const ZnxQuaternion& q) {
  for (int i = 0; i < 4; ++i) mData[i] -= q.mData[i];
  return *this;
}

ZnxQuaternion ZnxQuaternion::Product(const ZnxQuaternion& q) const {
  const double x1 = mData[0], y1 = mData[1], z1 = mData[2], w1 = mData[3];
  const double x2 = q.mData[0], y2 = q.mData[1], z2 = q.mData[2], w2 = q.mData[3];
  // The vector part is w1*v2 + w2*v1 + v1 x v2 and w is w1*w2 - v1.v2. For example, (1,0,0,0)
  // times (0,1,0,0) gives (0,0,1,0).
  return ZnxQuaternion(w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
                       w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2);
}

ZnxQuaternion& ZnxQuaternion::MultiplyInPlace(const ZnxQuaternion& q) {
  *this = Product(q);
  return *this;
}

ZnxQuaternion ZnxQuaternion::Divide(const ZnxQuaternion& q) const {
  ZnxQuaternion inv(q);
  inv.Inverse();
  return Product(inv);
}

ZnxQuaternion& ZnxQuaternion::operator/=(const ZnxQuaternion& q) {
  *this = Divide(q);
  return *this;
}

ZnxQuaternion ZnxQuaternion::Negate() const {
  return ZnxQuaternion(-mData[0], -mData[1], -mData[2], -mData[3]);
}

double ZnxQuaternion::DotProduct(const ZnxQuaternion& q) const {
  return mData[0] * q.mData[0] + mData[1] * q.mData[1] + mData[2] * q.mData[2] +
         mData[3] * q.mData[3];
}

double ZnxQuaternion::Length() const { return std::sqrt(DotProduct(*this)); }

double ZnxQuaternion::Normalize() {
  double len = Length();
  for (double& c : mData) c /= len;
  return len;
}

void ZnxQuaternion::Conjugate() {
  mData[0] = -mData[0];
  mData[1] = -mData[1];
  mData[2] = -mData[2];
}

void ZnxQuaternion::Inverse() {
  double n = DotProduct(*this);
  // A zero quaternion has no inverse; it becomes all zeros rather than dividing by zero.
  if (n == 0.0) {
    Set(0.0, 0.0, 0.0, 0.0);
    return;
  }
  // The inverse is the conjugate over the squared length; a unit quaternion skips the scaling.
  if (n != 1.0) *this *= 1.0 / n;
  Conjugate();
}

void ZnxQuaternion::SetAxisAngle(const ZnxVector4& axis, double degrees) {
  // Half the angle is used: axis (0,0,1) at 90 degrees gives the sine and cosine of 45 degrees,
  // about (0, 0, 0.7071, 0.7071).
  double h = degrees * kQuatDegToRad * 0.5;
  double s = std::sin(h);
  Set(s * axis[0], s * axis[1], s * axis[2], std::cos(h));
  Normalize();
}

ZnxQuaternion ZnxQuaternion::Slerp(const ZnxQuaternion& q, double t) const {
  ZnxQuaternion result;
  double c = DotProduct(q);
  // Taken unless the dot product is within 1e-6 of -1, that is, unless the two are nearly
  // opposite.
  if (c + 1.0 > 1e-6) {
    bool flipped = false;
    // A negative dot is folded positive and the weight on q negated, so the blend takes the
    // shorter arc.
    if (c < 0.0) {
      c = -c;
      flipped = true;
    }
    double a, b;
    if (1.0 - c > 1e-6) {
      double theta = std::acos(c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c));
      double s = std::sin(theta);
      a = std::sin((1.0 - t) * theta) / s;
      b = std::sin(t * theta) / s;
    } else {
      a = 1.0 - t;
      b = t;
    }
    if (flipped) b = -b;
    for (int i = 0; i < 4; ++i) result.mData[i] = a * mData[i] + b * q.mData[i];
    return result;
  }
  const double x1 = mData[0], y1 = mData[1], z1 = mData[2], w1 = mData[3];
  // When this is the identity and q's w is its negative, q comes back unchanged whatever t is.
  if (std::fabs(w1 + q.mData[3]) < kEpsilon && std::fabs(w1 - 1.0) < kEpsilon &&
      std::fabs(x1) < kEpsilon && std::fabs(y1) < kEpsilon && std::fabs(z1) < kEpsilon) {
    return q;
  }
  // Nearly opposite: blend towards the perpendicular quaternion (-y, x, -w, z).
  double a = std::sin((0.5 - t) * kPi);
  double b = std::sin(t * kPi);
  result.Set(x1 * a - y1 * b, x1 * b + y1 * a, z1 * a - w1 * b, z1);
  return result;
}

void ZnxQuaternion::SetSphericalXYZ(const ZnxVector4& angles) {
  double hx = angles[0] * kHalfDegToRad, hy = angles[1] * kHalfDegToRad,
         hz = angles[2] * kHalfDegToRad;
  double cx = std::cos(hx), sx = std::sin(hx);
  double cy = std::cos(hy), sy = std::sin(hy);
  double cz = std::cos(hz), sz = std::sin(hz);
  Set(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz);
  Normalize();
}

ZnxVector4 ZnxQuaternion::GetSphericalXYZ() const {
  ZnxQuaternion n(*this);
  double len = Length();
  for (double& c : n.mData) c /= len;
  const double x = n.mData[0], y = n.mData[1], z = n.mData[2], w = n.mData[3];
  // Entries of the normalized quaternion's rotation matrix: a is the first diagonal entry, and b
  // and c are the other two entries of its first column.
  double a = 2.0 * (0.5 - y * y - z * z);
  double b = 2.0 * (w * z + x * y);
  double c = 2.0 * (x * z - w * y);
  double h = std::sqrt(c * c + b * b + (a + 1.0) * (a + 1.0));
  double u = -c / h, v = b / h;
  double l = u * u * v * v;
  double o = 1.0;
  // o rescales u and v only when u*u*v*v exceeds the tolerance; otherwise they are used as they
  // are.
  if (l > kSphericTolerance) {
    double m = 1.0 - 4.0 * l;
    // Rounding can push 1 - 4l slightly below zero, so it is clamped to keep the square root
    // defined.
    if (m < 0.0) m = 0.0;
    o = std::sqrt((0.5 / l) * (1.0 - std::sqrt(m)));
  }
  // When w is within the tolerance of zero, x/w is not computed and a fixed angle is used instead.
  double r = std::fabs(w) > kSphericTolerance ? std::atan(x / w) : 1.5707963267948966;
  return ZnxVector4(r * kTwiceRadToDeg, std::asin(u * o) * kTwiceRadToDeg,
                    std::asin(v * o) * kTwiceRadToDeg, 0.0);
}

int ZnxQuaternion::Compare(const ZnxQuaternion& q, double tolerance) const {
  // Tolerance 0 compares bytes, so 0.0 and -0.0 differ.
  if (tolerance == 0.0) return std::memcmp(mData, q.mData, sizeof(mData));
  for (int i = 0; i < 4; ++i) {
    // Returns 1 whatever the sign of the difference, so this form gives no ordering.
    if (std::fabs(mData[i] - q.mData[i]) > tolerance) return 1;
  }
  return 0;
}
