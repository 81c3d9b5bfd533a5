#pragma once
// Bounds and point tests of a shape, from its paths through the ShapeData walk: fill bounds
// from paths with exactly one fill side, curve extremes included; stroke bounds by widening a
// path's bounds by half its scaled line width; fills hit by even-odd crossing counts per drawing
// layer and strokes by distance from the flattened outline. Points are mapped by a matrix, or by
// a PointTransformer so that shapes under a scale-9 grid are tested in their distorted form.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/shape/shape_data.h"

namespace Calyxa::Render {
class Scale9GridMapper;
struct MeshTolerances;
struct StrokeWorkspace;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class PointTransformer {
 public:
  virtual ~PointTransformer() = default;
  virtual void Transform(float* x, float* y) const = 0;
  // The length of the mapped unit diagonal, and of the mapped axes.
  virtual float GetScale() const = 0;
  virtual float GetXScale() const = 0;
  virtual float GetYScale() const = 0;
};

class MatrixPointTransformer : public PointTransformer {
 public:
  explicit MatrixPointTransformer(const Render::Matrix2x4& m) : m_(m) {}
  void Transform(float* x, float* y) const override;
  float GetScale() const override;
  float GetXScale() const override;
  float GetYScale() const override;

 private:
  const Render::Matrix2x4& m_;
};

class Scale9PointTransformer : public PointTransformer {
 public:
  explicit Scale9PointTransformer(const Render::Scale9GridMapper& grid) : grid_(grid) {}
  void Transform(float* x, float* y) const override;
  float GetScale() const override;
  float GetXScale() const override;
  float GetYScale() const override;

 private:
  const Render::Scale9GridMapper& grid_;
};

// Rectangles accumulate from (1e30, 1e30, -1e30, -1e30); empty while right < left.
constexpr RectF kEmptyBounds{1e30f, 1e30f, -1e30f, -1e30f};
inline bool IsEmptyBounds(const RectF& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

// Grows `out` by the mapped start point and edges of one path, curve extremes included.
class PathBoundsAccumulator {
 public:
  explicit PathBoundsAccumulator(const PointTransformer& map, RectF* out) : map_(map), out_(out) {}
  void Start(float x, float y);
  // An edge as ReadEdge gives it.
  void Edge(int kind, const float* coords);

 private:
  void Include(double x, double y);
  float px_ = 0, py_ = 0;
  const PointTransformer& map_;
  RectF* out_;
};

// The scale a line of `flags` (StrokeStyle::Flags) takes from the mapping.
float LineScale(uint32_t flags, const PointTransformer& map);

// Filled paths, then, when the shape has line styles and `strokes` is set, the simple stroke
// bounds.
RectF FillBounds(const ShapeData& shape, const Render::Matrix2x4& matrix);
RectF FillBounds(const ShapeData& shape, const PointTransformer& map, bool strokes = true);
// Every drawn path (filled on one side or stroked), lines by their centre: the edges alone, as
// a script's getRect measures them.
RectF EdgeBounds(const ShapeData& shape, const PointTransformer& map);
// Extends `out` by every stroked path's bounds widened by half its scaled width.
void StrokeBoundsSimple(const ShapeData& shape, const PointTransformer& map, RectF* out);

// Even-odd per drawing layer: a point inside an earlier layer is a hit.
bool FillHitTest(const ShapeData& shape, const Render::Matrix2x4& matrix, float x, float y);
bool FillHitTest(const ShapeData& shape, const PointTransformer& map, float x, float y);
// Within half the scaled line width of a stroked path's flattened outline.
bool StrokeHitTest(const ShapeData& shape, const PointTransformer& map, float x, float y);

// The same with the exact outline of lines that have caps or joins (stroked with the workspace's
// stroker, curves flattened by the tolerances); other lines as above.
void StrokeBoundsExact(const ShapeData& shape, const PointTransformer& map, Render::StrokeWorkspace* workspace,
                       const Render::MeshTolerances& tolerances, RectF* out);
bool StrokeHitTestExact(const ShapeData& shape, const PointTransformer& map, float x, float y,
                        Render::StrokeWorkspace* workspace, const Render::MeshTolerances& tolerances);

}  // namespace Calyxa::Orl
