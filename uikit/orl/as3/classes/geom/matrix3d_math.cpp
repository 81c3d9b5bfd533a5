/*
 * Double-precision 4 × 4 matrix math for Matrix3D. Matrices are stored row by row in m.m, with
 * translation in m[3], m[7] and m[11] and the projective row in m[12..15], and they act on column
 * vectors (TransformPoint computes m × v). Builders, Product, Determinant and Invert give the
 * plain arithmetic. The quaternion helpers serve Decompose and Recompose, which split a matrix
 * into translation, scale, skew, rotation and perspective and rebuild it. Blend interpolates those
 * parts, PointAt turns a matrix to face a position, and ProjectVertices maps xyz triples to 2D
 * with per-vertex depth factors.
 */
#include "uikit/orl/as3/classes/geom/matrix3d_math.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl::AS3::Geom3D {

namespace {

double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// All three components are computed before any is written, so `out` may be the same array as `a`
// or `b`.
void Cross3(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Normalised in place when its squared length is at least 1e-24.
void Normalize3(double v[3]) {
  const double n = Dot3(v, v);
  // Near-zero vectors are left as they are, so a zero vector stays zero instead of becoming NaN.
  if (n < 1e-24) return;
  const double len = std::sqrt(n);
  v[0] /= len, v[1] /= len, v[2] /= len;
}

// The scalar triple product c0 · (c1 × c2), which equals the determinant of the 3 × 3 matrix with
// these columns.
double Det3(const double c0[3], const double c1[3], const double c2[3]) {
  double cross[3];
  Cross3(c1, c2, cross);
  return Dot3(c0, cross);
}

// −Y made orthogonal to d (d a unit vector), normalised.
void DownOrthogonalTo(const double d[3], double out[3]) {
  // −Y minus its projection onto d: −Y − (−d.y)·d = (d.x·d.y, d.y² − 1, d.z·d.y). When d is ±Y
  // this is zero, and Normalize3 leaves it zero.
  out[0] = d[0] * d[1], out[1] = d[1] * d[1] - 1, out[2] = d[2] * d[1];
  Normalize3(out);
}

double Dot4(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The 3 × 3 part of rows 0 to 2 and its determinant.
double Det3Of(const Mat4& a) {
  const double c0[3] = {a.m[0], a.m[4], a.m[8]};
  const double c1[3] = {a.m[1], a.m[5], a.m[9]};
  const double c2[3] = {a.m[2], a.m[6], a.m[10]};
  return Det3(c0, c1, c2);
}

// Skew of the recomposition: identity with [0][1] = K.x, [0][2] = K.y, [1][2] = K.z.
Mat4 SkewMatrix(const double k[3]) {
  Mat4 ks = Identity();
  // In row-major storage, m[1] is [0][1], m[2] is [0][2] and m[6] is [1][2].
  ks.m[1] = k[0], ks.m[2] = k[1], ks.m[6] = k[2];
  return ks;
}

bool HasSkew(const double k[3]) { return std::fabs(k[0]) > kEps || std::fabs(k[1]) > kEps || std::fabs(k[2]) > kEps; }

}  // namespace

Mat4 Identity() {
  Mat4 a{};
  a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1;
  return a;
}

Mat4 Translation(double x, double y, double z) {
  Mat4 a = Identity();
  a.m[3] = x, a.m[7] = y, a.m[11] = z;
  return a;
}

Mat4 Scaling(double x, double y, double z) {
  Mat4 a = Identity();
  a.m[0] = x, a.m[5] = y, a.m[10] = z;
  return a;
}

Mat4 Rotation(double radians, double ax, double ay, double az) {
  // The angle is narrowed to float before cos and sin, so results carry float precision. The axis
  // is used as given and not normalised. A quarter turn about (0, 0, 1) gives m[1] = −1 and m[4] =
  // 1, turning +X onto +Y.
  const float angle = float(radians);
  const double c = double(std::cos(angle)), s = double(std::sin(angle)), t = 1 - c;
  Mat4 r{};
  r.m[0] = ax * ax * t + c;
  r.m[1] = ax * ay * t - az * s;
  r.m[2] = ay * s + az * ax * t;
  r.m[4] = az * s + ax * ay * t;
  r.m[5] = ay * ay * t + c;
  r.m[6] = az * ay * t - ax * s;
  r.m[8] = az * ax * t - ay * s;
  r.m[9] = ax * s + az * ay * t;
  r.m[10] = az * az * t + c;
  r.m[15] = 1;
  return r;
}

Mat4 Product(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Row r of a dotted with column c of b: the result is a × b, so b acts first on a column
      // vector.
      out.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] + a.m[4 * r + 2] * b.m[8 + c] + a.m[4 * r + 3] * b.m[12 + c];
    }
  }
  return out;
}

