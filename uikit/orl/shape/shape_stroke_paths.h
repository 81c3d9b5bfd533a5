#pragma once
// The stroked paths of a shape as device-space polylines: each path of a line style mapped
// point by point and its curves flattened, for the stroke mesh pass, the exact stroke bounds
// and the stroke hit test.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/shape/shape_styles.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {
class OutlineStroker;
struct MeshTolerances;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class PointTransformer;

struct StrokePolyline {
  uint32_t LineStyle = 0;
  std::vector<float> Points;  // x, y pairs
  // The path ends where it starts (the repeated end point is dropped).
  bool Closed = false;
};

// Rewrites a line's paths before they are stroked (a line style's second reference; nothing
// loaded from a file carries one). It works in shape space, its curves flattened to
// `tolerance` shape units.
class StrokePathModifier : public RefCountBase {
 public:
  virtual void Modify(std::vector<StrokePolyline>* paths, float tolerance) const = 0;
};

// Pieces of a flattened curve stray from it by at most `tolerance`.
void FlattenEdgeInto(StrokePolyline* p, int kind, const float* coords, float tolerance);

// Paths from `position` that have a line style (`lineStyle`, or any when 0); with `oneLayer`
// the walk stops at the next drawing layer. Paths of fewer than two points are left out.
std::vector<StrokePolyline> CollectStrokePolylines(const ShapeData& shape, const ShapePathState& position,
                                                   uint32_t lineStyle, bool oneLayer, const PointTransformer& map,
                                                   float tolerance);

// Whether the line has square or no caps, or bevel or miter joins: its outline then differs
// from the round one that half-width widening and distance tests assume.
bool HasCapsOrJoins(const StrokeStyle& line);
// Clears the stroker and gives it the line's caps, join and miter limit and the half width.
void ConfigureStroker(Render::OutlineStroker* stroker, const StrokeStyle& line, float halfWidth,
                      const Render::MeshTolerances& tolerances);

}  // namespace Calyxa::Orl
