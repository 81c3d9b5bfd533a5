/*
 * Converts between rotation matrices and angle triples for six Euler orders and a spheric order,
 * and picks, among equivalent Euler triples, the one nearest a reference. kAxes lists the axis
 * indices in application order for each Euler order 0 to 5. The conversions use it to permute
 * angles into and out of the matrix's in-order routines, while order 0 and orders without a table
 * use the plain XYZ routines. The nearest-angle search compares the direct and flipped forms, each
 * wrapped per axis, keeps the closer one, and shares leftover turn between the outer axes in
 * gimbal lock.
 */
#include "sdk/animation/znx_rotation_order.h"

#include <cmath>

namespace {

constexpr double kRotationPi = 3.14159265358979323846;
constexpr int32_t kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
constexpr int32_t kXYZ[3] = {0, 1, 2};

void SphericToMatrix(const ZnxVector4& angles, ZnxAffineMatrix& matrix) {
  // These are half angles in radians: degrees times pi over 360.
  const double hx = angles[0] * kRotationPi / 360.0;
  const double hy = angles[1] * kRotationPi / 360.0;
  const double hz = angles[2] * kRotationPi / 360.0;
  const double sx = std::sin(hx), cx = std::cos(hx);
  const double sy = std::sin(hy), cy = std::cos(hy);
  const double sz = std::sin(hz), cz = std::cos(hz);
  ZnxQuaternion q(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz);
  matrix.SetQuaternion(q);
}

void MatrixToSpheric(const ZnxAffineMatrix& matrix, ZnxVector4& angles) {
  const double e00 = matrix.Get(0, 0);
  // When element (0,0) is near -1, the quaternion built from e00 + 1 would be near zero, so all
  // three angles are set to 180 instead.
  if (e00 <= -0.9999999999) {
    angles[0] = angles[1] = angles[2] = 180.0;
    return;
  }
  ZnxQuaternion q(0.0, -matrix.Get(0, 2), matrix.Get(0, 1), e00 + 1.0);
  q.Normalize();
  const double c = q[1] * q[1] * q[2] * q[2];
  double f = 1.0;
  // For c at or below 1e-10, f stays 1, which also keeps 0.5 / c from growing without bound.
  if (c > 1e-10) f = std::sqrt((0.5 / c) * (1.0 - std::sqrt(1.0 - 4.0 * c)));
  // Rounding may carry f * q a hair past 1; asin would give NaN there.
  auto clampedAsin = [](double v) { return std::asin(v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v)); };
  angles[2] = clampedAsin(f * q[2]) * (360.0 / kRotationPi);
  angles[1] = clampedAsin(f * q[1]) * (360.0 / kRotationPi);
  ZnxQuaternion conjugate = q;
  conjugate.Conjugate();
  // p is the rotation left after removing q from the matrix's rotation; atan2 reads angles[0] from
  // it.
  ZnxQuaternion p = conjugate.Product(matrix.GetQuaternion());
  p.Normalize();
  angles[0] = std::atan2(2.0 * (p[3] * p[0] + p[2] * p[1]), 2.0 * (0.5 - p[0] * p[0] - p[2] * p[2])) *
              (180.0 / kRotationPi);
}

}  // namespace

const int32_t* ZnxRotationOrder::GetAxes(int32_t order) {
  // Only orders 0 to 5 have a table. Any other value, the spheric order included, gives null,
  // which the callers below treat as XYZ or as no change.
  return (order >= 0 && order <= 5) ? kAxes[order] : nullptr;
}

void ZnxRotationOrder::AnglesToMatrix(const ZnxVector4& angles, ZnxAffineMatrix& matrix) const {
  if (mOrder == eSphericXYZ) {
    SphericToMatrix(angles, matrix);
    return;
  }
  const int32_t* axes = GetAxes(mOrder);
  if (!axes || mOrder == eEulerXYZ) {
    matrix.SetRotationOnlyXYZ(angles);
    return;
  }
  // The angles are permuted into application order; for example order 4, with axes {2,0,1}, passes
  // (z, x, y).
  ZnxVector4 applied(angles[axes[0]], angles[axes[1]], angles[axes[2]], 0.0);
  matrix.SetRotationOnlyInOrder(applied, mOrder);
}

