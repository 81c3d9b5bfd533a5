#pragma once
// What shape definitions need of the movie layer's shape meshing: a counted mesh provider over
// a shape's data, and the precise point-in-shape test. The movie layer installs both with
// SetShapeServices; until it does, definitions have no provider and hit tests stop at the
// bounds.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Render {
class Scale9GridMapper;
}

namespace Calyxa::Orl {

class ShapeData;

class ShapeMeshProvider : public RefCountBase {
 public:
  // The bounds of the shape's meshes under the identity matrix (twips).
  virtual RectF GetIdentityBounds() const = 0;
};

struct ShapeServices {
  // A new provider over the shape (which it keeps counted), or null.
  ShapeMeshProvider* (*MakeProvider)(ShapeData* shape) = nullptr;
  // Whether (x, y) of the shape's space lies in its filled or stroked area; through the scale9
  // grid when one is given.
  bool (*PointInShape)(const ShapeData& shape, const Render::Scale9GridMapper* grid, float x, float y) = nullptr;
};

// Installed once by the movie layer (tests install fakes); the previous services are returned.
ShapeServices SetShapeServices(const ShapeServices& services);
const ShapeServices& GetShapeServices();

}  // namespace Calyxa::Orl
