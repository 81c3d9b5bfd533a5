#pragma once
// The path-to-mesh interface. A producer of paths feeds any implementation the same way
// (vertices, then FinalizePath with the fill style on each side), and a mesh provider reads any
// of them the same way (vertices, meshes and 16-bit triangle indices). The tessellator, the
// stroke-path collector, the outline stroker, the polygon collector, the glyph outline adapter,
// the edge AA stroker and the hairliner implement it.
//
// Calling order: Clear; for each path AddVertex... [ClosePath] FinalizePath; the producer's own
// run (Tessellate for the tessellator); then the readers and Transform / StretchTo; Clear again
// before the next shape.

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

// An output vertex as GetVertices copies it out.
struct TessVertex {
  enum FlagBits : uint16_t {
    // Coverage of the vertex: 0 none, 1 half, 2 full (providers map 0..3 to 0, 127, 255, 255).
    Flag_CoverageMask = 0x3,
    Flag_FullCoverage = 0x2,
    // Weight of the mesh's first style against its second, in the same levels.
    Flag_WeightMask = 0xC,
    Flag_FullWeight = 0x8,
    // The vertex takes the mean of both styles' colours.
    Flag_MeanOfStyles = 0x10,
    // The vertex takes its colour from Styles[1] instead of Styles[0].
    Flag_SecondStyle = 0x20,
  };
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
  static constexpr uint16_t kNoStyle = 0xFFFF;
  static constexpr uint16_t kNoMesh = 0xFFFF;

  float x, y;
  // The vertex's index inside its mesh.
  uint32_t Idx;
  uint16_t Styles[2];
  uint16_t Flags;
  uint16_t Mesh;
};

struct TessMesh {
  // Flags1 / Flags2: the matching style is complex.
  static constexpr uint32_t kComplex = 0x8000;
  // Flags1: a piece of Style1 was triangulated into the mesh.
  static constexpr uint32_t kHasStyle1Piece = 0x8;

  uint32_t MeshIdx;
  uint32_t Style1;
  uint32_t Style2;
  uint32_t Flags1;
  uint32_t Flags2;
  // The read cursor of GetVertices.
  uint32_t StartVertex;
  uint32_t VertexCount;
};

class TessBase {
 public:
  virtual ~TessBase() = default;

  // Forgets all input and output; the settings stay.
  virtual void Clear() = 0;
  // The last input vertex; one must have been added since Clear.
  virtual float GetLastX() const = 0;
  virtual float GetLastY() const = 0;
  virtual void AddVertex(float x, float y) = 0;
  // Closes the current path with a copy of its first vertex when it has at least three and
  // does not end where it starts.
  virtual void ClosePath() = 0;
  // Ends the current path with the fill style on its left and on its right (0: none).
  virtual void FinalizePath(uint32_t leftStyle, uint32_t rightStyle, bool leftComplex, bool rightComplex) = 0;
  // Moves every output vertex.
  virtual void Transform(const Matrix2x4& m) = 0;
  // Stretches the output's bounds onto (x1, y1)-(x2, y2); `inverse` takes the stretched
  // coordinates back to where the vertices were.
  virtual void StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2) = 0;
  virtual unsigned GetVertexCount() const = 0;
  virtual unsigned GetMeshCount() const = 0;
  virtual unsigned GetMeshVertexCount(unsigned meshIdx) const = 0;
  virtual unsigned GetMeshTriCount(unsigned meshIdx) const = 0;
  // The mesh record, with its read cursor at the start.
  virtual void GetMesh(unsigned meshIdx, TessMesh* mesh) const = 0;
  // Copies up to `num` vertices of the mesh from its cursor on, in the order of their Idx;
  // 0 once all were delivered.
  virtual unsigned GetVertices(TessMesh* mesh, TessVertex* vertices, unsigned num) const = 0;
  // Three indices per triangle, for the triangles start ... start + num - 1 of the mesh.
  virtual void GetTrianglesI16(unsigned meshIdx, uint16_t* indices, unsigned start, unsigned num) const = 0;
};

}  // namespace Calyxa::Render
