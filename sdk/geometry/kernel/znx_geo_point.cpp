/*
 * Out-of-line operations on vectors and unit directions: normalising into ZnxGeoDirection3,
 * projection parameters, perpendiculars, rotation about an axis, and angles and interpolation
 * between directions. Short or invalid input never raises an error. It gets a fixed fallback
 * instead (0, the input unchanged, pi/2 with false, or an invalid direction), with the zero tests
 * taken from ZnxGeoTolerance.
 */
#include "sdk/geometry/kernel/znx_geo_point.h"

#include <cmath>

#include "sdk/geometry/kernel/znx_geo_tolerance.h"

void ZnxGeoDirection3::Set(double cx, double cy, double cz) {
  // The squared length is compared with kSquaredLinear, so the zero test needs no sqrt; e.g. (3,
  // 4, 0) gives s = 25, r = 0.2 and the direction (0.6, 0.8, 0).
  double s = cx * cx + cy * cy + cz * cz;
  if (s > ZnxGeoTolerance::kSquaredLinear) {
    double r = 1.0 / std::sqrt(s);
    x = cx * r;
    y = cy * r;
    z = cz * r;
    valid = 1;
  } else {
    x = y = z = 0.0;
    valid = 0;
  }
}

double ProjectionParameter(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) {
  double len = Length(b);
  if (len < ZnxGeoTolerance::kLinear) return 0.0;
  return Dot(a, b) / (len * len);
}

double ProjectionParameter(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b) {
  double len = Length(b);
  if (len < ZnxGeoTolerance::kLinear) return 0.0;
  return Dot(a, b) / (len * len);
}

ZnxGeoPoint3 ProjectOnto(const ZnxGeoPoint3& a, const ZnxGeoDirection3& d) {
  return d.AsPoint() * Dot(a, d);
}

ZnxGeoPoint3 AnyPerpendicular(const ZnxGeoPoint3& v) {
  // Cycling the components gives a vector that is not parallel to v except in the all-equal
  // case, which the sign flip breaks.
  double zPrime = (v.x * v.y > 0.0 && v.z * v.y > 0.0) ? -v.z : v.z;
  ZnxGeoPoint3 w{zPrime, v.x, v.y};
  return Cross(w, v);
}

bool NormalizeInPlace(ZnxGeoPoint2& v) {
  double len = Length(v);
  if (len < ZnxGeoTolerance::kLinear) return false;
  v = v * (1.0 / len);
  return true;
}

ZnxGeoPoint3 RotateAboutAxis(const ZnxGeoPoint3& v, const ZnxGeoDirection3& axis, double angle) {
  if (!axis.IsValid()) return v;
  ZnxGeoPoint3 along = ProjectOnto(v, axis);
  ZnxGeoPoint3 perp = v - along;
  // The part along the axis stays fixed, and the perpendicular part turns in the plane of perp and
  // axis x perp; both have the same length because the axis is a unit vector.
  return along + perp * std::cos(angle) + Cross(axis, perp) * std::sin(angle);
}

ZnxGeoDirection3 RotateAboutAxis(const ZnxGeoDirection3& v, const ZnxGeoDirection3& axis, double angle) {
  if (!axis.IsValid()) return v;
  return ZnxGeoDirection3(RotateAboutAxis(v.AsPoint(), axis, angle));
}

double Angle(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b) {
  double d = Dot(a, b);
  // Rounding can push the dot of two unit vectors just past ±1, where acos returns NaN.
  if (d > 1.0) d = 1.0;
  if (d < -1.0) d = -1.0;
  return std::acos(d);
}

bool AngleIfValid(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double* angle) {
  if (!a.IsValid() || !b.IsValid()) {
    *angle = M_PI / 2.0;
    return false;
  }
  *angle = Angle(a, b);
  return true;
}

double AngleInPlane(const ZnxGeoDirection3& d, const ZnxGeoDirection3& x, const ZnxGeoDirection3& y,
                    bool fullTurn) {
  if (!d.IsValid()) return 0.0;
  double r = std::atan2(Dot(d, y), Dot(d, x));
  // With fullTurn the range becomes [0, 2pi): e.g. atan2 giving -pi/2 becomes 3pi/2. Without it
  // the result stays in (-pi, pi].
  if (r < 0.0 && fullTurn) r += 2.0 * M_PI;
  return r;
}

bool Parallel(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double t) {
  return a.IsValid() && b.IsValid() && std::fabs(Dot(a, b)) >= t;
}

bool Perpendicular(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double t) {
  return a.IsValid() && b.IsValid() && std::fabs(Dot(a, b)) <= t;
}

ZnxGeoDirection3 Slerp(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double s) {
  if (!a.IsValid() || !b.IsValid()) return a;
  double angle = Angle(a, b);
  ZnxGeoDirection3 axis(Cross(a, b));
  if (axis.IsValid()) return RotateAboutAxis(a, axis, s * angle);
  // The cross product of unit vectors has length sin(angle), so an invalid axis means the two are
  // equal or opposite; up to pi/2 they are equal and a is the answer for every s.
  if (angle <= M_PI / 2.0) return a;
  // Opposite directions: any perpendicular axis gives a half-turn path.
  return RotateAboutAxis(a, ZnxGeoDirection3(AnyPerpendicular(a)), s * angle);
}

ZnxGeoPoint3 InterpolateVectors(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, double s) {
  ZnxGeoDirection3 d = Slerp(ZnxGeoDirection3(a), ZnxGeoDirection3(b), s);
  // Length is interpolated linearly and apart from the direction: lengths 2 and 4 at s = 0.5 give
  // length 3.
  double len = (1.0 - s) * Length(a) + s * Length(b);
  return d.AsPoint() * len;
}
