#pragma once
// Plain value types of the geometry kernel: points (which double as vectors) in 2D, 3D and
// homogeneous 4D, float variants, and unit directions that carry their own validity.

#include <cmath>
#include <cstdint>

struct ZnxGeoPoint2 {
  static constexpr int kDim = 2;
  using Scalar = double;
  double x = 0.0, y = 0.0;
};

struct ZnxGeoPoint3 {
  static constexpr int kDim = 3;
  using Scalar = double;
  double x = 0.0, y = 0.0, z = 0.0;
};

struct ZnxGeoPoint2f {
  static constexpr int kDim = 2;
  using Scalar = float;
  float x = 0.0f, y = 0.0f;
};

struct ZnxGeoPoint3f {
  static constexpr int kDim = 3;
  using Scalar = float;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Homogeneous point; its Cartesian position is (x, y, z) / w.
struct ZnxGeoPoint4 {
  static constexpr int kDim = 4;
  using Scalar = double;
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
};

// A unit vector. Building one from components that are too short to normalise gives the
// zero vector with valid = 0, so degenerate input shows in the value, never as an error.
struct ZnxGeoDirection3 {
  double x = 0.0, y = 0.0, z = 0.0;
  uint8_t valid = 0;

  ZnxGeoDirection3() = default;
  ZnxGeoDirection3(double cx, double cy, double cz) { Set(cx, cy, cz); }
  explicit ZnxGeoDirection3(const ZnxGeoPoint3& v) { Set(v.x, v.y, v.z); }

