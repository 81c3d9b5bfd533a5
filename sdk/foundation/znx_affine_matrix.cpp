/*
 * Implements a 4x4 affine transform stored as four ZnxVector4 rows, with conversions to and from
 * translation, Euler angles in degrees, quaternions and per-axis scaling. The composite setters
 * (SetTranslation, SetRotation, SetQuaternion, SetScaling) read the current translation, rotation
 * and scaling and rebuild the matrix through Compose. The *Only writers change just their own
 * block. XYZ Euler extraction switches to a gimbal branch below the process-wide gEulerThreshold,
 * while the ordered conversions use a fixed threshold. Counted arrays of matrices keep their
 * element count in a header in front of the first element.
 */
#include "sdk/foundation/znx_affine_matrix.h"

#include <cmath>
#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kMatrixEpsilon = 2.220446049250313e-16;  // 2^-52
// Fixed gimbal threshold for GetRotationOnlyInOrder; SetEulerThreshold does not change it.
constexpr double kOrderedGimbal = 3.552713678800501e-15;  // 2^-48

// Set by SetEulerThreshold only; read by the XYZ extraction.
double gEulerThreshold = 1.9073486328125e-06;  // 2^-19

// i, j, k are the axes in order of application; odd marks the non-cyclic orders XZY, YXZ and ZYX,
// for which the ordered conversions negate every angle.
struct EulerOrderRow {
  int i, j, k;
  bool odd;
};
constexpr EulerOrderRow kEulerOrders[] = {
    {0, 1, 2, false}, {0, 2, 1, true}, {1, 2, 0, false},
    {1, 0, 2, true},  {2, 0, 1, false}, {2, 1, 0, true},
};
constexpr int kEulerOrderCount = sizeof(kEulerOrders) / sizeof(kEulerOrders[0]);

const EulerOrderRow& OrderRow(int order) {
  if (order < 0 || order >= kEulerOrderCount) order = 0;
  return kEulerOrders[order];
}

ZnxVector4 XYZ(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 0.0); }
}  // namespace

ZnxAffineMatrix::ZnxAffineMatrix() { SetIdentity(); }

ZnxAffineMatrix::ZnxAffineMatrix(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s) {
  SetTRS(t, r, s);
}

// Writes the quaternion rotation and row 3 in place, with no Euler round trip, unlike SetTQS.
ZnxAffineMatrix::ZnxAffineMatrix(const ZnxVector4& t, const ZnxQuaternion& q,
                                 const ZnxVector4& s) {
  SetIdentity();
  SetQuaternionOnly(q);
  ScaleRowsInPlace(s);
  mRows[3].Set(t[0], t[1], t[2], 1.0);
}

ZnxVector4 ZnxAffineMatrix::GetColumn(int i) const {
  return ZnxVector4(mRows[0][i], mRows[1][i], mRows[2][i], mRows[3][i]);
}

ZnxVector4 ZnxAffineMatrix::GetTranslation() const { return XYZ(mRows[3]); }

// The sign of row0 x row1 . row2, the 3x3 determinant, detects a mirror. One negative axis cannot
// be told apart from three, so a scale of (-1,1,1) reads back as (-1,-1,-1).
ZnxVector4 ZnxAffineMatrix::GetScaling() const {
  bool mirrored = mRows[0].CrossProduct(mRows[1]).DotProduct(mRows[2]) < 0.0;
  double f = mirrored ? -1.0 : 1.0;
  return ZnxVector4(f * mRows[0].Length(), f * mRows[1].Length(), f * mRows[2].Length(), 0.0);
}

// Divides each row by its signed scale so the 3x3 is a proper rotation before the angles are read.
// Under a mirror the rows (-r0, r1, r2) become (r0, -r1, -r2).
ZnxVector4 ZnxAffineMatrix::GetRotation() const {
  ZnxAffineMatrix m(*this);
  ZnxVector4 s = GetScaling();
  for (int i = 0; i < 3; ++i) {
    // A collapsed axis has no direction to recover; dividing would only spread NaN.
    if (std::fabs(s[i]) > kMatrixEpsilon) m.mRows[i] /= s[i];
  }
  return m.GetRotationOnly();
}

// Goes through the Euler angles rather than the scaled 3x3, so scale is removed and the result
// follows the gimbal branch of GetRotationOnly.
ZnxQuaternion ZnxAffineMatrix::GetQuaternion() const {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(GetRotation());
  return m.GetQuaternionOnly();
}

