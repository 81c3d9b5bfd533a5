#pragma once
// Vector glyphs: one glyph outline tessellated into a mesh, filled with white (the text layer's
// colour transform tints it). The outline's paths are fed in screen space (through the mesh's
// matrix), so that flattening and the edge fringe follow the glyph's size on screen, and the
// result is mapped back into outline units.
//
// GlyphShapeMeshProvider stands for a font's own outline (derived outlines, GlyphShape, write
// through the same function); the text's vector glyph layer keeps it while it draws.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/mesh/mesh_provider.h"

#include <cstdint>

namespace Calyxa::Render {

class ShapeData;
class TessBase;
class Tessellator;
class TextMeshOutput;
struct MeshTolerances;

// Whether the outline has a path (a space's outline may hold only the end of the shape).
bool OutlineHasPaths(const ShapeData* outline);

// The outline's first sub-shape; paths with equal fill styles on both sides are skipped.
// Flags: bit 0 edge anti-aliasing, bit 1 solid drawing (no anti-aliasing).
bool WriteGlyphOutlineMesh(const ShapeData* outline, const Matrix2x4& meshMatrix, Tessellator* tess,
                           const MeshTolerances& tolerances, uint32_t flags, TextMeshOutput* out);
// The same through a complex-mesh request, with the HAL's fill workspace and tolerances.
bool GenerateGlyphOutlineMesh(const ShapeData* outline, HAL* hal, MeshBase* mesh, MeshGenerationRequest* request,
                              uint32_t flags);

class GlyphShapeMeshProvider : public RefCountBase, public MeshProvider {
 public:
  // Counts the outline.
  GlyphShapeMeshProvider(const ShapeData* outline, const float bounds[4]);
  ~GlyphShapeMeshProvider() override;

  bool GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) override;
  // Every bounds query answers the outline's bounds, whatever the matrix.
  RectF* GetIdentityBounds(RectF* out, uint32_t) override { return *out = bounds_, out; }
  RectF* GetBounds(RectF* out, const Matrix2x4&, uint32_t) override { return *out = bounds_, out; }
  RectF* GetCorrectBounds(RectF* out, const Matrix2x4&, uint32_t) override { return *out = bounds_, out; }
  uint32_t GetLayerCount() override { return 1; }
  uint32_t GetFillMatrixCount(uint32_t, uint32_t) override { return 1; }
  void GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) override;
  void GetFillMatrix(HAL*, MeshBase*, Matrix2x4* out, uint32_t, uint32_t, uint32_t) override { out->SetIdentity(); }

  const ShapeData* GetOutline() const { return outline_; }

 private:
  const ShapeData* outline_;
  RectF bounds_;
};

// The fill of glyph outline meshes: vertex colours in the tessellated format.
void GetGlyphOutlineFillData(FillData* out);

}  // namespace Calyxa::Render
