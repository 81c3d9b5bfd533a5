#pragma once
// The steps that turn one layer of a ShapeMeshProvider into meshes: the paths of the layer fed
// to the tessellator (fills) or stroked first (strokes), the tessellated triangles converted to
// the 12-byte shape vertex (16-bit position in a box of +-32764, colour, two edge factors), and
// the limits: a layer whose result passes 65535 vertices is fed again without edge AA (from
// 32768 input vertices) and with curves four times coarser, up to four tries; after that, or
// for a result the vertex indices cannot reach, the layer draws nothing, with one warning.
//
// The results go to a ShapeMeshOutput; the render side's implementation writes them into its
// mesh cache, tests record them.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/shape/shape_styles.h"
#include "uikit/render/hal/hal_types.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {
class Scale9GridMapper;
class TessBase;
struct Scale9Data;
struct MeshWorkspace;
struct VertexFormat;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class PointTransformer;
class ShapeData;
class ShapeMeshProvider;
class StrokePathModifier;
struct ShapePathState;
struct StrokePolyline;

struct ShapeMeshVertex {
  int16_t X, Y;
  uint32_t Color;
  uint8_t FactorA, FactorB;
  uint8_t Unused[2];
};
static_assert(sizeof(ShapeMeshVertex) == 12, "the shape vertex format is 12 bytes");

struct ShapeMeshRecord {
  enum Kind : uint32_t { Kind_Empty = 0, Kind_Plain = 1, Kind_Complex = 3 };
  uint32_t VertexCount = 0;
  uint32_t IndexCount = 0;
  const Render::VertexFormat* Format = nullptr;
  // Layer-local fill-style indices of the mesh's two styles (fill layers; 0 for strokes).
  uint32_t StyleA = 0, StyleB = 0;
  uint32_t MeshKind = Kind_Plain;
  uint32_t MeshIndex = 0;
};

class ShapeMeshOutput {
 public:
  virtual ~ShapeMeshOutput() = default;
  // The layer's meshes and the matrix from their vertex box back to shape space; false when the
  // output cannot take them (nothing is written then).
  virtual bool Begin(const ShapeMeshRecord* records, uint32_t count, const Render::Matrix2x4& vertexMatrix) = 0;
  virtual void SetVertices(uint32_t mesh, uint32_t first, uint32_t count, const ShapeMeshVertex* vertices) = 0;
  virtual void SetIndices(uint32_t mesh, uint32_t first, uint32_t count, const uint16_t* indices) = 0;
  virtual void End() = 0;
};

struct ShapeMeshKey {
  Render::Matrix2x4 Matrix;  // shape space to device pixels
  float Ratio = 0;
  uint32_t Layer = 0;
  // A grid that maps shape points to device pixels as the scale-9 grid distorts them.
  const Render::Scale9GridMapper* Grid = nullptr;
  // Or the scale-9 record the mesh was keyed with: image layers are cut along its grid, other
  // layers go through a grid made from it and the matrix.
  const Render::Scale9Data* Scale9 = nullptr;
};

struct ShapeMeshSettings {
  Render::MeshTolerances Tolerances;
  // Width of the edge AA fringe, pixels.
  float EdgeAAWidth = 1.0f;
};

enum ShapeMeshFlags : uint32_t {
  MeshFlag_EdgeAA = 0x1,
  MeshFlag_NoEdgeAA = 0x2,
  MeshFlag_Scale9 = 0x8,  // the node is under a scale-9 grid
};

// The fill merge flags of a shape mesh drawn with these mesh flags: 1, the fill fades by the
// vertices' coverage factor. Anti-aliased meshes ring their edges with a fringe whose outer
// vertices have no coverage (a fill that ignored it would draw the fringe whole, a pixel past the
// left and bottom edges); the others have full coverage everywhere. A mask's mesh (no edge AA)
// takes 0: its fill has no such form.
constexpr uint32_t ShapeMeshMergeFlags(uint32_t meshFlags) { return (meshFlags & MeshFlag_NoEdgeAA) ? 0u : 1u; }

// The vertex limit of one layer: 16-bit indices.
constexpr uint32_t kMaxShapeLayerVertices = 0xFFFF;

// The tessellator's result for the layer as meshes into `out`; `matrix` is the one the paths
// were mapped by (its inverse takes the vertices back to shape space). Line style 0 is a fill.
bool BuildShapeMeshes(const ShapeMeshProvider& provider, Render::TessBase* tess, const Render::Matrix2x4& matrix,
                      ShapeMeshOutput* out, uint32_t layer, uint32_t lineStyle, float ratio);
// One zero vertex and one degenerate triangle: the layer draws nothing.
bool EmptyMeshPass(ShapeMeshOutput* out);

// Feeds a drawing layer's fill paths from `position` (through `shape`, a morph reader at the
// ratio for morphs), mapped, curves flattened.
void AddFillPaths(Render::TessBase* tess, const Render::MeshTolerances& tol, const PointTransformer& map,
                  const ShapeData& shape, const ShapePathState& position);

// The layer's paths of one line style (from `position`), mapped and flattened; hinted lines
// (`snap`) go onto whole pixels, and `offset` moves every point. With a modifier the paths are
// rewritten in shape space first and then mapped, neither snapped nor moved by a hinted line's
// offset.
std::vector<StrokePolyline> CollectStrokePaths(const ShapeData& shape, const ShapePathState& position, uint32_t lineStyle,
                                               const PointTransformer& map, float tolerance, bool snap, float offset,
                                               const StrokePathModifier* modifier = nullptr);

// How a stroke is drawn, from its width in pixels and the mesh flags.
struct StrokePlan {
  enum Kind : uint32_t { Kind_Hairline = 0, Kind_SolidEdgeAA = 1, Kind_Outline = 2 };
  uint32_t StrokeKind = Kind_Outline;
  float Width = 0;        // of the solid part, pixels
  float Fringe = 0;       // edge AA share, pixels (0 without)
  float HintOffset = 0;   // added to snapped points
  Render::Matrix2x4 Matrix;  // the key's, translations rounded for pixel-hinted lines
};
StrokePlan PlanStroke(const StrokeStyle& line, const Render::Matrix2x4& matrix, bool withTransformer, uint32_t flags);

// The layer's meshes: fills and strokes by their passes; false when the output refused them.
bool CreateShapeMeshData(const ShapeMeshProvider& provider, Render::MeshWorkspace* workspace,
                         const ShapeMeshSettings& settings, const ShapeMeshKey& key, ShapeMeshOutput* out, uint32_t flags);

}  // namespace Calyxa::Orl