void ZnxAffineMatrix::SetIdentity() {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) mRows[r][c] = r == c ? 1.0 : 0.0;
  }
}

// The order of steps matters. SetIdentity clears column 3 and any shear. Rotation is written next,
// then row i is scaled by s[i], so a point is scaled before it is rotated. Row 3 takes t with w
// set to 1.
void ZnxAffineMatrix::Compose(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s) {
  SetIdentity();
  SetRotationOnlyXYZ(r);
  ScaleRowsInPlace(s);
  mRows[3].Set(t[0], t[1], t[2], 1.0);
}

void ZnxAffineMatrix::SetTRS(const ZnxVector4& t, const ZnxVector4& r, const ZnxVector4& s) {
  Compose(t, r, s);
}

// Does not start from identity: SetTranslation ends in Compose, which rebuilds everything, so the
// quaternion rotation passes through Euler angles.
void ZnxAffineMatrix::SetTQS(const ZnxVector4& t, const ZnxQuaternion& q, const ZnxVector4& s) {
  SetQuaternionOnly(q);
  ScaleRowsInPlace(s);
  SetTranslation(t);
}

// Rebuilds correctly even under a mirror: the all-negative scale times the flipped rows from
// GetRotation gives back the original rows.
void ZnxAffineMatrix::SetTranslation(const ZnxVector4& t) { Compose(t, GetRotation(), GetScaling()); }

void ZnxAffineMatrix::SetRotation(const ZnxVector4& r) { Compose(GetTranslation(), r, GetScaling()); }

void ZnxAffineMatrix::SetQuaternion(const ZnxQuaternion& q) {
  ZnxAffineMatrix rotation;
  rotation.SetQuaternionOnly(q);
  Compose(GetTranslation(), rotation.GetRotationOnly(), GetScaling());
}

void ZnxAffineMatrix::SetScaling(const ZnxVector4& s) { Compose(GetTranslation(), GetRotation(), s); }

void ZnxAffineMatrix::SetTranslationOnly(const ZnxVector4& t) {
  for (int c = 0; c < 3; ++c) mRows[3][c] = t[c];
}

// Writes only the 3x3 block, turning X, then Y, then Z about fixed axes. For example, r = (0,0,90)
// gives row 0 = (0,1,0), so the X axis maps to +Y.
void ZnxAffineMatrix::SetRotationOnlyXYZ(const ZnxVector4& r) {
  double ax = r[0] * kDegToRad, ay = r[1] * kDegToRad, az = r[2] * kDegToRad;
  double cx = std::cos(ax), sx = std::sin(ax);
  double cy = std::cos(ay), sy = std::sin(ay);
  double cz = std::cos(az), sz = std::sin(az);
  mRows[0][0] = cy * cz;
  mRows[0][1] = cy * sz;
  // 0 - sy rather than -sy: no rotation must give the identity bit for bit, not a -0.
  mRows[0][2] = 0.0 - sy;
  mRows[1][0] = sx * sy * cz - cx * sz;
  mRows[1][1] = sx * sy * sz + cx * cz;
  mRows[1][2] = sx * cy;
  mRows[2][0] = cx * sy * cz + sx * sz;
  mRows[2][1] = cx * sy * sz - sx * cz;
  mRows[2][2] = cx * cy;
}

// s = 2/n normalizes any nonzero q, so (0,0,0,2) gives the same rotation as (0,0,0,1). A zero
// quaternion gives s = 0 and an exact identity 3x3.
void ZnxAffineMatrix::SetQuaternionOnly(const ZnxQuaternion& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  double n = x * x + y * y + z * z + w * w;
  double s = n == 0.0 ? 0.0 : 2.0 / n;
  mRows[0][0] = 1.0 - s * (y * y + z * z);
  mRows[0][1] = s * (x * y + z * w);
  mRows[0][2] = s * (x * z - y * w);
  mRows[1][0] = s * (x * y - z * w);
  mRows[1][1] = 1.0 - s * (x * x + z * z);
  mRows[1][2] = s * (y * z + x * w);
  mRows[2][0] = s * (x * z + y * w);
  mRows[2][1] = s * (y * z - x * w);
  mRows[2][2] = 1.0 - s * (x * x + y * y);
}

