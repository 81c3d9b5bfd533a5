/*
 * Implements the shared output of the stroking tessellators. NewVertex and AddTriangle append to
 * the paged arrays and widen the running bounds; the first failed push drops all output and makes
 * both calls do nothing until ResetOutput runs for the next shape. Transform and StretchTo rewrite
 * the finished vertices in place. GetMesh, GetVertices and GetTrianglesI16 hand everything out as
 * one mesh with fixed style fields.
 */
#include "uikit/render/mesh/stroke_mesh.h"

#include "uikit/render/mesh/affine_map.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

void StrokeMeshBase::ResetOutput() {
  vertices_.Reset();
  triangles_.Reset();
  if (arena_) arena_->Rewind();
  // Inverted bounds, so the first vertex sets both corners; while no vertex is added x1 > x2,
  // which StretchTo reads as empty.
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  outOfMemory_ = false;
}

void StrokeMeshBase::Fail() {
  outOfMemory_ = true;
  vertices_.Clear();
  triangles_.Clear();
}

uint32_t StrokeMeshBase::NewVertex(float x, float y, uint16_t style, bool full) {
  // Callers may pass kNoVertex on to AddTriangle, which is also ignored once outOfMemory_ is set.
  if (outOfMemory_) return kNoVertex;
  if (!vertices_.PushBack(Vertex{x, y, style, uint16_t(full ? 1 : 0)})) {
    Fail();
    return kNoVertex;
  }
  bounds_.x1 = std::min(bounds_.x1, x);
  bounds_.y1 = std::min(bounds_.y1, y);
  bounds_.x2 = std::max(bounds_.x2, x);
  bounds_.y2 = std::max(bounds_.y2, y);
  return uint32_t(vertices_.Size() - 1);
}

void StrokeMeshBase::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  if (outOfMemory_) return;
  if (!triangles_.PushBack(Triangle{{a, b, c}})) Fail();
}

void StrokeMeshBase::RecomputeBounds() {
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  for (uint64_t i = 0; i < vertices_.Size(); ++i) {
    const Vertex& v = vertices_[i];
    bounds_.x1 = std::min(bounds_.x1, v.x);
    bounds_.y1 = std::min(bounds_.y1, v.y);
    bounds_.x2 = std::max(bounds_.x2, v.x);
    bounds_.y2 = std::max(bounds_.y2, v.y);
  }
}

void StrokeMeshBase::Transform(const Matrix2x4& m) {
  for (uint64_t i = 0; i < vertices_.Size(); ++i) MapPoint(m, &vertices_[i].x, &vertices_[i].y);
  RecomputeBounds();
}

void StrokeMeshBase::StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2) {
  inverse->SetIdentity();
  // Running bounds are recomputed only when they look empty. If they are still empty or flat (no
  // vertices, or all on one line), the vertices stay untouched and the inverse stays identity.
  if (!(bounds_.x1 < bounds_.x2) || !(bounds_.y1 < bounds_.y2)) RecomputeBounds();
  if (!(bounds_.x1 < bounds_.x2) || !(bounds_.y1 < bounds_.y2)) return;
  // Example: x bounds 10..30 stretched to 0..1 give sx = 0.05 and tx = -0.5, so 30 maps to 1; the
  // inverse then has 20 and 10, mapping 0 back to 10.
  const float sx = (x2 - x1) / (bounds_.x2 - bounds_.x1), sy = (y2 - y1) / (bounds_.y2 - bounds_.y1);
  const float tx = x1 - bounds_.x1 * sx, ty = y1 - bounds_.y1 * sy;
  // A zero-wide target or an overflowing scale leaves the vertices alone and the inverse identity.
  if (sx == 0.0f || sy == 0.0f || !std::isfinite(sx) || !std::isfinite(sy)) return;
  for (uint64_t i = 0; i < vertices_.Size(); ++i) {
    vertices_[i].x = vertices_[i].x * sx + tx;
    vertices_[i].y = vertices_[i].y * sy + ty;
  }
  inverse->M[0][0] = 1.0f / sx;
  inverse->M[0][3] = -tx / sx;
  inverse->M[1][1] = 1.0f / sy;
  inverse->M[1][3] = -ty / sy;
}

void StrokeMeshBase::GetMesh(unsigned, TessMesh* mesh) const {
  mesh->MeshIdx = 0;
  mesh->Style1 = 1;
  mesh->Style2 = 0;
  mesh->Flags1 = 0;
  mesh->Flags2 = 0;
  mesh->StartVertex = 0;
  mesh->VertexCount = unsigned(vertices_.Size());
}

unsigned StrokeMeshBase::GetVertices(TessMesh* mesh, TessVertex* out, unsigned num) const {
  const uint64_t size = vertices_.Size();
  unsigned n = 0;
  // mesh->StartVertex is the cursor: each call resumes where the last one stopped, and fewer than
  // num come back at the end.
  while (n < num && mesh->StartVertex < size) {
    const Vertex& v = vertices_[mesh->StartVertex];
    TessVertex& o = out[n++];
    o.x = v.x;
    o.y = v.y;
    o.Idx = mesh->StartVertex;
    o.Styles[0] = v.style;
    o.Styles[1] = 0;
    o.Flags = v.coverage ? TessVertex::Flag_FullCoverage : 0;
    o.Mesh = 0;
    ++mesh->StartVertex;
  }
  return n;
}

// start and num count triangles, not indices; each triangle writes 3 indices, each cast from 32 to
// 16 bits.
void StrokeMeshBase::GetTrianglesI16(unsigned, uint16_t* indices, unsigned start, unsigned num) const {
  for (unsigned i = 0; i < num && start + i < triangles_.Size(); ++i) {
    const Triangle& t = triangles_[start + i];
    for (unsigned k = 0; k < 3; ++k) indices[3 * i + k] = uint16_t(t.v[k]);
  }
}

}  // namespace Calyxa::Render
