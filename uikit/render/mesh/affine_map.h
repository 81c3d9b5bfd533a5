#pragma once
// The 2D affine helpers of the mesh code: a point through a matrix, the inverse of a matrix, and
// the map that takes three given points onto three others.

#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Render {

inline void MapPoint(const Matrix2x4& m, float* x, float* y) {
  const float px = *x, py = *y;
  *x = m.M[0][0] * px + m.M[0][1] * py + m.M[0][3];
  *y = m.M[1][0] * px + m.M[1][1] * py + m.M[1][3];
}

// The inverse of `m`; the identity when `m` is singular (or not finite).
Matrix2x4 InverseOf(const Matrix2x4& m);

// The affine map taking s0, s1, s2 onto d0, d1, d2 (points as x, y pairs); the identity when
// the source points are collinear.
Matrix2x4 ThreePointMap(const float s[6], const float d[6]);

}  // namespace Calyxa::Render