ZnxVector4 ZnxAffineMatrix::GetRotationOnly() const {
  const ZnxVector4* m = mRows;
  double c = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  double rx, ry, rz;
  if (c > gEulerThreshold) {
    rx = std::atan2(m[1][2], m[2][2]);
    ry = std::atan2(-m[0][2], c);
    rz = std::atan2(m[0][1], m[0][0]);
  } else {
    rx = std::atan2(-m[2][1], m[1][1]);
    ry = std::atan2(-m[0][2], c);
    rz = 0.0;
  }
  return ZnxVector4(rx * kRadToDeg, ry * kRadToDeg, rz * kRadToDeg, 0.0);
}

// Trace method with components x, y, z, w at indices 0..3. A positive trace takes w from
// sqrt(trace+1)/2. Otherwise the largest diagonal entry picks which component gets the square
// root, which keeps the divisor r away from zero.
ZnxQuaternion ZnxAffineMatrix::GetQuaternionOnly() const {
  const ZnxVector4* m = mRows;
  double t = m[0][0] + m[1][1] + m[2][2];
  ZnxQuaternion q;
  if (t > 0.0) {
    double r = std::sqrt(t + 1.0);
    double f = 0.5 / r;
    q.Set((m[1][2] - m[2][1]) * f, (m[2][0] - m[0][2]) * f, (m[0][1] - m[1][0]) * f, r / 2.0);
    return q;
  }
  int i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  int j = (i + 1) % 3, k = (j + 1) % 3;
  double r = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
  double f = 0.5 / r;
  q[i] = r / 2.0;
  q[3] = (m[j][k] - m[k][j]) * f;
  q[j] = (m[i][j] + m[j][i]) * f;
  q[k] = (m[i][k] + m[k][i]) * f;
  return q;
}

// M transposes, so the column-vector formula lands in the row layout. Odd orders reuse that
// formula with negated angles. SetIdentity also clears any translation.
void ZnxAffineMatrix::SetRotationOnlyInOrder(const ZnxVector4& angles, int order) {
  const EulerOrderRow& o = OrderRow(order);
  SetIdentity();
  double a0 = angles[0] * kDegToRad, a1 = angles[1] * kDegToRad, a2 = angles[2] * kDegToRad;
  if (o.odd) {
    a0 = -a0;
    a1 = -a1;
    a2 = -a2;
  }
  double c0 = std::cos(a0), s0 = std::sin(a0);
  double c1 = std::cos(a1), s1 = std::sin(a1);
  double c2 = std::cos(a2), s2 = std::sin(a2);
  double cc = c0 * c2, cs = c0 * s2, sc = s0 * c2, ss = s0 * s2;
  // M[a][b] is element (b, a): the column-vector matrix seen through the row layout.
  auto M = [this](int a, int b) -> double& { return mRows[b][a]; };
  const int i = o.i, j = o.j, k = o.k;
  M(i, i) = c1 * c2;
  M(i, j) = s1 * sc - cs;
  M(i, k) = s1 * cc + ss;
  M(j, i) = c1 * s2;
  M(j, j) = s1 * ss + cc;
  M(j, k) = s1 * cs - sc;
  M(k, i) = 0.0 - s1;
  M(k, j) = c1 * s0;
  M(k, k) = c1 * c0;
}

ZnxVector4 ZnxAffineMatrix::GetRotationOnlyInOrder(int order) const {
  const EulerOrderRow& o = OrderRow(order);
  auto M = [this](int a, int b) { return mRows[b][a]; };
  const int i = o.i, j = o.j, k = o.k;
  // cy is |cos| of the middle angle. Below the fixed threshold the last angle is 0 and the first
  // takes the combined turn, as in GetRotationOnly.
  double cy = std::sqrt(M(i, i) * M(i, i) + M(j, i) * M(j, i));
  double a0, a1, a2;
  if (cy > kOrderedGimbal) {
    a0 = std::atan2(M(k, j), M(k, k));
    a1 = std::atan2(-M(k, i), cy);
    a2 = std::atan2(M(j, i), M(i, i));
  } else {
    a0 = std::atan2(-M(j, k), M(j, j));
    a1 = std::atan2(-M(k, i), cy);
    a2 = 0.0;
  }
  double f = o.odd ? -kRadToDeg : kRadToDeg;
  return ZnxVector4(a0 * f, a1 * f, a2 * f, 0.0);
}

// Global, not per matrix: it changes GetRotationOnly and so every getter and setter that
// decomposes.
void ZnxAffineMatrix::SetEulerThreshold(double threshold) { gEulerThreshold = threshold; }
double ZnxAffineMatrix::GetEulerThreshold() { return gEulerThreshold; }

