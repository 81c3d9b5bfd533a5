/*
 * Represents a 3D affine map as twelve doubles in column-major order: m[0..8] are the three linear
 * columns and m[9..11] the translation, so a point maps to x col0 + y col1 + z col2 + col3. Static
 * builders return new matrices. In-place editors such as TranslateLocal, ScaleAxes and
 * RotateLocalX change columns so that the new step acts before the existing map. Inversion solves
 * the 3x3 part and rebuilds the translation, failing below the linear tolerance; normals go
 * through the inverse-transpose from NormalMatrix.
 */
#include "sdk/geometry/kernel/znx_geo_affine3x4.h"

#include <cmath>
#include <utility>

#include "sdk/geometry/kernel/znx_geo_tolerance.h"

namespace {

// The same absolute bound serves as the smallest pivot and the smallest determinant magnitude,
// whatever the matrix's scale.
constexpr double kSingular = ZnxGeoTolerance::kLinear;

// Rotation about a unit axis: cos I + sin [axis]x + (1 - cos) axis axis^T.
ZnxGeoAffine3x4 RotationMatrix(double angle, const ZnxGeoDirection3& axis) {
  // Example: angle pi/2 about (0, 0, 1) gives c = 0 and s = 1, sending (1, 0, 0) to (0, 1, 0); the
  // outer term vanishes since a·x = 0.
  double c = std::cos(angle), s = std::sin(angle);
  ZnxGeoPoint3 a = axis.AsPoint();
  ZnxGeoAffine3x4 r = ZnxGeoAffine3x4::Scale(ZnxGeoAffine3x4::Identity(), c);
  // [a]x p = a x p = -(p x a).
  r.AddInPlace(ZnxGeoAffine3x4::Scale(ZnxGeoAffine3x4::CrossMatrix(a), -s));
  r.AddInPlace(ZnxGeoAffine3x4::Scale(ZnxGeoAffine3x4::OuterProduct(a, a), 1.0 - c));
  return r;
}

// L with translation o - L o: the linear map about the fixed point o.
ZnxGeoAffine3x4 AboutPoint(ZnxGeoAffine3x4 l, const ZnxGeoPoint3& o) {
  // Images are L(p - o) + o, so o stays fixed.
  l.SetColumn(3, o - l.ApplyToVector(o));
  return l;
}

}  // namespace

ZnxGeoAffine3x4 ZnxGeoAffine3x4::Identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}; }
ZnxGeoAffine3x4 ZnxGeoAffine3x4::Zero() { return {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}; }
ZnxGeoAffine3x4 ZnxGeoAffine3x4::UniformScale(double s) { return {{s, 0, 0, 0, s, 0, 0, 0, s, 0, 0, 0}}; }

