#include "uikit/render/mesh/path_bounds.h"

#include <initializer_list>

namespace Calyxa::Render {

namespace {

// The parameter at which a quadratic's coordinate (start c, control g, end l) has zero slope, when
// it lies strictly between 0 and 1; else -1. In double: the point is then rounded once.
double PathBoundsExtremum(double c, double g, double l) {
  const double denominator = 2 * g - c - l;
  if (denominator == 0) return -1;
  const double t = (g - c) / denominator;
  return t > 0 && t < 1 ? t : -1;
}

}  // namespace

OutlineBounds::OutlineBounds(const Matrix2x4* matrix) {
  if (matrix) {
    matrix_ = *matrix;
  } else {
    matrix_.SetIdentity();
  }
}

void OutlineBounds::Map(float x, float y, float* ox, float* oy) const {
  *ox = matrix_.M[0][0] * x + matrix_.M[0][1] * y + matrix_.M[0][3];
  *oy = matrix_.M[1][0] * x + matrix_.M[1][1] * y + matrix_.M[1][3];
}

void OutlineBounds::Include(float x, float y) {
  if (x < Bounds.x1) Bounds.x1 = x;
  if (x > Bounds.x2) Bounds.x2 = x;
  if (y < Bounds.y1) Bounds.y1 = y;
  if (y > Bounds.y2) Bounds.y2 = y;
}

void OutlineBounds::StartPath(float x, float y) {
  Map(x, y, &lastX_, &lastY_);
  Include(lastX_, lastY_);
}

void OutlineBounds::LineTo(float x, float y) {
  Map(x, y, &lastX_, &lastY_);
  Include(lastX_, lastY_);
}

void OutlineBounds::QuadTo(float cx, float cy, float ax, float ay) {
  float gx, gy, lx, ly;
  Map(cx, cy, &gx, &gy);
  Map(ax, ay, &lx, &ly);
  for (const double t : {PathBoundsExtremum(lastX_, gx, lx), PathBoundsExtremum(lastY_, gy, ly)}) {
    if (t < 0) continue;
    const double u = 1 - t;
    Include(float(u * u * lastX_ + 2 * t * u * gx + t * t * lx), float(u * u * lastY_ + 2 * t * u * gy + t * t * ly));
  }
  lastX_ = lx;
  lastY_ = ly;
  Include(lx, ly);
}

}  // namespace Calyxa::Render