Mat4 Transposed(const Mat4& a) {
  Mat4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.m[4 * c + r] = a.m[4 * r + c];
  }
  return out;
}

// A cofactor expansion along row 0. c0..c3 are the 3 × 3 minors of rows 1 to 3, built from the 2 ×
// 2 minors of rows 2 and 3. For the identity, s23 = 1, c0 = 1 and the result is 1.
double Determinant(const Mat4& a) {
  const double* m = a.m;
  // 2 × 2 minors of rows 2 and 3.
  const double s01 = m[8] * m[13] - m[9] * m[12];
  const double s02 = m[8] * m[14] - m[10] * m[12];
  const double s03 = m[8] * m[15] - m[11] * m[12];
  const double s12 = m[9] * m[14] - m[10] * m[13];
  const double s13 = m[9] * m[15] - m[11] * m[13];
  const double s23 = m[10] * m[15] - m[11] * m[14];
  const double c0 = m[5] * s23 - m[6] * s13 + m[7] * s12;
  const double c1 = m[4] * s23 - m[6] * s03 + m[7] * s02;
  const double c2 = m[4] * s13 - m[5] * s03 + m[7] * s01;
  const double c3 = m[4] * s12 - m[5] * s02 + m[6] * s01;
  return m[0] * c0 - m[1] * c1 + m[2] * c2 - m[3] * c3;
}

void Invert(Mat4& a) {
  const double det = Determinant(a);
  // Only an exactly zero determinant takes this path. The matrix is then replaced by a pure
  // translation by −t, dropping its 3 × 3 part.
  if (det == 0) {
    const double tx = a.m[3], ty = a.m[7], tz = a.m[11];
    a = Translation(-tx, -ty, -tz);
    return;
  }
  const double* m = a.m;
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] -
           m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] +
           m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] -
           m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] +
            m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] +
           m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] -
           m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] +
           m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] -
            m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] +
           m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] -
            m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] +
            m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // The adjugate, filled cofactor by cofactor above, is divided by the determinant.
  for (int i = 0; i < 16; ++i) a.m[i] = inv[i] / det;
}

bool IsFinite(const Mat4& a) {
  return std::all_of(a.m, a.m + 16, [](double v) { return std::isfinite(v); });
}

void TransformPoint(const Mat4& a, const double in[3], double out[3], bool translate) {
  const double* m = a.m;
  const double x = in[0], y = in[1], z = in[2];
  // The projective row is never read, so there is no divide by w. With `translate` false, column 3
  // is left out.
  out[0] = m[0] * x + m[1] * y + m[2] * z + (translate ? m[3] : 0);
  out[1] = m[4] * x + m[5] * y + m[6] * z + (translate ? m[7] : 0);
  out[2] = m[8] * x + m[9] * y + m[10] * z + (translate ? m[11] : 0);
}

// ---- quaternions ----

void Normalize(Quat& q) {
  const double n = Dot4(q, q);
  // Left alone when near zero or already of unit length within 1e-12.
  if (n <= 1e-12 || std::fabs(n - 1) <= 1e-12) return;
  const double len = std::sqrt(n);
  q.x /= len, q.y /= len, q.z /= len, q.w /= len;
}

Mat4 QuatMatrix(const Quat& q) {
  const double n = Dot4(q, q);
  // Dividing by the squared length lets a non-unit quaternion still give a pure rotation. A zero
  // quaternion gives s = 0 and the identity.
  const double s = n > 1e-12 ? 2 / n : 0;
  Mat4 r = Identity();
  r.m[0] = 1 - s * q.y * q.y - s * q.z * q.z;
  r.m[1] = s * (q.x * q.y - q.w * q.z);
  r.m[2] = s * (q.w * q.y + q.x * q.z);
  r.m[4] = s * (q.w * q.z + q.x * q.y);
  r.m[5] = 1 - s * q.x * q.x - s * q.z * q.z;
  r.m[6] = s * (q.y * q.z - q.w * q.x);
  r.m[8] = s * (q.x * q.z - q.w * q.y);
  r.m[9] = s * (q.w * q.x + q.y * q.z);
  r.m[10] = 1 - s * q.x * q.x - s * q.y * q.y;
  return r;
}

