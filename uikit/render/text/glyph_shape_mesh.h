#pragma once
// Vector glyphs: one glyph outline tessellated into a mesh, filled with white (the text layer's
// colour transform tints it). The outline's paths are fed in screen space (through the mesh's
// matrix), so that flattening and the edge fringe follow the glyph's size on screen, and the
// result is mapped back into outline units. The glyph shapes of the shape cache (GlyphShape,
// a mesh provider) make their meshes here.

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

// The fill of glyph outline meshes: vertex colours in the tessellated format, or for solid
// drawing (flags bit 1) the plain fill of positions.
void GetGlyphOutlineFillData(FillData* out, uint32_t flags);

}  // namespace Calyxa::Render