// The result maps a point through b first, then through this matrix. Row r of b is pushed through
// this 3x3, and row 3 also gains this matrix's translation. Column 3 is forced to 0,0,0,1. For
// example, a translation by (10,0,0) times a scale by 3 sends (1,1,1) to (3,3,3) and then to
// (13,3,3).
ZnxAffineMatrix ZnxAffineMatrix::Multiply(const ZnxAffineMatrix& b) const {
  ZnxAffineMatrix c;
  const ZnxVector4* m = mRows;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 3; ++col) {
      double v = b.mRows[r][0] * m[0][col] + b.mRows[r][1] * m[1][col] + b.mRows[r][2] * m[2][col];
      if (r == 3) v += m[3][col];
      c.mRows[r][col] = v;
    }
    c.mRows[r][3] = r == 3 ? 1.0 : 0.0;
  }
  return c;
}

ZnxAffineMatrix& ZnxAffineMatrix::MultiplyInPlace(const ZnxAffineMatrix& b) {
  ZnxAffineMatrix c = Multiply(b);
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 3; ++col) mRows[r][col] = c.mRows[r][col];
  }
  return *this;
}

// Row 3 is always added and p[3] passes through unchanged. For example, (1,0,0,7) under a pure
// translation (1,2,3) gives (2,2,3,7).
ZnxVector4 ZnxAffineMatrix::MultiplyPoint(const ZnxVector4& p) const {
  ZnxVector4 out;
  for (int c = 0; c < 3; ++c) {
    out[c] = p[0] * mRows[0][c] + p[1] * mRows[1][c] + p[2] * mRows[2][c] + mRows[3][c];
  }
  out[3] = p[3];
  return out;
}

// Multiplies by a pure rotation r so that r applies first, then reads the angles with scale
// removed: 30 about Z combined with 15 about Z gives 45.
ZnxVector4 ZnxAffineMatrix::MultiplyRotation(const ZnxVector4& r) const {
  ZnxAffineMatrix p;
  p.SetRotation(r);
  return Multiply(p).GetRotation();
}

// Row r of the product is s[r] times this row r, so uniform scale 2 with s = (1,2,3) gives
// (2,4,6).
ZnxVector4 ZnxAffineMatrix::MultiplyScaling(const ZnxVector4& s) const {
  ZnxAffineMatrix p;
  p.SetScaling(s);
  return Multiply(p).GetScaling();
}

// Reads the 3x3 as it stands, with no scale removed, unlike GetQuaternion.
ZnxQuaternion ZnxAffineMatrix::MultiplyQuaternion(const ZnxQuaternion& q) const {
  return GetQuaternionOnly().Product(q);
}

// out starts as identity and only its 3x3 is written, so the translation becomes zero; the
// in-place form keeps it.
ZnxAffineMatrix ZnxAffineMatrix::MultiplyScalar(double x) const {
  ZnxAffineMatrix out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.mRows[r][c] = x * mRows[r][c];
  }
  return out;
}

ZnxAffineMatrix& ZnxAffineMatrix::MultiplyScalarInPlace(double x) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) mRows[r][c] *= x;
  }
  return *this;
}

void ZnxAffineMatrix::ScaleRowsInPlace(const ZnxVector4& v) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) mRows[r][c] *= v[r];
  }
}

ZnxAffineMatrix ZnxAffineMatrix::Negate() const {
  ZnxAffineMatrix out;
  for (int r = 0; r < 4; ++r) out.mRows[r] = -mRows[r];
  return out;
}

double ZnxAffineMatrix::Determinant() const {
  const ZnxVector4* m = mRows;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
         m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}