Quat RotationBetween(const double from[3], const double to[3]) {
  double f[3] = {from[0], from[1], from[2]}, t[3] = {to[0], to[1], to[2]};
  Normalize3(f);
  Normalize3(t);
  // A half-angle construction: s = √(2(1 + cos θ)) = 2 cos(θ/2), and the cross product has length
  // sin θ, so each axis term is sin(θ/2). From +X to +Y: c = 0, s = √2, giving (0, 0, 1/√2, √2/2),
  // a quarter turn about Z. Vectors already aligned return a default Quat.
  const double c = Dot3(f, t);
  if (c + 1e-12 >= 1) return Quat{};
  const double s = std::sqrt(2 * (1 + c));
  double axis[3];
  Cross3(f, t, axis);
  return Quat{axis[0] / s, axis[1] / s, axis[2] / s, s / 2};
}

Quat QuatProduct(const Quat& q, const Quat& p) {
  // The Hamilton product q·p, with w stored last. Used as a rotation, p acts first and then q.
  return Quat{q.w * p.x + q.x * p.w + q.y * p.z - q.z * p.y, q.w * p.y - q.x * p.z + q.y * p.w + q.z * p.x,
              q.w * p.z + q.x * p.y - q.y * p.x + q.z * p.w, q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
}

void Rotate(const Quat& q, const double v[3], double out[3]) {
  const double qv[3] = {q.x, q.y, q.z};
  double c1[3], c2[3];
  Cross3(qv, v, c1);
  Cross3(qv, c1, c2);
  // v + 2w(q × v) + 2 q × (q × v), which rotates v by a unit quaternion.
  for (int i = 0; i < 3; ++i) out[i] = v[i] + 2 * q.w * c1[i] + 2 * c2[i];
}

Quat Slerp(const Quat& a, const Quat& b, double t) {
  Quat q1 = a;
  const Quat& q2 = b;
  const double l = Dot4(q1, q1), r = Dot4(q2, q2);
  // A zero-length end makes the result a scaled copy of the other end. When both are zero, the
  // result is the zero quaternion.
  if (l <= 1e-24) {
    if (r <= 1e-24) return Quat{0, 0, 0, 0};
    return Quat{q2.x * t, q2.y * t, q2.z * t, q2.w * t};
  }
  if (r <= 1e-24) return Quat{q1.x * (1 - t), q1.y * (1 - t), q1.z * (1 - t), q1.w * (1 - t)};
  double d = Dot4(q1, q2);
  const double len1 = std::sqrt(l), len2 = std::sqrt(r);
  // The dot product is divided by the lengths so that d is the cosine between the two directions.
  if (std::fabs(len1 - 1) > 1e-12) d /= len1;
  if (std::fabs(len2 - 1) > 1e-12) d /= len2;
  // q and −q are the same rotation. Flipping q1 when the cosine is negative makes the blend take
  // the shorter arc.
  if (d < 0) {
    q1 = Quat{-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  double wa = 1 - t, wb = t;
  // When the quaternions are nearly parallel, sin θ is too small to divide by, so the plain
  // weights 1 − t and t are kept. The result is not normalised here; Blend normalises it
  // afterward.
  if (1 - d >= 0.05) {
    const double theta = std::acos(std::min(d, 1.0));
    const double sinTheta = std::sin(theta);
    wa = std::sin((1 - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  return Quat{wa * q1.x + wb * q2.x, wa * q1.y + wb * q2.y, wa * q1.z + wb * q2.z, wa * q1.w + wb * q2.w};
}

// ---- decomposition ----

bool Decompose(const Mat4& a, Parts* out) {
  // Fails on non-finite elements, a near-zero m[15], or a determinant under 1e-12 in magnitude.
  // The caller's Parts is written only on success.
  if (!IsFinite(a) || std::fabs(a.m[15]) < kEps || std::fabs(Determinant(a)) < 1e-12) return false;
  Mat4 n = a;
  if (std::fabs(1 - a.m[15]) > kEps) {
    const double inv = 1 / a.m[15];
    // Only the 3 × 3 part is divided by m[15]. The translation in `parts.t` is read from `a`
    // unscaled.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) n.m[i] *= inv;
  }
  Parts parts;
  parts.t[0] = a.m[3], parts.t[1] = a.m[7], parts.t[2] = a.m[11];
  n.m[3] = n.m[7] = n.m[11] = 0;
  const double* m = a.m;
  // A non-zero projective row is expressed in N's frame. p[0..2] is inv applied transposed to
  // (m12, m13, m14), and p[3] = 1 − t · p. A singular 3 × 3 part falls back to the identity.
  if (m[12] * m[12] + m[13] * m[13] + m[14] * m[14] >= 1e-12) {
    // The inverse of N's affine part: its translation is 0, so the 3 × 3 inverse is all of it.
    Mat4 inv = n;
    inv.m[12] = inv.m[13] = inv.m[14] = 0, inv.m[15] = 1;
    if (Det3Of(inv) == 0) {
      inv = Identity();
    } else {
      Invert(inv);
    }
    const double* i = inv.m;
    parts.p[0] = i[0] * m[12] + i[4] * m[13] + i[8] * m[14];
    parts.p[1] = i[1] * m[12] + i[5] * m[13] + i[9] * m[14];
    parts.p[2] = i[2] * m[12] + i[6] * m[13] + i[10] * m[14];
    parts.p[3] = 1 - (parts.t[0] * parts.p[0] + parts.t[1] * parts.p[1] + parts.t[2] * parts.p[2]);
  }
  if (std::fabs(Det3Of(n)) < 1e-12) return false;
  double c0[3] = {n.m[0], n.m[4], n.m[8]}, c1[3] = {n.m[1], n.m[5], n.m[9]}, c2[3] = {n.m[2], n.m[6], n.m[10]};
  double* s = parts.s;
  double* k = parts.k;
  // Gram–Schmidt on the columns: each scale is a column's length, and each skew is a dot product
  // with the earlier unit columns, removed before the column is normalised. For columns (2,0,0)
  // and (1,1,0): s0 = 2, c0 = (1,0,0), k0 = 1, c1 becomes (0,1,0), s1 = 1.
  s[0] = std::sqrt(Dot3(c0, c0));
  if (s[0] < kEps) return false;
  if (std::fabs(1 - s[0]) > kEps) Normalize3(c0);
  k[0] = Dot3(c0, c1);
  if (std::fabs(k[0]) > kEps) {
    for (int i = 0; i < 3; ++i) c1[i] -= k[0] * c0[i];
  }
  s[1] = std::sqrt(Dot3(c1, c1));
  if (s[1] < kEps) return false;
  if (std::fabs(1 - s[1]) > kEps) {
    Normalize3(c1);
    k[0] /= s[1];
  }
  k[1] = Dot3(c0, c2);
  if (std::fabs(k[1]) > kEps) {
    for (int i = 0; i < 3; ++i) c2[i] -= k[1] * c0[i];
  }
  k[2] = Dot3(c1, c2);
  if (std::fabs(k[2]) > kEps) {
    for (int i = 0; i < 3; ++i) c2[i] -= k[2] * c1[i];
  }
  s[2] = std::sqrt(Dot3(c2, c2));
  if (s[2] < kEps) return false;
  if (std::fabs(1 - s[2]) > kEps) {
    Normalize3(c2);
    k[1] /= s[2];
    k[2] /= s[2];
  }
  // A negative determinant means a reflection. Negating all three scales and columns flips the
  // sign, (−1)³, so the columns form a proper rotation.
  if (Det3(c0, c1, c2) < 0) {
    for (int i = 0; i < 3; ++i) s[i] = -s[i], c0[i] = -c0[i], c1[i] = -c1[i], c2[i] = -c2[i];
  }
  // R[r][c] is component r of column c.
  const double r00 = c0[0], r11 = c1[1], r22 = c2[2];
  // Rounding can make a radicand slightly negative, so such terms are taken as 0. The magnitudes
  // come from the diagonal, and the signs from the off-diagonal comparisons below. w is never
  // negated.
  auto half = [](double radicand) { return radicand > 0 ? 0.5 * std::sqrt(radicand) : 0.0; };
  Quat& q = parts.q;
  q.x = half(1 + r00 - r11 - r22);
  q.y = half(1 - r00 + r11 - r22);
  q.z = half(1 - r00 - r11 + r22);
  q.w = half(1 + r00 + r11 + r22);
  if (c2[1] > c1[2]) q.x = -q.x;  // R12 > R21
  if (c0[2] > c2[0]) q.y = -q.y;  // R20 > R02
  if (c1[0] > c0[1]) q.z = -q.z;  // R01 > R10
  *out = parts;
  return true;
}

Mat4 Recompose(const Parts& parts) {
  Mat4 a = Scaling(parts.s[0], parts.s[1], parts.s[2]);
  // Built in this order: scale S, then skew K, then rotation R, giving R × K × S. The translation
  // is written in next, and the perspective row is applied last as P × that. m[15] is forced to 1.
  if (HasSkew(parts.k)) a = Product(SkewMatrix(parts.k), a);
  Quat q = parts.q;
  // When the quaternion's vector part is this small, the rotation is left out and no normalisation
  // is done.
  if (q.x * q.x + q.y * q.y + q.z * q.z > 1.4210854715202004e-14) {
    Normalize(q);
    a = Product(QuatMatrix(q), a);
  }
  a.m[3] = parts.t[0], a.m[7] = parts.t[1], a.m[11] = parts.t[2];
  Mat4 pm = Identity();
  pm.m[12] = parts.p[0], pm.m[13] = parts.p[1], pm.m[14] = parts.p[2], pm.m[15] = parts.p[3];
  a = Product(pm, a);
  a.m[15] = 1;
  return a;
}

bool Blend(const Mat4& a, const Mat4& b, double t, Mat4* x) {
  // t is clamped to [0, 1]: 1.5 blends as 1.
  if (!IsFinite(a) || !IsFinite(b)) return false;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  Parts pa, pb;
  // Parts that a failed split never wrote would be blended otherwise: the target stays.
  if (!Decompose(a, &pa) || !Decompose(b, &pb)) return false;
  Parts out;
  // Rotation uses spherical interpolation. Translation, scale, skew and all four perspective terms
  // are interpolated linearly.
  out.q = Slerp(pa.q, pb.q, t);
  Normalize(out.q);
  auto lerp = [t](double from, double to) { return from + (to - from) * t; };
  for (int i = 0; i < 3; ++i) {
    out.t[i] = lerp(pa.t[i], pb.t[i]);
    out.s[i] = lerp(pa.s[i], pb.s[i]);
    out.k[i] = lerp(pa.k[i], pb.k[i]);
  }
  for (int i = 0; i < 4; ++i) out.p[i] = lerp(pa.p[i], pb.p[i]);
  *x = Recompose(out);
  return true;
}

// ---- pointAt ----

bool PointAt(Mat4& m, double k, const double pos[3], const double atIn[3], const double upIn[3]) {
  // d runs from the current translation to the target. pos is multiplied by k first, so it is in
  // the same units as the stored translation. The negated comparisons make NaN inputs fail as well
  // as targets closer than about 0.002.
  double d[3] = {k * pos[0] - m.m[3], k * pos[1] - m.m[7], k * pos[2] - m.m[11]};
  if (!(Dot3(d, d) >= 4e-6)) return false;
  double a[3] = {atIn[0], atIn[1], atIn[2]}, u[3] = {upIn[0], upIn[1], upIn[2]};
  if (!(Dot3(a, a) > 1e-8) || !(Dot3(u, u) > 1e-8)) return false;
  Normalize3(a);
  Normalize3(u);
  const double l = Dot3(u, a);
  // When up and at are not already within 1e-4 of perpendicular, up's component along at is
  // removed.
  if (std::fabs(l) > 1e-4) {
    for (int i = 0; i < 3; ++i) u[i] -= l * a[i];
    if (Dot3(u, u) <= 1e-8) {
      // `up` runs along `at`: −Y made orthogonal to `at`, or +Z's when `at` is vertical.
      if (std::fabs(a[1]) + 0.002 < 1) {
        u[0] = a[0] * a[1], u[1] = a[1] * a[1] - 1, u[2] = a[2] * a[1];
      } else {
        // The +Z counterpart of the formula above: +Z minus its projection onto at.
        u[0] = -a[0] * a[2], u[1] = -a[1] * a[2], u[2] = 1 - a[2] * a[2];
      }
    }
    Normalize3(u);
  }
  Normalize3(d);

  Parts parts;
  // A matrix that cannot be split keeps its translation and uses its column lengths as scales.
  // Every other part is zero, from Parts{}.
  if (!Decompose(m, &parts)) {
    parts = Parts{};
    parts.t[0] = m.m[3], parts.t[1] = m.m[7], parts.t[2] = m.m[11];
    for (int j = 0; j < 3; ++j) {
      parts.s[j] = std::sqrt(m.m[j] * m.m[j] + m.m[4 + j] * m.m[4 + j] + m.m[8 + j] * m.m[8 + j]);
    }
  }

  Mat4 result;
  Mat4 turn;
  bool recomposed = false;
  // Unless d points almost opposite to at: q1 turns at onto d, and up turned by q1 is made
  // orthogonal to d. A further turn about d then brings it onto −Y made orthogonal to d. Only the
  // rotation in `parts` is replaced, so scale, skew, translation and perspective survive.
  if (Dot3(d, a) + 1 > 1e-4) {
    const Quat q1 = RotationBetween(a, d);
    double u1[3];
    Rotate(q1, u, u1);
    const double along = Dot3(u1, d);
    for (int i = 0; i < 3; ++i) u1[i] -= along * d[i];
    Normalize3(u1);
    double r[3];
    DownOrthogonalTo(d, r);
    if (Dot3(r, u1) + 1 > 1e-4) {
      Quat q = q1;
      if (Dot3(u1, u1) > 1e-8 && Dot3(r, r) > 1.4210854715202004e-14) {
        q = QuatProduct(RotationBetween(u1, r), q1);
        Normalize(q);
      }
      parts.q = q;
      result = Recompose(parts);
      recomposed = true;
    } else {
      // When the turned up points opposite to the wanted down, a half turn about d follows q1 in
      // place of the twist.
      turn = Product(Rotation(-kPi, d[0], d[1], d[2]), QuatMatrix(q1));
    }
  } else {
    // When at and d are opposite, a half turn about up reverses at, and then the turned at's down
    // direction is aligned with up.
    turn = Rotation(-kPi, u[0], u[1], u[2]);
    double a2[3];
    TransformPoint(turn, a, a2, false);
    Normalize3(a2);
    double r2[3];
    DownOrthogonalTo(a2, r2);
    if (Dot3(r2, r2) > 1e-8) {
      const Mat4 qm = Dot3(r2, u) + 1 > 1e-4 ? QuatMatrix(RotationBetween(u, r2)) : Rotation(-kPi, a2[0], a2[1], a2[2]);
      turn = Product(qm, turn);
    }
  }
  if (!recomposed) {
    Mat4 tail = Scaling(parts.s[0], parts.s[1], parts.s[2]);
    if (HasSkew(parts.k)) tail = Product(SkewMatrix(parts.k), tail);
    // Rebuilt as T × turn × K × S, from translation, scale and skew only. The perspective row in
    // `parts` is not used on this path.
    result = Product(Translation(m.m[3], m.m[7], m.m[11]), Product(turn, tail));
  }
  // A non-finite result leaves m untouched and reports failure.
  if (!IsFinite(result)) return false;
  m = result;
  return true;
}

namespace {

// t of one triple: 1 / the depth term, or 1 when the term is near 0 or 1.
inline double DepthFactor(double g) { return std::fabs(g) > 1e-12 && std::fabs(1 - g) > 1e-12 ? 1 / g : 1; }

// What x and y are multiplied by: t, or exactly 1 when t is within 1e-12 of it (x · 1 is x).
inline double ScaleOf(double t) { return std::fabs(1 - t) <= 1e-12 ? 1 : t; }

}  // namespace

// v holds n numbers read as xyz triples. Each triple writes two entries of `projected` and one
// depth factor into t, with consecutive factors tStride entries apart. Perspective is decided
// once, from m[12..14]. The depth term is the triple's dot product with those three elements,
// without m[15].
void ProjectVertices(const Mat4& a, const double* v, size_t n, double* projected, double* t, size_t tStride) {
  const double* m = a.m;
  const bool persp = std::fabs(m[14]) > kEps || std::fabs(m[13]) > kEps || std::fabs(m[12]) > kEps;
  const double a0 = m[0], a1 = m[1], a2 = m[2], a3 = m[3], a4 = m[4], a5 = m[5], a6 = m[6], a7 = m[7];
  const double p12 = m[12], p13 = m[13], p14 = m[14];
  // Whole triples first, in loops with no per-vertex test of the matrix or of the vector's end.
  const size_t whole = n / 3;
  if (persp) {
    for (size_t k = 0; k < whole; ++k) {
      const double x = v[3 * k], y = v[3 * k + 1], z = v[3 * k + 2];
      const double tk = DepthFactor(y * p13 + x * p12 + z * p14);
      const double s = ScaleOf(tk);
      t[k * tStride] = tk;
      projected[2 * k] = (a0 * x + a1 * y + a2 * z + a3) * s;
      projected[2 * k + 1] = (a4 * x + a5 * y + a6 * z + a7) * s;
    }
  } else {
    for (size_t k = 0; k < whole; ++k) {
      const double x = v[3 * k], y = v[3 * k + 1], z = v[3 * k + 2];
      t[k * tStride] = 1;
      projected[2 * k] = a0 * x + a1 * y + a2 * z + a3;
      projected[2 * k + 1] = a4 * x + a5 * y + a6 * z + a7;
    }
  }
  // Returns when Triples(n) counts no triple beyond the whole ones.
  if (whole == Triples(n)) return;
  // The cut-short triple: missing components keep the previous triple's (0 before the first)
  // for the depth; its y reads 0 when the vector ends before it.
  double p[3] = {0, 0, 0};
  const size_t i = 3 * whole;
  // For n = 7: whole = 2 and i = 6. p starts as v[3..5], then p[0] takes v[6], and y is 0 because
  // v[7] lies beyond the vector.
  if (whole) p[0] = v[i - 3], p[1] = v[i - 2], p[2] = v[i - 1];
  for (size_t j = 0; i + j < n; ++j) p[j] = v[i + j];
  const double tk = persp ? DepthFactor(p[1] * p13 + p[0] * p12 + p[2] * p14) : 1;
  const double s = ScaleOf(tk);
  t[whole * tStride] = tk;
  const double x = a0 * p[0] + a1 * p[1] + a2 * p[2] + a3;
  const double y = i + 1 < n ? a4 * p[0] + a5 * p[1] + a6 * p[2] + a7 : 0;
  projected[2 * whole] = x * s;
  projected[2 * whole + 1] = y * s;
}

void EulerAngles(const Render::Matrix3x4& n, float* x, float* y, float* z) {
  // The columns of the 3 × 3 part are normalised, so scale does not affect the angles.
  float c0[3] = {n.M[0][0], n.M[1][0], n.M[2][0]};
  float c1[3] = {n.M[0][1], n.M[1][1], n.M[2][1]};
  float c2[3] = {n.M[0][2], n.M[1][2], n.M[2][2]};
  for (float* c : {c0, c1, c2}) {
    const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    c[0] /= len, c[1] /= len, c[2] /= len;
  }
  const float s = c0[1];
  float ax = 0, ay = 0, az = 0;
  // Near ±1 the x and y angles cannot be separated. x is left at 0, y comes from column 2, and z
  // takes the fixed ±1.5707964f.
  if (s > 0.998f || s < -0.998f) {
    ay = std::atan2(c2[0], c2[2]);
    az = s > 0 ? 1.5707964f : -1.5707964f;
  } else {
    ax = std::atan2(-c2[1], c1[1]);
    ay = std::atan2(-c0[2], c0[0]);
    az = std::asin(s);
  }
  // Null outputs are skipped, so a caller may ask for only some of the angles.
  if (x) *x = ax;
  if (y) *y = ay;
  if (z) *z = az;
}

}  // namespace Calyxa::Orl::AS3::Geom3D
