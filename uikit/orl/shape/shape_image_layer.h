#pragma once
// Image layers under a scale-9 grid: a shape that is one clipped bitmap rectangle, or the nine
// slices of one image, is drawn as the image cut along the grid, so that the image's corners
// keep their size while its middle stretches (a fill pass would stretch the image as a whole).
//
// The rectangle is cut by the render core's image-rectangle mesh. Every triangle of it is one
// mesh of the layer with a style of its own: the triangle's fill matrix maps its corners, where
// the grid puts them, back to where they lie in the unstretched rectangle, and from there into
// the bitmap. The shape vertex format has no texture coordinates, so the per-triangle matrices
// carry them.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <cstdint>

namespace Calyxa::Render {
class PaintFill;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class ShapeMeshOutput;
class ShapeMeshProvider;

// Triangles an image layer can give: the image-rectangle mesh has at most 24 vertices.
constexpr uint32_t kMaxImageLayerTriangles = 64;

class ImageLayerMesh {
 public:
  // Cuts `layer` (mode 1 or 2) along `grid`, which maps shape points to shape points (built with
  // the identity as its extra matrix). False, with no triangles, when the layer has no bitmap
  // or no area, or memory runs out.
  bool Build(const ShapeMeshProvider& provider, const Render::Scale9GridMapper& grid, uint32_t layer);

  uint32_t GetTriangleCount() const { return triangles_; }
  // Corner `k` (0..2) of triangle `t`, in shape space as the grid puts it.
  void GetCorner(uint32_t t, unsigned k, float* x, float* y) const;
  // Where the grid put triangle `t`'s points, back to the unstretched rectangle.
  Render::Matrix2x4 GetUndistortMatrix(uint32_t t) const;
  // The layer's bitmap fill and its fill style index.
  const Render::PaintFill* GetFill() const { return fill_; }
  uint32_t GetFillIndex() const { return fillIndex_; }
  const Render::RectF& GetRect() const { return rect_; }

 private:
  Render::Scale9ImageMesh mesh_;
  uint32_t triangles_ = 0;
  const Render::PaintFill* fill_ = nullptr;
  uint32_t fillIndex_ = 0;
  Render::RectF rect_;
};

// The layer's bitmap fill: the fill style of its first path (fill style 0, else 1); null when
// that has no bitmap.
const Render::PaintFill* GetImageLayerFill(const ShapeMeshProvider& provider, uint32_t layer, uint32_t* outIndex);

// One mesh per triangle (style t for triangle t); a layer without triangles draws nothing.
// False when the output refused the meshes.
bool ImageLayerPass(const ShapeMeshProvider& provider, const Render::Scale9GridMapper& grid, ShapeMeshOutput* out,
                    uint32_t layer);

}  // namespace Calyxa::Orl
