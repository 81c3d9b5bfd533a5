#pragma once
// Rational B-spline curve evaluation at one parameter: the knot-span search, the non-zero basis
// functions of the span (Cox-de Boor in its triangular form) and the curve point that sums them
// with the homogeneous control points.
//
// Knots: n + p + 2 entries at least (the curve's knot-count rule gives exactly that), where the
// parameter range ends at U[n + 1]. Control points: c of them, four doubles each (x, y, z, w).
// Kinds: 0 open, 1 closed, 2 periodic.

#include <cstdint>

// The span i (p <= i <= n) with U[i] <= u < U[i + 1]; u == U[n + 1] gives n, and a parameter
// outside the range ends at a boundary span.
int32_t ZnxBSplineFindSpan(int32_t n, int32_t p, double u, const double* U);

// N[0 .. p]: the basis functions of degree p that are non-zero on the span, at u.
void ZnxBSplineBasis(int32_t n, int32_t kind, int32_t p, int32_t span, double u, const double* U,
                     double* N);

// The curve point at u: (x, y, z) divided by the summed weight and 1 as the fourth component,
// or the unnormalised sums with -1 as the fourth component when the weights sum to zero (or
// the arguments describe no curve: c < 1, p < 0 or n < p).
void ZnxBSplineCurvePoint(int32_t n, int32_t c, int32_t kind, int32_t p, double u,
                          const double* U, const double* controlPoints, double out[4]);

namespace ZnxBSpline {

// The curve evaluation the NURBS classes call: effectiveCount is n, count is c.
inline void EvaluateCurvePoint(int32_t effectiveCount, int32_t count, int32_t kind,
                               int32_t degree, double u, const double* knots,
                               const double* controlPoints, double out[4]) {
  ZnxBSplineCurvePoint(effectiveCount, count, kind, degree, u, knots, controlPoints, out);
}

}  // namespace ZnxBSpline
