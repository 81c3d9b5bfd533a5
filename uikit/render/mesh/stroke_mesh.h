#pragma once
// The output side shared by the edge AA stroker and the hairliner: one mesh of vertices with a
// style and a coverage (full or none) and triangles of 32-bit indices, kept in pages of the
// workspace arena, with their bounds, read back through TessBase as a single mesh.
//
// Both rewind their arena in Clear: it is the scratch arena of the stroking tessellators, which
// work one shape at a time.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/tess_base.h"

#include <cstdint>

namespace Calyxa::Render {

class StrokeMeshBase : public TessBase {
 public:
  struct Vertex {
    float x, y;
    uint16_t style;
    // 1 full, 0 none.
    uint16_t coverage;
  };
  struct Triangle {
    uint32_t v[3];
  };
  static constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

  explicit StrokeMeshBase(LinearArena* arena) : arena_(arena), vertices_(arena), triangles_(arena) {}
  StrokeMeshBase(const StrokeMeshBase&) = delete;
  StrokeMeshBase& operator=(const StrokeMeshBase&) = delete;

  LinearArena* GetArena() const { return arena_; }

  void Transform(const Matrix2x4& m) override;
  void StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2) override;
  unsigned GetVertexCount() const override { return unsigned(vertices_.Size()); }
  unsigned GetMeshCount() const override { return triangles_.IsEmpty() ? 0 : 1; }
  unsigned GetMeshVertexCount(unsigned) const override { return unsigned(vertices_.Size()); }
  unsigned GetMeshTriCount(unsigned) const override { return unsigned(triangles_.Size()); }
  void GetMesh(unsigned meshIdx, TessMesh* mesh) const override;
  unsigned GetVertices(TessMesh* mesh, TessVertex* vertices, unsigned num) const override;
  void GetTrianglesI16(unsigned meshIdx, uint16_t* indices, unsigned start, unsigned num) const override;

  const Vertex& GetOutputVertex(uint32_t i) const { return vertices_[i]; }
  const Triangle& GetTriangle(uint32_t i) const { return triangles_[i]; }
  const RectF& GetBounds() const { return bounds_; }
  // True when the arena ran dry: the output was dropped.
  bool OutOfMemory() const { return outOfMemory_; }

 protected:
  // Forgets the output and rewinds the arena (every array's pages go with it).
  void ResetOutput();
  uint32_t NewVertex(float x, float y, uint16_t style, bool full);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  // After a failed push: nothing half-built is handed out.
  void Fail();

  LinearArena* arena_;
  ArrayPaged<Vertex, 16, 16> vertices_;
  ArrayPaged<Triangle, 16, 16> triangles_;
  RectF bounds_{1e30f, 1e30f, -1e30f, -1e30f};
  bool outOfMemory_ = false;

 private:
  void RecomputeBounds();
};

}  // namespace Calyxa::Render
