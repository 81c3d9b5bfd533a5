#pragma once
// A shape (loaded, drawn by script, or a morph at a ratio) as the render tree needs it: its
// bounds and hit tests, its drawing layers, and on request a layer's triangle meshes with their
// fill styles. Every reading goes through the ShapeData walk.
//
// A drawing layer is the run of paths between two new-layer markers. Each gives at most one
// fill layer record, then one stroke record per distinct line style, in order of first use. A
// fill record names its fill styles through the style map: solid colours share entry 0 (their
// colour travels in the vertices), each bitmap or gradient style gets an entry of its own.
//
// Shape definitions reach the provider through ShapeServices, which the kit fills with the real
// provider and point test; tests may install others.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/render/mesh/mesh_provider.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {
class Scale9GridMapper;
struct MeshTolerances;
struct MeshWorkspace;
struct StrokeWorkspace;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class MorphShapeData;
class PointTransformer;

struct ShapeLayerRecord {
  enum Mode : uint32_t {
    Mode_Normal = 0,
    // The layer is one clipped, axis-aligned bitmap path.
    Mode_ClippedBitmap = 1,
    // The whole shape is one fill.
    Mode_SingleFill = 2,
  };

  ShapePathState Position;  // where the layer's first path starts
  uint32_t StyleMapStart = 0;
  uint32_t StyleCount = 1;
  uint32_t LineStyle = 0;  // 0 for a fill layer
  uint32_t LayerMode = Mode_Normal;
  // A stroke layer's line flags as loaded (a morph does not blend them): what the layer's mesh
  // key and matrix hinting ask every frame.
  uint32_t LineFlags = 0;
};

class ShapeMeshProvider : public RefCountBase, public Render::MeshProvider {
 public:
  // Keeps a reference to `shape` (null gives a provider without layers) and, with `end`, builds
  // the morph pair from the two.
  explicit ShapeMeshProvider(ShapeData* shape, ShapeData* end = nullptr);

  // Replaces the shape; with an end shape also the morph pair. Re-analyses the layers.
  void SetShapes(ShapeData* shape, ShapeData* end);

  ShapeData* GetShape() const { return shape_; }
  MorphShapeData* GetMorphData() const { return morph_; }
  // The bounds under the identity matrix, twips; all zero when empty.
  virtual RectF GetIdentityBounds() const { return bounds_; }
  bool HasStrokeLayers() const { return hasStrokeLayers_; }
  bool MorphGradientsDiffer() const { return morphGradientsDiffer_; }

  uint32_t GetLayerCount() override { return LayerCount(); }
  uint32_t LayerCount() const { return uint32_t(layers_.size()); }
  const ShapeLayerRecord& GetLayer(uint32_t layer) const { return layers_[layer]; }
  uint32_t GetLayerStyleCount(uint32_t layer) const { return layer < layers_.size() ? layers_[layer].StyleCount : 0; }
  const std::vector<uint32_t>& GetStyleMap() const { return styleMap_; }

  // Fill paths, then the simple stroke widening; a morph covers both its shapes.
  RectF GetBoundsUnder(const Render::Matrix2x4& matrix) const;
  // At a morph ratio: fills, then strokes widened by half their width, or, with a workspace,
  // lines with caps or joins by their exact outline.
  RectF GetCorrectBoundsAt(const Render::Matrix2x4& matrix, float ratio, Render::StrokeWorkspace* workspace = nullptr) const;
  // Fills under the matrix; with `grid`, through it, and strokes as well when `strokes` is set
  // (by their exact outline with a workspace).
  bool HitTest(const Render::Matrix2x4& matrix, float x, float y, float ratio, const Render::Scale9GridMapper* grid,
               bool strokes, Render::StrokeWorkspace* workspace = nullptr) const;

  // The line style at a morph ratio: width, and for a line without a fill its colour, blended.
  bool GetLineStyleAt(uint32_t index, StrokeStyle* out, float ratio) const;
  // The fill style index of entry `style` of a layer: the line style's fill for a stroke layer
  // (reported as 0), the style-map entry for a fill layer. Null when it has no bitmap or gradient.
  Render::PaintFill* GetLayerFill(uint32_t layer, uint32_t style, uint32_t* outIndex) const;
  // A fill style's colour at a morph ratio (solid into solid blends); 0 for an index outside.
  uint32_t GetFillColorAt(uint32_t index, float ratio) const;

