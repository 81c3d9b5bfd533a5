#pragma once
// Turns quadratic and cubic Bézier curves into points for a tessellator: the curve starts at the
// tessellator's last point, the flattened points go through AddVertex, and the end point is
// appended last (unless a cubic piece is dropped past the recursion limit).

#include "uikit/render/hal/hal_types.h"

namespace Calyxa::Render {

class TessBase;

// The tolerances read: CurveTolerance (the distance the polyline may stray), SecondCurveTolerance
// (when a quadratic counts as flat) and MaxSubdivisionDepth.
void QuadTo(TessBase* tess, const MeshTolerances& tol, float cx, float cy, float ax, float ay);
void CubicTo(TessBase* tess, const MeshTolerances& tol, float c1x, float c1y, float c2x, float c2y, float ax,
             float ay);

}  // namespace Calyxa::Render
