#pragma once
// The hairliner turns the thin, translucent or textured strokes of a shape (polylines already
// in device pixels) into one anti-aliased mesh. It first builds the planar graph of all the
// shape's line pieces at once, every crossing of two lines becoming a shared centre vertex, then
// walks the faces of that graph and rings each face boundary with a one-sided fringe of
// zero-coverage vertices: every line gets a fringe on both sides.
//
// Calling order: Clear, SetTolerances, FringeWidth, the paths (AddVertex..., ClosePath,
// FinalizePath), Tessellate, the read-out as one mesh. Clear rewinds the work arena.

#include "uikit/render/mesh/stroke_mesh.h"

#include <cstdint>

namespace Calyxa::Render {

struct MeshTolerances;

class HairlineTessellator : public StrokeMeshBase {
 public:
  explicit HairlineTessellator(LinearArena* arena);

  // Relative tolerance under which two y values are one scanline (and two crossing x values
  // one vertex).
  float YMergeEpsilon = 0.0f;
  float IntersectionEpsilon = 0.01f;
  // Distance of the fringe from the centre lines.
  float FringeWidth = 0.5f;

  // The y-merge and the intersection epsilons of the render core's record.
  void SetTolerances(const MeshTolerances& tolerances);

  // TessBase.
  void Clear() override;
  float GetLastX() const override;
  float GetLastY() const override;
  void AddVertex(float x, float y) override;
  void ClosePath() override;
  void FinalizePath(uint32_t, uint32_t, bool, bool) override;

  // Builds the mesh from every path recorded since Clear.
  void Tessellate();

  // After Tessellate: the graph's half-edges (both directions of every edge).
  uint64_t GetHalfEdgeCount() const { return halfEdges_.Size(); }

 private:
  struct Pt {
    float x, y;
  };
  struct PathRec {
    uint32_t first, last;
  };
  struct Segment {
    uint32_t from, to;
    float dxdy;
  };
  struct Chain {
    uint32_t seg, segEnd;
    float startY, xTop, xBot;
    uint32_t flags;
    uint32_t lastVertex;
    // Whether the chain's point on the current scanline was emitted, and which.
    uint32_t scanVertex;
  };
  struct Horizontal {
    float minX, maxX, y;
    uint32_t left, right;
  };
  struct Crossing {
    uint32_t a, b;
    float y;
    // The order of detection, which crossings at one y keep.
    uint32_t order;
  };
  struct HalfEdge {
    uint32_t from, to;
    float key;
  };
  enum ChainFlags : uint32_t { Chain_Finished = 1, Chain_Entered = 2 };
  static constexpr uint32_t kVisited = 0x80000000u;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  void BuildGraph();
  void AddRuns(const PathRec& path);
  void AddChain(uint32_t firstSeg, uint32_t endSeg);
  uint32_t EmitCentre(float x, float y);
  void AddEdge(uint32_t a, uint32_t b);
  float ChainXAt(const Chain& c, float y) const;
  // A vertex of chain `c` at y on its current segment (an exact end point when one lies there).
  uint32_t ChainVertexAt(Chain& c, float y);
  void ConnectHorizontals(Chain& c, float y, uint64_t hFirst, uint64_t hEnd);
  void SortCrossings();
  void TraceFaces();
  void TraceContour(uint64_t start);
  void EmitFringe(float w);
  uint64_t FindFirstFrom(uint32_t vertex) const;

  ArrayPaged<Pt, 16, 16> points_;
  ArrayPaged<PathRec, 16, 4> paths_;
  uint32_t pathStart_ = 0;
  ArrayPaged<uint32_t, 16, 16> order_;
  ArrayPaged<Segment, 16, 16> segments_;
  ArrayPaged<Chain, 16, 16> chains_;
  ArrayPaged<uint32_t, 16, 16> sortedChains_;
  ArrayPaged<Horizontal, 16, 16> horizontals_;
  ArrayPaged<uint32_t, 16, 16> active_;
  ArrayPaged<uint32_t, 16, 16> snapshot_;
  ArrayPaged<Crossing, 16, 16> crossings_;
  ArrayPaged<HalfEdge, 16, 16> halfEdges_;
  ArrayPaged<uint32_t, 16, 16> contour_;
  float lastX_ = -1e30f, lastY_ = -1e30f;
  uint32_t lastVertex_ = kNone;
};

}  // namespace Calyxa::Render