  // Render::MeshProvider. A mesh's variant is the layer, its parameter the morph ratio and its
  // provider value the mesh flags; it is made by the passes (shape_mesh_passes.h) with the HAL's
  // fill workspace and tolerances, into a complex-mesh request (which carries the matrix from
  // the vertices' 16-bit box back to shape space); other requests are refused.
  bool GetMeshData(Render::HAL* hal, Render::MeshBase* mesh, Render::MeshGenerationRequest* request,
                   uint32_t variant) override;
  // The same with a given workspace and tolerances.
  bool GenerateMesh(Render::MeshWorkspace* workspace, const Render::MeshTolerances& tolerances, Render::MeshBase* mesh,
                    Render::MeshGenerationRequest* request, uint32_t variant) const;
  using Render::MeshProvider::GetIdentityBounds;
  RectF* GetIdentityBounds(RectF* out, uint32_t value) override;
  RectF* GetBounds(RectF* out, const Render::Matrix2x4& matrix, uint32_t value) override;
  RectF* GetCorrectBounds(RectF* out, const Render::Matrix2x4& matrix, uint32_t value) override;
  // The fill of entry `styleIndex` of layer `variant`; `value` holds the mesh flags (0x2 every
  // style as vertex colour, 0x8 under a scale-9 grid).
  uint32_t GetFillMatrixCount(uint32_t variant, uint32_t value) override;
  void GetFillData(Render::FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) override;
  // The fill's shape-to-fill matrix; for a morph at the mesh's ratio, the blend of the start and
  // end fills' matrices (blended as their inverses). A mesh made under a scale-9 grid follows the
  // grid; a bitmap's matrix goes on to the image's texture coordinates in the HAL.
  void GetFillMatrix(Render::HAL* hal, Render::MeshBase* mesh, Render::Matrix2x4* out, uint32_t variant, uint32_t index,
                     uint32_t value) override;
  // With `grid`, the fill also follows the grid's distortion of the paths it fills (the inverse
  // of the fill adjustment below is applied first).
  // `fillIndex`, when not 0, names the fill style instead of the layer's entry.
  Render::Matrix2x4 GetFillMatrixAt(uint32_t layer, uint32_t style, float ratio,
                                    const Render::Scale9GridMapper* grid = nullptr, uint32_t fillIndex = 0) const;
  // Whether meshes of the layer with these mesh flags are drawn by the image-layer pass: a
  // clipped bitmap or nine-slice image layer under a scale-9 grid.
  bool IsImageLayer(uint32_t layer, uint32_t meshFlags) const;
  // Bounds of the layer's paths with a fill side; with `fillStyle`, of those that use it.
  RectF GetLayerFillBounds(uint32_t layer, uint32_t fillStyle = 0) const;
  // The affine map that takes those bounds' corners where the grid puts them (identity for
  // empty bounds).
  Render::Matrix2x4 GetFillAdjustmentMatrix(const Render::Scale9GridMapper& grid, uint32_t layer, uint32_t fillStyle) const;

 protected:
  ~ShapeMeshProvider() override;

 private:
  struct PathRecord {
    uint32_t Layer;
    ShapePathState Position;
    uint32_t Fill0, Fill1, Line;
    uint32_t EdgeCount;
  };

  void AnalyzeLayers();
  void AddLayerRecords(const std::vector<PathRecord>& records, size_t first, size_t end);
  bool IsNineSliceImage() const;
  bool IsSingleClippedBitmapPath(const ShapeLayerRecord& layer) const;
  // Whether the fill style has a bitmap or gradient.
  bool IsComplexFill(uint32_t index) const;

  std::vector<ShapeLayerRecord> layers_;
  std::vector<uint32_t> styleMap_;
  ShapeData* shape_ = nullptr;
  MorphShapeData* morph_ = nullptr;
  RectF bounds_;
  bool morphGradientsDiffer_ = false;
  bool hasStrokeLayers_ = false;
  // Names the provider's current shapes among all providers ever made.
  uint64_t stamp_ = 0;
};

struct ShapeServices {
  // A new provider over the shape (which it keeps counted), or null.
  ShapeMeshProvider* (*MakeProvider)(ShapeData* shape) = nullptr;
  // Whether (x, y) of the shape's space lies in its filled or stroked area; through the scale9
  // grid when one is given.
  bool (*PointInShape)(const ShapeData& shape, const Render::Scale9GridMapper* grid, float x, float y) = nullptr;
};

// The kit's own: the provider above and the fill-then-stroke point test.
ShapeServices GetDefaultShapeServices();
// Replaces the services (tests install fakes); the previous ones are returned.
ShapeServices SetShapeServices(const ShapeServices& services);
const ShapeServices& GetShapeServices();

}  // namespace Calyxa::Orl
