/*
 * Inverts 2D affine matrices and builds three-point maps, using the 2×2 linear part in columns 0
 * and 1 and the translation in column 3.
 */
#include "uikit/render/mesh/affine_map.h"

#include <cmath>

namespace Calyxa::Render {

Matrix2x4 InverseOf(const Matrix2x4& m) {
  Matrix2x4 r;
  r.SetIdentity();
  const double a = m.M[0][0], b = m.M[0][1], c = m.M[1][0], d = m.M[1][1];
  const double det = a * d - b * c;
  if (det == 0.0 || !std::isfinite(det)) return r;
  const double tx = m.M[0][3], ty = m.M[1][3];
  r.M[0][0] = float(d / det);
  r.M[0][1] = float(-b / det);
  r.M[1][0] = float(-c / det);
  r.M[1][1] = float(a / det);
  // The translation becomes −A⁻¹t: scaling by 2 and then moving by (4, 0) inverts to halving and
  // then moving by (−2, 0).
  r.M[0][3] = float((b * ty - d * tx) / det);
  r.M[1][3] = float((c * tx - a * ty) / det);
  return r;
}

Matrix2x4 ThreePointMap(const float s[6], const float d[6]) {
  // The source frame (s0; s1 - s0, s2 - s0) maps onto the destination frame.
  Matrix2x4 src;
  src.SetIdentity();
  src.M[0][0] = s[2] - s[0];
  src.M[0][1] = s[4] - s[0];
  src.M[0][3] = s[0];
  src.M[1][0] = s[3] - s[1];
  src.M[1][1] = s[5] - s[1];
  src.M[1][3] = s[1];
  const double det = double(src.M[0][0]) * src.M[1][1] - double(src.M[0][1]) * src.M[1][0];
  Matrix2x4 r;
  r.SetIdentity();
  // Collinear sources give the identity here; leaving this case to InverseOf would return dst
  // instead.
  if (det == 0.0 || !std::isfinite(det)) return r;
  Matrix2x4 dst;
  dst.SetIdentity();
  dst.M[0][0] = d[2] - d[0];
  dst.M[0][1] = d[4] - d[0];
  dst.M[0][3] = d[0];
  dst.M[1][0] = d[3] - d[1];
  dst.M[1][1] = d[5] - d[1];
  dst.M[1][3] = d[1];
  // The inverse of src takes a source point to frame coordinates, and dst takes those to the
  // destination.
  r.SetToProduct(InverseOf(src), dst);
  return r;
}

}  // namespace Calyxa::Render
