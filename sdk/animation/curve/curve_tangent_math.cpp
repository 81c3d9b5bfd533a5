#include "sdk/animation/curve/curve_tangent_math.h"

#include <cmath>

// Both sides share one mapping, written for the key's own side: "own" is the slope of the
// interval on the derivative's side (L on the left, R on the right) and "other" the slope on
// the far side. The overshoot pushes away from the other slope; when the two slopes are equal
// the left side bends down and the right side up.

namespace {

double Overshoot(double excess) {
  double r = excess / 500.0;
  return r * r;
}

double SnapZero(double x) { return std::fabs(x) < 1e-5 ? 0.0 : x; }

bool Rising(double own, double other, bool left) { return left ? own > other : own >= other; }

float AutoToDerivative(double a, double own, double other, bool left) {
  if (std::fabs(a - 100.0) < 1e-5) return float(own);
  if (std::fabs(a + 100.0) < 1e-5) return float(other);
  double lin = ((a + 100.0) * own + (100.0 - a) * other) / 200.0;
  double s = Rising(own, other, left) ? 1000.0 : -1000.0;
  if (a > 500.0) return float(lin + s * Overshoot(a - 500.0));
  if (a < -500.0) return float(lin - s * Overshoot(a + 500.0));
  return float(lin);
}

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

float DerivativeToAuto(float& derivative, double own, double other, bool left) {
  double atPlus = SnapZero(3.0 * own - 2.0 * other);   // the derivative at +500
  double atMinus = SnapZero(3.0 * other - 2.0 * own);  // the derivative at -500
  double d = SnapZero(derivative);
  derivative = float(d);
  bool rising = Rising(own, other, left);
  bool upper = rising ? d > atPlus : d < atPlus;
  bool lower = !upper && (rising ? d < atMinus : d > atMinus);
  double lo, hi;
  if (upper) {
    double s = rising ? 1000.0 : -1000.0;
    QuadraticRoots(s / 250000.0, (own - other) / 200.0 - 2.0 * s / 500.0,
                   (own + other) / 2.0 + s - d, lo, hi);
    return float(hi);
  }
  if (lower) {
    double s = rising ? -1000.0 : 1000.0;
    QuadraticRoots(s / 250000.0, (own - other) / 200.0 + 2.0 * s / 500.0,
                   (own + other) / 2.0 + s - d, lo, hi);
    return float(lo);
  }
  if (std::fabs(own - other) < 1e-5) return 0.0f;
  return float((200.0 * d - 100.0 * own - 100.0 * other) / (own - other));
}

}  // namespace

float TangentAutoToLeftDerivative(float autoValue, float left, float right) {
  return AutoToDerivative(autoValue, left, right, true);
}

float TangentAutoToRightDerivative(float autoValue, float left, float right) {
  return AutoToDerivative(autoValue, right, left, false);
}

float TangentLeftDerivativeToAuto(float& derivative, float left, float right) {
  return DerivativeToAuto(derivative, left, right, true);
}

float TangentRightDerivativeToAuto(float& derivative, float left, float right) {
  return DerivativeToAuto(derivative, right, left, false);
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