  void Set(double cx, double cy, double cz);
  ZnxGeoPoint3 AsPoint() const { return {x, y, z}; }
  bool IsValid() const { return valid != 0; }
  // Keeps the validity: an invalid direction stays invalid.
  ZnxGeoDirection3 operator-() const {
    ZnxGeoDirection3 r = *this;
    r.x = -x;
    r.y = -y;
    r.z = -z;
    return r;
  }
  void Negate() { *this = -*this; }
};

// Points of up to three Cartesian coordinates share one set of operations; those that make
// sense for homogeneous points also take ZnxGeoPoint4.
template <class T>
concept ZnxGeoAnyPoint = requires { T::kDim; typename T::Scalar; };
template <class T>
concept ZnxGeoCartesian = ZnxGeoAnyPoint<T> && (T::kDim <= 3);

template <ZnxGeoAnyPoint T, class F>
constexpr T ZnxGeoMapComponents(const T& a, const T& b, F f) {
  T r;
  r.x = f(a.x, b.x);
  r.y = f(a.y, b.y);
  if constexpr (T::kDim >= 3) r.z = f(a.z, b.z);
  if constexpr (T::kDim >= 4) r.w = f(a.w, b.w);
  return r;
}

template <ZnxGeoAnyPoint T>
constexpr T operator+(const T& a, const T& b) {
  return ZnxGeoMapComponents(a, b, [](auto p, auto q) { return p + q; });
}
template <ZnxGeoAnyPoint T>
constexpr T operator-(const T& a, const T& b) {
  return ZnxGeoMapComponents(a, b, [](auto p, auto q) { return p - q; });
}
template <ZnxGeoAnyPoint T>
constexpr T operator*(const T& a, typename T::Scalar s) {
  return ZnxGeoMapComponents(a, a, [s](auto p, auto) { return p * s; });
}
template <ZnxGeoAnyPoint T>
constexpr T operator*(typename T::Scalar s, const T& a) {
  return a * s;
}
// Division multiplies by the reciprocal.
template <ZnxGeoAnyPoint T>
constexpr T operator/(const T& a, typename T::Scalar s) {
  return a * (typename T::Scalar(1) / s);
}
template <ZnxGeoAnyPoint T>
constexpr T operator-(const T& a) {
  return ZnxGeoMapComponents(a, a, [](auto p, auto) { return -p; });
}
template <ZnxGeoAnyPoint T>
constexpr T& operator+=(T& a, const T& b) { return a = a + b; }
template <ZnxGeoAnyPoint T>
constexpr T& operator-=(T& a, const T& b) { return a = a - b; }
template <ZnxGeoAnyPoint T>
constexpr T& operator*=(T& a, typename T::Scalar s) { return a = a * s; }
template <ZnxGeoAnyPoint T>
constexpr T& operator/=(T& a, typename T::Scalar s) { return a = a / s; }
template <ZnxGeoAnyPoint T>
constexpr void Negate(T& a) { a = -a; }

template <ZnxGeoAnyPoint T>
constexpr T Midpoint(const T& a, const T& b) {
  return (a + b) * typename T::Scalar(0.5);
}
template <ZnxGeoAnyPoint T>
constexpr T Combine(typename T::Scalar alpha, const T& a, typename T::Scalar beta, const T& b) {
  return a * alpha + b * beta;
}
// Starts from w0 * p0, so an empty list gives the zero point.
template <ZnxGeoAnyPoint T>
constexpr T WeightedSum(int n, const typename T::Scalar* weights, const T* points) {
  if (n <= 0) return T{};
  T r = points[0] * weights[0];
  for (int i = 1; i < n; ++i) r += points[i] * weights[i];
  return r;
}
template <ZnxGeoAnyPoint T>
constexpr T Mean(int n, const T* points) {
  if (n <= 0) return T{};
  T r = points[0];
  for (int i = 1; i < n; ++i) r += points[i];
  return r * (typename T::Scalar(1) / typename T::Scalar(n));
}

template <ZnxGeoCartesian T>
constexpr typename T::Scalar Dot(const T& a, const T& b) {
  typename T::Scalar d = a.x * b.x + a.y * b.y;
  if constexpr (T::kDim >= 3) d += a.z * b.z;
  return d;
}
template <ZnxGeoCartesian T>
constexpr typename T::Scalar LengthSquared(const T& a) { return Dot(a, a); }
template <ZnxGeoCartesian T>
typename T::Scalar Length(const T& a) { return std::sqrt(LengthSquared(a)); }
template <ZnxGeoCartesian T>
constexpr typename T::Scalar DistanceSquared(const T& a, const T& b) { return LengthSquared(a - b); }
template <ZnxGeoCartesian T>
typename T::Scalar Distance(const T& a, const T& b) { return Length(a - b); }

// The 2D cross product is the scalar a.x*b.y - a.y*b.x.
constexpr double Cross(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) { return a.x * b.y - a.y * b.x; }
constexpr float Cross(const ZnxGeoPoint2f& a, const ZnxGeoPoint2f& b) { return a.x * b.y - a.y * b.x; }
template <class T>
  requires(ZnxGeoCartesian<T> && T::kDim == 3)
constexpr T Cross(const T& a, const T& b) {
  T r;
  r.x = a.y * b.z - a.z * b.y;
  r.y = a.z * b.x - a.x * b.z;
  r.z = a.x * b.y - a.y * b.x;
  return r;
}
inline ZnxGeoPoint3 Cross(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b) { return Cross(a.AsPoint(), b.AsPoint()); }
inline ZnxGeoPoint3 Cross(const ZnxGeoDirection3& a, const ZnxGeoPoint3& b) { return Cross(a.AsPoint(), b); }
inline ZnxGeoPoint3 Cross(const ZnxGeoPoint3& a, const ZnxGeoDirection3& b) { return Cross(a, b.AsPoint()); }
inline double Dot(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b) { return Dot(a.AsPoint(), b.AsPoint()); }
inline double Dot(const ZnxGeoDirection3& a, const ZnxGeoPoint3& b) { return Dot(a.AsPoint(), b); }
inline double Dot(const ZnxGeoPoint3& a, const ZnxGeoDirection3& b) { return Dot(a, b.AsPoint()); }

// (a.b) / |b|^2, or 0 when b is shorter than the linear tolerance.
double ProjectionParameter(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b);
double ProjectionParameter(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b);
ZnxGeoPoint3 ProjectOnto(const ZnxGeoPoint3& a, const ZnxGeoDirection3& d);
// Some vector perpendicular to v (not normalised); zero for the zero vector.
ZnxGeoPoint3 AnyPerpendicular(const ZnxGeoPoint3& v);
inline ZnxGeoPoint3 AnyPerpendicular(const ZnxGeoDirection3& d) { return AnyPerpendicular(d.AsPoint()); }

template <ZnxGeoAnyPoint T>
constexpr bool NearlyEqual(const T& a, const T& b, double t) {
  auto close = [t](double p, double q) { return (p > q ? p - q : q - p) < t; };
  bool r = close(a.x, b.x) && close(a.y, b.y);
  if constexpr (T::kDim >= 3) r = r && close(a.z, b.z);
  if constexpr (T::kDim >= 4) r = r && close(a.w, b.w);
  return r;
}
template <ZnxGeoAnyPoint T>
constexpr bool Equal(const T& a, const T& b) {
  bool r = a.x == b.x && a.y == b.y;
  if constexpr (T::kDim >= 3) r = r && a.z == b.z;
  if constexpr (T::kDim >= 4) r = r && a.w == b.w;
  return r;
}
template <ZnxGeoAnyPoint T>
constexpr bool NotEqual(const T& a, const T& b) { return !Equal(a, b); }
template <ZnxGeoAnyPoint T>
constexpr bool operator==(const T& a, const T& b) { return Equal(a, b); }

inline ZnxGeoPoint3 ToCartesian(const ZnxGeoPoint4& p) {
  double r = 1.0 / p.w;
  return {p.x * r, p.y * r, p.z * r};
}

// Fails (false, v unchanged) when v is shorter than the linear tolerance.
bool NormalizeInPlace(ZnxGeoPoint2& v);

// v rotated by angle about axis; v unchanged when the axis is invalid.
ZnxGeoPoint3 RotateAboutAxis(const ZnxGeoPoint3& v, const ZnxGeoDirection3& axis, double angle);
ZnxGeoDirection3 RotateAboutAxis(const ZnxGeoDirection3& v, const ZnxGeoDirection3& axis, double angle);

constexpr double DegreesToRadians(double d) { return d * 0.017453292519943295; }
constexpr double RadiansToDegrees(double r) { return r * 57.29577951308232; }
constexpr double Largest3(double a, double b, double c) {
  double m = a > b ? a : b;
  return m > c ? m : c;
}
constexpr double Largest4(double a, double b, double c, double d) {
  double m = Largest3(a, b, c);
  return m > d ? m : d;
}
constexpr double Smallest3(double a, double b, double c) {
  double m = a < b ? a : b;
  return m < c ? m : c;
}
constexpr double Smallest4(double a, double b, double c, double d) {
  double m = Smallest3(a, b, c);
  return m < d ? m : d;
}

// Directions.
double Angle(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b);
// pi/2 and false when either direction is invalid.
bool AngleIfValid(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double* angle);
// atan2(d.y', d.x') in the frame of x and y; 0 for an invalid d.
double AngleInPlane(const ZnxGeoDirection3& d, const ZnxGeoDirection3& x, const ZnxGeoDirection3& y,
                    bool fullTurn);
bool Parallel(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double t);
bool Perpendicular(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double t);
ZnxGeoDirection3 Slerp(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b, double s);
ZnxGeoPoint3 InterpolateVectors(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, double s);