void ZnxRotationOrder::MatrixToAngles(const ZnxAffineMatrix& matrix, ZnxVector4& angles) const {
  if (mOrder == eSphericXYZ) {
    MatrixToSpheric(matrix, angles);
    return;
  }
  const int32_t* axes = GetAxes(mOrder);
  if (!axes || mOrder == eEulerXYZ) {
    const ZnxVector4 xyz = matrix.GetRotationOnly();
    for (int i = 0; i < 3; ++i) angles[i] = xyz[i];
    return;
  }
  const ZnxVector4 applied = matrix.GetRotationOnlyInOrder(mOrder);
  // This reverses the permutation: result slot i goes back to axis axes[i].
  for (int i = 0; i < 3; ++i) angles[axes[i]] = applied[i];
}

bool ZnxRotationOrder::NearestEquivalentAngles(ZnxVector4& out, const ZnxVector4& angles,
                                               const ZnxVector4& reference) const {
  const int32_t* axes = GetAxes(mOrder);
  // An order without a table, such as spheric, returns the angles unchanged and reports no flip.
  if (!axes) {
    out = angles;
    return false;
  }
  return NearestEquivalentAnglesByAxes(out, angles, reference, axes);
}

bool NearestEquivalentAnglesByAxes(ZnxVector4& out, const ZnxVector4& a, const ZnxVector4& ref,
                                   const int32_t* axes) {
  if (!axes) return false;
  const int32_t i = axes[0], j = axes[1], k = axes[2];
  const double direct[3] = {NearestEquivalentAngle(a[i], ref[i]),
                            NearestEquivalentAngle(a[j], ref[j]),
                            NearestEquivalentAngle(a[k], ref[k])};
  // The flipped form adds 180 to the first and third angles and mirrors the middle one (180 minus
  // it).
  const double flipped[3] = {NearestEquivalentAngle(a[i] + 180.0, ref[i]),
                             NearestEquivalentAngle(180.0 - a[j], ref[j]),
                             NearestEquivalentAngle(a[k] + 180.0, ref[k])};
  auto distance = [&](const double* c) {
    return (c[0] - ref[i]) * (c[0] - ref[i]) + (c[1] - ref[j]) * (c[1] - ref[j]) +
           (c[2] - ref[k]) * (c[2] - ref[k]);
  };
  // A tie chooses the flipped form, because the comparison is <=.
  const bool flip = distance(flipped) <= distance(direct);
  const double* chosen = flip ? flipped : direct;
  out[i] = chosen[0];
  out[j] = chosen[1];
  out[k] = chosen[2];
  // In gimbal lock the first and third axes coincide: share the remaining turn between them.
  const double middle = WrapAngle360(out[j]);
  // For example, with ref[i] = 10, ref[k] = 30 and both outputs 0, r is 20, so both outer angles
  // become 20.
  if (std::fabs(middle - 90.0) <= 1e-6) {
    const double r = ((ref[k] - out[k]) + (ref[i] - out[i])) * 0.5;
    out[i] += r;
    out[k] += r;
  } else if (std::fabs(middle - 270.0) <= 1e-6) {
    const double r = ((ref[i] - out[i]) - (ref[k] - out[k])) * 0.5;
    out[i] += r;
    out[k] -= r;
  }
  return flip;
}

bool NearestEquivalentAnglesXYZ(ZnxVector4& out, const ZnxVector4& angles,
                                const ZnxVector4& reference) {
  return NearestEquivalentAnglesByAxes(out, angles, reference, kXYZ);
}

// Truncates the turn difference and rounds fractions beyond a half away from zero. For example,
// angle 350 with reference 0 gives turns -0.972, k = -1, and the result is -10.
double NearestEquivalentAngle(double angle, double reference) {
  const double turns = (reference - angle) / 360.0;
  double k = std::trunc(turns);
  const double fraction = turns - k;
  if (fraction > 0.5) k += 1.0;
  if (fraction < -0.5) k -= 1.0;
  return angle + 360.0 * k;
}

// The second fmod brings negative remainders into [0, 360): -90 becomes 270.
double WrapAngle360(double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); }

void Invert3x3(ZnxAffineMatrix& out, const ZnxAffineMatrix& m) {
  auto e = [&m](int r, int c) { return m.Get(r, c); };
  const double c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
  const double c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
  const double c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
  const double det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
  // A singular or non-finite determinant leaves out untouched.
  if (det == 0.0 || !std::isfinite(det)) return;
  // Computed in full before writing, so out may be the matrix itself.
  const double inverse[3][3] = {
      {c00 / det, (e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) / det,
       (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) / det},
      {c01 / det, (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) / det,
       (e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) / det},
      {c02 / det, (e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) / det,
       (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) / det}};
  // Only the upper 3x3 block of out is written; its other entries keep their values.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r][c] = inverse[r][c];
  }
}