ZnxGeoAffine3x4 ZnxGeoAffine3x4::FromFloats(const float values[12]) {
  ZnxGeoAffine3x4 r;
  for (int i = 0; i < 12; ++i) r.m[i] = values[i];
  return r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::FromMatrix4x4(const double rows[16]) {
  ZnxGeoAffine3x4 r;
  // Each group of four inputs becomes a column without its fourth entry; the fourth group becomes
  // the translation.
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 3; ++k) r.m[3 * row + k] = rows[4 * row + k];
  return r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::FromFrame(const ZnxGeoPoint3& origin, const ZnxGeoPoint3& x, const ZnxGeoPoint3& y,
                                           const ZnxGeoPoint3& z) {
  ZnxGeoAffine3x4 r;
  r.SetColumn(0, x);
  r.SetColumn(1, y);
  r.SetColumn(2, z);
  r.SetColumn(3, origin);
  return r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::OuterProduct(const ZnxGeoPoint3& u, const ZnxGeoPoint3& v) {
  ZnxGeoAffine3x4 r = Zero();
  r.SetColumn(0, v * u.x);
  r.SetColumn(1, v * u.y);
  r.SetColumn(2, v * u.z);
  return r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::CrossMatrix(const ZnxGeoPoint3& v) {
  ZnxGeoAffine3x4 r = Zero();
  r.SetColumn(0, {0.0, -v.z, v.y});
  r.SetColumn(1, {v.z, 0.0, -v.x});
  r.SetColumn(2, {-v.y, v.x, 0.0});
  return r;
}

void ZnxGeoAffine3x4::SetColumn(int c, const ZnxGeoPoint3& v) {
  m[3 * c] = v.x;
  m[3 * c + 1] = v.y;
  m[3 * c + 2] = v.z;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::Add(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b) {
  ZnxGeoAffine3x4 r = a;
  r.AddInPlace(b);
  return r;
}
ZnxGeoAffine3x4 ZnxGeoAffine3x4::Subtract(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b) {
  ZnxGeoAffine3x4 r = a;
  r.SubtractInPlace(b);
  return r;
}
ZnxGeoAffine3x4 ZnxGeoAffine3x4::Scale(const ZnxGeoAffine3x4& a, double s) {
  ZnxGeoAffine3x4 r = a;
  r.ScaleInPlace(s);
  return r;
}
void ZnxGeoAffine3x4::AddInPlace(const ZnxGeoAffine3x4& b) {
  for (int i = 0; i < 12; ++i) m[i] += b.m[i];
}
void ZnxGeoAffine3x4::SubtractInPlace(const ZnxGeoAffine3x4& b) {
  for (int i = 0; i < 12; ++i) m[i] -= b.m[i];
}
void ZnxGeoAffine3x4::ScaleInPlace(double s) {
  for (int i = 0; i < 12; ++i) m[i] *= s;
}

ZnxGeoPoint3 ZnxGeoAffine3x4::ApplyToVector(const ZnxGeoPoint3& v) const {
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

ZnxGeoPoint3 ZnxGeoAffine3x4::ApplyToPoint(const ZnxGeoPoint3& p) const {
  ZnxGeoPoint3 r = ApplyToVector(p);
  return {r.x + m[9], r.y + m[10], r.z + m[11]};
}

void ZnxGeoAffine3x4::TransformPoint(ZnxGeoPoint3& target, const ZnxGeoPoint3& source) const {
  if (&target == &source) return;
  target = ApplyToPoint(source);
}

void ZnxGeoAffine3x4::TransformVector(ZnxGeoPoint3& target, const ZnxGeoPoint3& source) const {
  if (&target == &source) return;
  target = ApplyToVector(source);
}

void ZnxGeoAffine3x4::TransformHomogeneous(ZnxGeoPoint4& target, const ZnxGeoPoint4& source) const {
  if (&target == &source) return;
  ZnxGeoPoint3 v = ApplyToVector({source.x, source.y, source.z});
  // w = 1 moves like a point and w = 0 like a vector; w itself is kept.
  target = {v.x + source.w * m[9], v.y + source.w * m[10], v.z + source.w * m[11], source.w};
}

void ZnxGeoAffine3x4::TransformLine(ZnxGeoRawLine3& target, const ZnxGeoRawLine3& source) const {
  if (&target == &source) return;
  target = {ApplyToPoint(source.origin), ApplyToVector(source.direction)};
}

void ZnxGeoAffine3x4::TransformLine(ZnxGeoLine3& target, const ZnxGeoLine3& source) const {
  if (&target == &source) return;
  target = {ApplyToPoint(source.origin), ZnxGeoDirection3(ApplyToVector(source.direction.AsPoint()))};
}

void ZnxGeoAffine3x4::TransformPlane(ZnxGeoPlane3& target, const ZnxGeoPlane3& source) const {
  if (&target == &source) return;
  // The inverse-transpose keeps normals perpendicular under non-uniform scaling: scaling x by 2
  // turns normal (1, 1, 0) into (0.5, 1, 0), not (2, 1, 0).
  ZnxGeoAffine3x4 n = NormalMatrix(*this);
  target = {ApplyToPoint(source.origin), ZnxGeoDirection3(n.ApplyToVector(source.normal.AsPoint()))};
}

void ZnxGeoAffine3x4::TransformFrame(ZnxGeoPlaneFrame3& target, const ZnxGeoPlaneFrame3& source) const {
  if (&target == &source) return;
  ZnxGeoAffine3x4 n = NormalMatrix(*this);
  ZnxGeoDirection3 normal(n.ApplyToVector(source.normal.AsPoint()));
  // u and v move as vectors; only the normal goes through the inverse-transpose.
  target = FrameFromAxes(ApplyToPoint(source.origin), normal, ApplyToVector(source.u), ApplyToVector(source.v), false);
}

void ZnxGeoAffine3x4::TransformBox(ZnxGeoBox3& target, const ZnxGeoBox3& source) const {
  if (&target == &source) return;
  if (source.IsEmpty()) {
    target = ZnxGeoBox3();
    return;
  }
  ZnxGeoBox3 r;
  // Bits 0, 1 and 2 pick the upper bound in x, y and z, so corner 5 is (upperX, lowerY, upperZ);
  // the first image seeds the box.
  for (int corner = 0; corner < 8; ++corner) {
    ZnxGeoPoint3 c{(corner & 1) ? source.upperX : source.lowerX, (corner & 2) ? source.upperY : source.lowerY,
                   (corner & 4) ? source.upperZ : source.lowerZ};
    ZnxGeoPoint3 p = ApplyToPoint(c);
    if (corner == 0) r = ZnxGeoBox3(p);
    else r.Extend(p);
  }
  target = r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::Compose(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b) {
  ZnxGeoAffine3x4 r;
  // b's columns pass through a, so the result applies b first, then a.
  for (int c = 0; c < 3; ++c) r.SetColumn(c, a.ApplyToVector(b.Column(c)));
  r.SetColumn(3, a.ApplyToPoint(b.Column(3)));
  return r;
}

void ZnxGeoAffine3x4::TranslateLocal(double dx, double dy, double dz) {
  // Adds L(dx, dy, dz), moving along the map's own axes.
  SetColumn(3, Column(3) + Column(0) * dx + Column(1) * dy + Column(2) * dz);
}

void ZnxGeoAffine3x4::ScaleLinear(double s) {
  for (int i = 0; i < 9; ++i) m[i] *= s;
}

void ZnxGeoAffine3x4::ScaleAxes(double sx, double sy, double sz) {
  // Scaling column i scales local axis i before the existing map acts.
  SetColumn(0, Column(0) * sx);
  SetColumn(1, Column(1) * sy);
  SetColumn(2, Column(2) * sz);
}

void ZnxGeoAffine3x4::RotateLocalX(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  ZnxGeoPoint3 y = Column(1), z = Column(2);
  // Equivalent to composing with a rotation about local x on the right.
  SetColumn(1, y * c + z * s);
  SetColumn(2, y * -s + z * c);
}

void ZnxGeoAffine3x4::RotateLocalY(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  ZnxGeoPoint3 x = Column(0), z = Column(2);
  // The signs differ from X and Z because the right-handed turn about y moves z toward x.
  SetColumn(0, x * c - z * s);
  SetColumn(2, x * s + z * c);
}

void ZnxGeoAffine3x4::RotateLocalZ(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  ZnxGeoPoint3 x = Column(0), y = Column(1);
  SetColumn(0, x * c + y * s);
  SetColumn(1, x * -s + y * c);
}

void ZnxGeoAffine3x4::RotateAboutDirection(double angle, const ZnxGeoDirection3& axis) {
  PostMultiply(RotationMatrix(angle, axis));
}

void ZnxGeoAffine3x4::RotateAboutLine(double angle, const ZnxGeoLine3& line) {
  // AboutPoint supplies the translation that keeps line.origin fixed.
  PostMultiply(AboutPoint(RotationMatrix(angle, line.direction), line.origin));
}

void ZnxGeoAffine3x4::RotateOnto(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b) {
  // When Cross(a, b) gives no valid axis, the angle separates the same-direction case, which needs
  // nothing, from the opposite one, where a half-turn about any perpendicular maps a onto b.
  double angle = Angle(a, b);
  ZnxGeoDirection3 axis(Cross(a, b));
  if (axis.IsValid()) {
    RotateAboutDirection(angle, axis);
    return;
  }
  if (angle <= M_PI / 2.0) return;
  RotateAboutDirection(M_PI, ZnxGeoDirection3(AnyPerpendicular(a)));
}

void ZnxGeoAffine3x4::ReflectThrough(const ZnxGeoPlane3& plane) {
  ZnxGeoPoint3 n = plane.normal.AsPoint();
  // For unit n, I - 2 n n^T mirrors across the plane through the origin; n = (0, 0, 1) with origin
  // (0, 0, 5) sends (1, 2, 7) to (1, 2, 3).
  ZnxGeoAffine3x4 r = Subtract(Identity(), Scale(OuterProduct(n, n), 2.0));
  PostMultiply(AboutPoint(r, plane.origin));
}

bool ZnxGeoAffine3x4::InvertGaussJordan() {
  double a[3][3], inv[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Works on copies, so a failed inversion leaves the matrix unchanged.
      a[r][c] = L(r, c);
      inv[r][c] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    // Partial pivoting: the largest entry in the column becomes the pivot, limiting rounding
    // growth.
    for (int r = col + 1; r < 3; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < kSingular) return false;
    if (pivot != col) {
      std::swap(a[pivot], a[col]);
      std::swap(inv[pivot], inv[col]);
    }
    double d = 1.0 / a[col][col];
    for (int c = 0; c < 3; ++c) {
      a[col][c] *= d;
      inv[col][c] *= d;
    }
    // Clearing the column from every other row, above and below, removes the need for
    // back-substitution.
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 3; ++c) {
        a[r][c] -= f * a[col][c];
        inv[r][c] -= f * inv[col][c];
      }
    }
  }
  // The inverse of p -> Lp + t is q -> L^-1 q - L^-1 t; the linear part is written first so that
  // ApplyToVector below uses L^-1.
  ZnxGeoPoint3 t = GetTranslation();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[3 * c + r] = inv[r][c];
  SetColumn(3, -ApplyToVector(t));
  return true;
}

bool ZnxGeoAffine3x4::InvertAdjugate() {
  double det = Determinant();
  // Checked before any write, so failure leaves the matrix unchanged.
  if (std::fabs(det) < kSingular) return false;
  double adj[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Cofactor of entry (c, r), giving the adjugate's entry (r, c).
      int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      // The cyclic indices give signed cofactors without a sign factor: r = 0, c = 1 yields
      // L(2,1)L(0,2) - L(2,2)L(0,1), the cofactor of entry (1, 0).
      adj[r][c] = L(r0, c0) * L(r1, c1) - L(r0, c1) * L(r1, c0);
    }
  ZnxGeoPoint3 t = GetTranslation();
  double inv = 1.0 / det;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[3 * c + r] = adj[r][c] * inv;
  SetColumn(3, -ApplyToVector(t));
  return true;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::Inverse(const ZnxGeoAffine3x4& a) {
  ZnxGeoAffine3x4 r = a;
  // A singular input comes back as an unchanged copy.
  r.InvertGaussJordan();
  return r;
}

void ZnxGeoAffine3x4::TransposeLinear() {
  // The translation is zeroed because the result only acts on normals.
  std::swap(m[1], m[3]);
  std::swap(m[2], m[6]);
  std::swap(m[5], m[7]);
  m[9] = m[10] = m[11] = 0.0;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::NormalMatrix(const ZnxGeoAffine3x4& a, bool* ok) {
  ZnxGeoAffine3x4 r = a;
  bool inverted = r.InvertGaussJordan();
  if (ok) *ok = inverted;
  // On failure, r is still a copy of a, translation included.
  if (!inverted) return r;
  r.TransposeLinear();
  return r;
}

ZnxGeoAffine3x4 ZnxGeoAffine3x4::OrientedNormalMatrix(const ZnxGeoAffine3x4& a, bool* ok) {
  ZnxGeoAffine3x4 r = NormalMatrix(a, ok);
  // Negating for a negative determinant makes the result the cofactor matrix divided by |det|.
  if (a.Determinant() < 0.0) r.ScaleLinear(-1.0);
  return r;
}

double ZnxGeoAffine3x4::Determinant() const {
  return Dot(Column(0), Cross(Column(1), Column(2)));
}

bool ZnxGeoAffine3x4::IsInvertible() const { return !(std::fabs(Determinant()) < kSingular); }

bool NearlyEqual(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b, double t) {
  // The difference must be strictly below t, so t = 0 never matches and a NaN entry fails.
  for (int i = 0; i < 12; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) < t)) return false;
  return true;
}

bool Equal(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b) {
  for (int i = 0; i < 12; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}