// If |d| <= 2^-52, the result is identity with no translation. Otherwise the 3x3 part is the
// adjugate divided by d, and the translation is -t times that inverse. Column 3 keeps 0,0,0,1 from
// identity.
ZnxAffineMatrix ZnxAffineMatrix::Inverse() const {
  ZnxAffineMatrix out;
  double d = Determinant();
  if (!(d > kMatrixEpsilon || d < -kMatrixEpsilon)) return out;
  const ZnxVector4* m = mRows;
  ZnxVector4* o = out.mRows;
  o[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  o[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  o[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  o[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  o[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  o[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  o[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  o[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  o[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  const double tx = m[3][0], ty = m[3][1], tz = m[3][2];
  for (int c = 0; c < 3; ++c) o[3][c] = -(tx * o[0][c] + ty * o[1][c] + tz * o[2][c]);
  return out;
}

ZnxAffineMatrix ZnxAffineMatrix::Transpose() const {
  ZnxAffineMatrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.mRows[r][c] = mRows[c][r];
  }
  return out;
}

// Only rotation is blended; the result has no translation and unit scale.
ZnxAffineMatrix ZnxAffineMatrix::Slerp(const ZnxAffineMatrix& b, double t) const {
  ZnxAffineMatrix out;
  out.SetQuaternionOnly(GetQuaternion().Slerp(b.GetQuaternion(), t));
  return out;
}

// With tolerance 0, memcmp orders the raw bytes: 0.0 and -0.0 differ, and the sign of the result
// has no numeric meaning. With a nonzero tolerance, a NaN difference never exceeds it, so NaN
// elements count as equal.
int ZnxAffineMatrix::Compare(const ZnxAffineMatrix& b, double tolerance) const {
  if (tolerance == 0.0) return std::memcmp(Data(), b.Data(), 16 * sizeof(double));
  const double* x = Data();
  const double* y = b.Data();
  for (int i = 0; i < 16; ++i) {
    if (tolerance < std::fabs(x[i] - y[i])) return 1;
  }
  return 0;
}

bool ZnxAffineMatrix::IsIdentity(double tolerance) const {
  return Compare(ZnxAffineMatrix(), tolerance) == 0;
}

void ZnxVector4::SetEulerFromQuaternion(const ZnxQuaternion& q) {
  ZnxAffineMatrix m;
  m.SetQuaternionOnly(q);
  *this = m.GetRotationOnly();
}

// Returns the unnormalized quaternion (u x v, u.v + |u||v|), which holds half the angle between u
// and v; SetQuaternionOnly normalizes it. Opposite vectors give all zeros, so AlignmentAngles
// handles that case before calling.
ZnxQuaternion ZnxQuaternion::FromTwoVectors(const ZnxVector4& u, const ZnxVector4& v) {
  ZnxVector4 c = u.CrossProduct(v);
  return ZnxQuaternion(c[0], c[1], c[2], u.DotProduct(v) + u.Length() * v.Length());
}

bool ZnxVector4::AlignmentAngles(const ZnxVector4& origin, const ZnxVector4& a,
                                 const ZnxVector4& b, ZnxVector4& angles) {
  ZnxVector4 u = a - origin, v = b - origin;
  u.Normalize();
  v.Normalize();
  auto within = [](const ZnxVector4& d) {
    return std::fabs(d[0]) <= 0.001 && std::fabs(d[1]) <= 0.001 && std::fabs(d[2]) <= 0.001;
  };
  ZnxVector4 result(0.0, 0.0, 0.0, 0.0);
  if (within(u - v)) {
  } else if (within(u + v)) {
    result[0] = 180.0;
  } else {
    ZnxAffineMatrix m;
    m.SetQuaternion(ZnxQuaternion::FromTwoVectors(u, v));
    result = m.GetRotation();
  }
  for (int i = 0; i < 3; ++i) angles[i] = result[i];
  return true;
}

namespace {
// The int32 count sits in the last four bytes of this header, right before the first element; the
// rest of the header is zeroed.
constexpr size_t kCountedHeader = 16;
}

template <>
ZnxAffineMatrix* ZnxNewArray<ZnxAffineMatrix>(int32_t count) {
  // A count of 0 still gets a header-only block, so ZnxArrayCount reads 0 from a non-null pointer.
  if (count < 0) return nullptr;
  size_t bytes = kCountedHeader + sizeof(ZnxAffineMatrix) * static_cast<size_t>(count);
  char* block = static_cast<char*>(ZnxMalloc(bytes));
  std::memset(block, 0, kCountedHeader);
  std::memcpy(block + kCountedHeader - sizeof(int32_t), &count, sizeof(int32_t));
  ZnxAffineMatrix* first = reinterpret_cast<ZnxAffineMatrix*>(block + kCountedHeader);
  for (int32_t i = 0; i < count; ++i) new (first + i) ZnxAffineMatrix();
  return first;
}

template <>
int32_t ZnxArrayCount<ZnxAffineMatrix>(const ZnxAffineMatrix* array) {
  if (!array) return 0;
  int32_t count;
  std::memcpy(&count, reinterpret_cast<const char*>(array) - sizeof(int32_t), sizeof(int32_t));
  return count;
}

template <>
void ZnxDeleteArray<ZnxAffineMatrix>(ZnxAffineMatrix* array) {
  if (!array) return;
  // Steps back over the header to the address ZnxMalloc returned.
  ZnxFree(reinterpret_cast<char*>(array) - kCountedHeader);
}
