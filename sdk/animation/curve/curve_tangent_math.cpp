#include "sdk/animation/curve/curve_tangent_math.h"

#include <cmath>

namespace {

double Overshoot(double excess) {
  double r = excess / 500.0;
  return r * r;
}

double SnapZero(double x) { return std::fabs(x) < 1e-5 ? 0.0 : x; }

// Roots of a x^2 + b x + c = 0; a is never zero here (it is +-1000 / 250000).
void QuadraticRoots(double a, double b, double c, double& small, double& large) {
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) disc = 0.0;  // rounding at the zone border
  double s = std::sqrt(disc);
  double r1 = (-b + s) / (2.0 * a);
  double r2 = (-b - s) / (2.0 * a);
  small = r1 < r2 ? r1 : r2;
  large = r1 < r2 ? r2 : r1;
}

}  // namespace

float TangentAutoToLeftDerivative(float autoValue, float left, float right) {
  double a = autoValue, l = left, r = right;
  if (std::fabs(a - 100.0) < 1e-5) return left;
  if (std::fabs(a + 100.0) < 1e-5) return right;
  double lin = ((a + 100.0) * l + (100.0 - a) * r) / 200.0;
  if (a > 500.0) return float(lin + (l > r ? 1000.0 : -1000.0) * Overshoot(a - 500.0));
  if (a < -500.0) return float(lin + (l > r ? -1000.0 : 1000.0) * Overshoot(a + 500.0));
  return float(lin);
}

float TangentAutoToRightDerivative(float autoValue, float left, float right) {
  double a = autoValue, l = left, r = right;
  double lin = ((100.0 - a) * l + (a + 100.0) * r) / 200.0;
  if (a > 500.0) return float(lin + (l <= r ? 1000.0 : -1000.0) * Overshoot(a - 500.0));
  if (a < -500.0) return float(lin + (l <= r ? -1000.0 : 1000.0) * Overshoot(a + 500.0));
  return float(lin);
}

float TangentLeftDerivativeToAuto(float& derivative, float left, float right) {
  double l = left, r = right;
  double c = SnapZero(3.0 * l - 2.0 * r);  // the derivative at +500
  double d = SnapZero(3.0 * r - 2.0 * l);  // the derivative at -500
  double D = SnapZero(derivative);
  derivative = float(D);
  bool upper, lower;
  if (l > r) {
    upper = D > c;
    lower = !upper && D < d;
  } else {
    upper = D < c;
    lower = !upper && D > d;
  }
  double lo, hi;
  if (upper) {
    double s = l > r ? 1000.0 : -1000.0;
    QuadraticRoots(s / 250000.0, (l - r) / 200.0 - 2.0 * s / 500.0, (l + r) / 2.0 + s - D, lo, hi);
    return float(hi);
  }
  if (lower) {
    double s = l > r ? -1000.0 : 1000.0;
    QuadraticRoots(s / 250000.0, (l - r) / 200.0 + 2.0 * s / 500.0, (l + r) / 2.0 + s - D, lo, hi);
    return float(lo);
  }
  if (std::fabs(l - r) < 1e-5) return 0.0f;
  return float((200.0 * D - 100.0 * l - 100.0 * r) / (l - r));
}

float TangentRightDerivativeToAuto(float& derivative, float left, float right) {
  double l = left, r = right;
  double atMinus = SnapZero(3.0 * l - 2.0 * r);  // the derivative at -500
  double atPlus = SnapZero(3.0 * r - 2.0 * l);   // the derivative at +500
  double D = SnapZero(derivative);
  derivative = float(D);
  bool upper, lower;
  if (l <= r) {
    upper = D > atPlus;
    lower = !upper && D < atMinus;
  } else {
    upper = D < atPlus;
    lower = !upper && D > atMinus;
  }
  double lo, hi;
  if (upper) {
    double s = l <= r ? 1000.0 : -1000.0;
    QuadraticRoots(s / 250000.0, (r - l) / 200.0 - 2.0 * s / 500.0, (l + r) / 2.0 + s - D, lo, hi);
    return float(hi);
  }
  if (lower) {
    double s = l <= r ? -1000.0 : 1000.0;
    QuadraticRoots(s / 250000.0, (r - l) / 200.0 + 2.0 * s / 500.0, (l + r) / 2.0 + s - D, lo, hi);
    return float(lo);
  }
  if (std::fabs(l - r) < 1e-5) return 0.0f;
  return float((200.0 * D - 100.0 * l - 100.0 * r) / (r - l));
}

void TangentDerivativesToAuto(float& leftAuto, float& rightAuto, float& leftDerivative,
                              float& rightDerivative, float left, float right) {
  leftAuto = TangentLeftDerivativeToAuto(leftDerivative, left, right);
  rightAuto = TangentRightDerivativeToAuto(rightDerivative, left, right);
}

void TangentAutoToDerivatives(float& leftDerivative, float& rightDerivative, float leftAuto,
                              float rightAuto, float left, float right) {
  leftDerivative = TangentAutoToLeftDerivative(leftAuto, left, right);
  rightDerivative = TangentAutoToRightDerivative(rightAuto, left, right);
}
