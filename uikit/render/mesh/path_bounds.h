#pragma once
// The exact bounds of an outline made of lines and quadratic curves, under a 2D matrix: the start
// point of each path, the end point of each edge, and each curve's extreme points where its
// slope along x or y is zero strictly inside the curve. Bounds of shapes and glyphs use it with
// the identity matrix; the tessellator's bounds pass uses it under the node's matrix.

#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Render {

class OutlineBounds {
 public:
  // Empty: x1 = y1 = 1e30, x2 = y2 = -1e30. Without a matrix, the identity.
  explicit OutlineBounds(const Matrix2x4* matrix = nullptr);

  void StartPath(float x, float y);
  void LineTo(float x, float y);
  // Control point, then anchor point.
  void QuadTo(float cx, float cy, float ax, float ay);
  // Nothing included yet.
  bool IsEmpty() const { return !(Bounds.x1 <= Bounds.x2 && Bounds.y1 <= Bounds.y2); }

  RectF Bounds{1e30f, 1e30f, -1e30f, -1e30f};

 private:
  void Include(float x, float y);
  void Map(float x, float y, float* ox, float* oy) const;

  Matrix2x4 matrix_;
  float lastX_ = 0, lastY_ = 0;  // the pen, mapped
};

}  // namespace Calyxa::Render
