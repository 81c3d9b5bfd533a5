/*
 * Finds where a weighted cubic segment's time curve reaches a given fraction, so that the segment
 * can be evaluated at that point. The time curve uses control values 0, w1, 1 - w2 and 1.
 */
#include "sdk/animation/curve/curve_weighted_time.h"

#include <cmath>

double CurveWeightedTime(double s, double w1, double w2) {
  double a = w1 * s;
  double b = w1 + (1.0 - w2 - w1) * s;
  double c = (1.0 - w2) + w2 * s;
  double ab = a + (b - a) * s;
  double bc = b + (c - b) * s;
  return ab + (bc - ab) * s;
}

double CurveWeightedParameter(double u, double w1, double w2) {
  auto f = [&](double t) { return CurveWeightedTime(1.0 - t, w1, w2) - u; };
  double fa = f(0.0), fb = f(1.0);
  double cur, prev, fcur, fprev;
  // f(0) is 1 - u and f(1) is -u, so the search starts from the reversed end nearer the answer.
  // For u = 0.2 it starts at cur = 1, which is parameter 0. The loop stops once two f values
  // match, because the secant step would then divide by zero.
  if (std::fabs(fa) < std::fabs(fb)) {
    cur = 0.0, fcur = fa, prev = 1.0, fprev = fb;
  } else {  // on a tie the far end is the current point
    cur = 1.0, fcur = fb, prev = 0.0, fprev = fa;
  }
  for (int i = 0; i < 15 && fcur != fprev; ++i) {
    double step = (prev - cur) * fcur / (fcur - fprev);
    prev = cur;
    fprev = fcur;
    cur += step;
    fcur = f(cur);
    if (std::fabs(step) < 1e-6 || fcur == 0.0 || fcur == fprev) break;
  }
  return 1.0 - double(float(cur));
}
