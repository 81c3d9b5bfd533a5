/*
 * Tessellates one glyph outline into a white-filled mesh. WriteGlyphOutlineMesh maps each filled
 * path's start point, line ends and quadratic curves through the mesh matrix into the tessellator.
 * It then tessellates and writes the triangles through the inverse matrix, so vertices come back
 * in outline units. GenerateGlyphOutlineMesh feeds it from a HAL's fill workspace and tolerances,
 * and GlyphShape's mesh-provider methods route here. Its bounds methods hand back the stored
 * Bounds whatever matrix is passed.
 */
#include "uikit/render/text/glyph_shape_mesh.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/tessellator.h"
#include "uikit/render/mesh/vertex_format.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/packed_path_reader.h"
#include "uikit/render/text/text_mesh_output.h"

namespace Calyxa::Render {

namespace {

// The width of the edge fringe of anti-aliased outlines, in pixels, before halving.
constexpr float kOutlineEdgeAAScale = 1.0f;

// The colour callback gives opaque white to every vertex, whatever the style or values.
uint32_t White(const void*, uint16_t, const uint16_t*) { return 0xFFFFFFFFu; }

}  // namespace

// False for a null or empty outline, and for one whose reader yields no path, such as a space
// holding only the end mark.
bool OutlineHasPaths(const ShapeData* outline) {
  if (!outline || outline->IsEmpty()) return false;
  PackedPathReader reader(*outline);
  PackedPath path;
  return reader.NextPath(&path);
}

bool WriteGlyphOutlineMesh(const ShapeData* outline, const Matrix2x4& m, Tessellator* tess, const MeshTolerances& tolerances,
                           uint32_t flags, TextMeshOutput* out) {
  // The empty mesh uses the default vertex format; the tests expect one all-zero vertex with
  // indices 0, 0, 0. The result is WriteEmptyMesh's, so a refusing output makes this false.
  if (!OutlineHasPaths(outline) || !tess) return WriteEmptyMesh(out, GetDefaultVertexFormat());
  // Glyphs are flattened at twice the shapes' tolerance.
  MeshTolerances tol = tolerances;
  tol.CurveTolerance *= 2;
  tol.SecondCurveTolerance *= 2;
  tess->Clear();
  tess->SetToleranceParams(tol);
  // The fringe is half a pixel only with bit 0 set and bit 1 clear. At scale 0.05 that half pixel
  // is 10 outline units, the widening the tests measure.
  tess->SetEdgeAAWidth((flags & 1) && !(flags & 2) ? kOutlineEdgeAAScale * 0.5f : 0.0f);
  // Points go through the mesh matrix so that curve tolerance and fringe width are measured in
  // screen pixels, not outline units.
  auto px = [&](float x, float y) { return m.M[0][0] * x + m.M[0][1] * y + m.M[0][3]; };
  auto py = [&](float x, float y) { return m.M[1][0] * x + m.M[1][1] * y + m.M[1][3]; };
  PackedPathReader reader(*outline);
  PackedPath path;
  while (reader.NextFilledPath(&path)) {
    const float sx = float(path.StartX), sy = float(path.StartY);
    tess->AddVertex(px(sx, sy), py(sx, sy));
    PackedEdge e;
    while (reader.NextEdge(&e)) {
      const float ax = float(e.AX), ay = float(e.AY);
      if (e.EdgeType == PackedEdge::Curve) {
        const float cx = float(e.CX), cy = float(e.CY);
        // A quadratic from the current point, with control point C, ending at A.
        QuadTo(tess, tol, px(cx, cy), py(cx, cy), px(ax, ay), py(ax, ay));
      } else {
        tess->AddVertex(px(ax, ay), py(ax, ay));
      }
    }
    // Each path is finalized with fill 1 on one side and 0 on the other.
    tess->FinalizePath(1, 0, false, false);
  }
  tess->Tessellate();
  Matrix2x4 back;
  // The inverse maps tessellated vertices back to outline units; at scale 0.02 a rectangle from x
  // 100 to 700 comes back spanning 100 to 700.
  back.SetInverse(m);
  const bool written = WriteTessellation(tess, back, out, 128, White, nullptr);
  // Cleared again so the shared workspace tessellator holds no glyph data for its next user.
  tess->Clear();
  return written;
}

bool GenerateGlyphOutlineMesh(const ShapeData* outline, HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t flags) {
  if (!hal || !mesh || !request) return false;
  ComplexMeshOutput out(static_cast<ComplexMeshRequest*>(request));
  return WriteGlyphOutlineMesh(outline, mesh->GetCreationMatrix(), &hal->GetFillWorkspace()->Tess, hal->GetTolerances(), flags, &out);
}

void GetGlyphOutlineFillData(FillData* out, uint32_t flags) {
  // Solid drawing (text as a mask) needs positions only.
  *out = FillData((flags & 2) ? FillData::Kind_VertexColor : FillData::Kind_FillType);
}

// The variant is passed on as the flags: bit 0 anti-aliasing, bit 1 solid drawing.
bool GlyphShape::GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) {
  return GenerateGlyphOutlineMesh(Outline, hal, mesh, request, variant);
}

RectF* GlyphShape::GetIdentityBounds(RectF* out, uint32_t) { return *out = RectF{Bounds[0], Bounds[1], Bounds[2], Bounds[3]}, out; }
RectF* GlyphShape::GetBounds(RectF* out, const Matrix2x4&, uint32_t v) { return GetIdentityBounds(out, v); }
RectF* GlyphShape::GetCorrectBounds(RectF* out, const Matrix2x4&, uint32_t v) { return GetIdentityBounds(out, v); }
void GlyphShape::GetFillData(FillData* out, uint32_t variant, uint32_t, uint32_t) { GetGlyphOutlineFillData(out, variant); }

}  // namespace Calyxa::Render
