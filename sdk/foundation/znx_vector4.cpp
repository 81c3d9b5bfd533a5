/*
 * Four-double vector whose scalar and per-component arithmetic covers all four parts. Dot product,
 * length, distance, normalizing, comparison and clearing use only the first three, so w is carried
 * along untouched. Equality allows a difference of up to 1e-6 per component, unlike ZnxVector2's
 * exact test.
 */
#include "sdk/foundation/znx_vector4.h"

#include <cmath>
#include <cstring>

namespace {
// Used by operator==: a component is different only when its absolute difference is above this
// value.
constexpr double kVectorTolerance = 1e-6;
constexpr double kDoubleMax = 1.7976931348623157e308;

// A NaN difference never counts as a difference.
bool Exceeds(double a, double b, double tolerance) { return std::fabs(a - b) > tolerance; }
}  // namespace

ZnxVector4::ZnxVector4(const double* values) {
  for (int i = 0; i < 4; ++i) mData[i] = values[i];
}

// w is set to 1.0 rather than kept from before.
ZnxVector4& ZnxVector4::operator=(const ZnxVector3& v) {
  Set(v[0], v[1], v[2], 1.0);
  return *this;
}

void ZnxVector4::Set(double x, double y, double z, double w) {
  mData[0] = x;
  mData[1] = y;
  mData[2] = z;
  mData[3] = w;
}

// Each binary operator copies the vector and applies the matching compound operator to the copy.
ZnxVector4 ZnxVector4::operator+(double s) const { return ZnxVector4(*this) += s; }
ZnxVector4 ZnxVector4::operator-(double s) const { return ZnxVector4(*this) -= s; }
ZnxVector4 ZnxVector4::operator*(double s) const { return ZnxVector4(*this) *= s; }
ZnxVector4 ZnxVector4::operator/(double s) const { return ZnxVector4(*this) /= s; }
ZnxVector4& ZnxVector4::operator+=(double s) {
  for (double& c : mData) c += s;
  return *this;
}
ZnxVector4& ZnxVector4::operator-=(double s) {
  for (double& c : mData) c -= s;
  return *this;
}
ZnxVector4& ZnxVector4::operator*=(double s) {
  for (double& c : mData) c *= s;
  return *this;
}
ZnxVector4& ZnxVector4::operator/=(double s) {
  for (double& c : mData) c /= s;
  return *this;
}
ZnxVector4 ZnxVector4::operator-() const {
  return ZnxVector4(-mData[0], -mData[1], -mData[2], -mData[3]);
}
ZnxVector4 ZnxVector4::operator+(const ZnxVector4& v) const { return ZnxVector4(*this) += v; }
ZnxVector4 ZnxVector4::operator-(const ZnxVector4& v) const { return ZnxVector4(*this) -= v; }
ZnxVector4 ZnxVector4::operator*(const ZnxVector4& v) const { return ZnxVector4(*this) *= v; }
ZnxVector4 ZnxVector4::operator/(const ZnxVector4& v) const { return ZnxVector4(*this) /= v; }
ZnxVector4& ZnxVector4::operator+=(const ZnxVector4& v) {
  for (int i = 0; i < 4; ++i) mData[i] += v.mData[i];
  return *this;
}
ZnxVector4& ZnxVector4::operator-=(const ZnxVector4& v) {
  for (int i = 0; i < 4; ++i) mData[i] -= v.mData[i];
  return *this;
}
ZnxVector4& ZnxVector4::operator*=(const ZnxVector4& v) {
  for (int i = 0; i < 4; ++i) mData[i] *= v.mData[i];
  return *this;
}
ZnxVector4& ZnxVector4::operator/=(const ZnxVector4& v) {
  for (int i = 0; i < 4; ++i) mData[i] /= v.mData[i];
  return *this;
}

// Only x, y and z take part, so SquareLength and Length are three-dimensional and ignore w.
double ZnxVector4::DotProduct(const ZnxVector4& v) const {
  return mData[0] * v.mData[0] + mData[1] * v.mData[1] + mData[2] * v.mData[2];
}

// The result's w is always 1.0, whatever the inputs' w.
ZnxVector4 ZnxVector4::CrossProduct(const ZnxVector4& v) const {
  return ZnxVector4(mData[1] * v.mData[2] - mData[2] * v.mData[1],
                    mData[2] * v.mData[0] - mData[0] * v.mData[2],
                    mData[0] * v.mData[1] - mData[1] * v.mData[0], 1.0);
}

double ZnxVector4::SquareLength() const { return DotProduct(*this); }
double ZnxVector4::Length() const { return std::sqrt(SquareLength()); }

// The difference gets w = 0.0, which has no effect, because Length reads only the first three
// components.
double ZnxVector4::Distance(const ZnxVector4& v) const {
  ZnxVector4 d(mData[0] - v.mData[0], mData[1] - v.mData[1], mData[2] - v.mData[2], 0.0);
  return d.Length();
}

// A zero length gives zero components instead of NaN, unlike ZnxVector2::Normalize. w is left
// unchanged.
void ZnxVector4::Normalize() {
  double len = Length();
  for (int i = 0; i < 3; ++i) mData[i] = len == 0.0 ? 0.0 : mData[i] / len;
}

bool ZnxVector4::operator==(const ZnxVector4& v) const { return Compare(v, kVectorTolerance) == 0; }

// A tolerance of 0 returns memcmp's result on the bytes of x, y and z, so 0.0 and -0.0 differ.
// Otherwise the result is 1 when any of the three components differs by more than the tolerance,
// and 0 when none does; a NaN difference does not count.
int ZnxVector4::Compare(const ZnxVector4& v, double tolerance) const {
  if (tolerance == 0.0) return std::memcmp(mData, v.mData, 3 * sizeof(double));
  for (int i = 0; i < 3; ++i) {
    if (Exceeds(mData[i], v.mData[i], tolerance)) return 1;
  }
  return 0;
}

// n is clamped to 1..4, and the check is on bit patterns, so -0.0 is not zero.
bool ZnxVector4::IsZero(int n) const {
  static const double kZero[4] = {0.0, 0.0, 0.0, 0.0};
  if (n < 1) n = 1;
  if (n > 4) n = 4;
  return std::memcmp(mData, kZero, n * sizeof(double)) == 0;
}

// Only x, y and z are reset; a non-finite w is kept.
void ZnxVector4::ClearNonFinite() {
  for (int i = 0; i < 3; ++i) {
    double c = mData[i];
    if (std::isnan(c) || c > kDoubleMax || c < -kDoubleMax) mData[i] = 0.0;
  }
}
