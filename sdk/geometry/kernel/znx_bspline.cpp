#include "sdk/geometry/kernel/znx_bspline.h"

#include "sdk/foundation/znx_alloc.h"

int32_t ZnxBSplineFindSpan(int32_t n, int32_t p, double u, const double* U) {
  if (u == U[n + 1]) return n;
  int32_t low = p;
  int32_t high = n + 1;
  int32_t mid = (low + high) / 2;
  for (;;) {
    if (u < U[mid]) {
      high = mid;
    } else if (u >= U[mid + 1]) {
      low = mid;
    } else {
      return mid;
    }
    // A parameter outside the range narrows to a boundary span instead of looping.
    if (high - low <= 1) return (low + high) / 2;
    mid = (low + high) / 2;
  }
}

void ZnxBSplineBasis(int32_t n, int32_t kind, int32_t p, int32_t span, double u, const double* U,
                     double* N) {
  double* left = static_cast<double*>(ZnxMalloc(sizeof(double) * (size_t(p) + 1) * 2));
  double* right = left + p + 1;
  N[0] = 1.0;
  for (int32_t j = 1; j <= p; ++j) {
    left[j] = u - U[span + 1 - j];
    right[j] = U[span + j] - u;
    double saved = 0.0;
    for (int32_t r = 0; r < j; ++r) {
      const double d = right[r + 1] + left[j - r];
      // Repeated knots give empty intervals: their terms contribute nothing.
      const double temp = d == 0.0 ? 0.0 : N[r] / d;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  // The end of an open or closed curve takes the last control point in full.
  if ((kind == 0 || kind == 1) && span == n) N[p] = 1.0;
  ZnxFree(left);
}

void ZnxBSplineCurvePoint(int32_t n, int32_t c, int32_t kind, int32_t p, double u,
                          const double* U, const double* controlPoints, double out[4]) {
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  if (c < 1 || p < 0 || n < p || !U || !controlPoints) {
    for (int i = 0; i < 4; ++i) out[i] = sum[i];
    out[3] = -1.0;
    return;
  }
  const int32_t span = ZnxBSplineFindSpan(n, p, u, U);
  double* N = static_cast<double*>(ZnxMalloc(sizeof(double) * (size_t(p) + 1)));
  ZnxBSplineBasis(n, kind, p, span, u, U, N);
  for (int32_t j = 0; j <= p; ++j) {
    int64_t k = int64_t(span) - p + j;
    if (k < 0) k = 0;
    if (k >= c) {
      switch (kind) {
        case 2: k %= c; break;
        case 1: k = 0; break;
        // Open, and any kind without a wrap rule, repeat the last point: no read past the array.
        default: k = c - 1; break;
      }
    }
    const double* point = controlPoints + k * 4;
    for (int i = 0; i < 4; ++i) sum[i] += N[j] * point[i];
  }
  ZnxFree(N);
  if (sum[3] != 0.0) {
    out[0] = sum[0] / sum[3];
    out[1] = sum[1] / sum[3];
    out[2] = sum[2] / sum[3];
    out[3] = 1.0;
  } else {
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
    out[3] = -1.0;
  }
}
