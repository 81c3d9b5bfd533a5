#pragma once
// The tessellator: filled vector paths in, triangle meshes per fill style out. A caller feeds
// polylines whose edges carry a fill style on each side, asks for Tessellate, and reads back
// vertices, meshes and triangles through TessBase. Where fills overlap the largest style shows;
// styles flagged complex get meshes of their own, shared with the simple styles that border
// them; a vertex used by several meshes or styles is copied per use.
//
// The work goes in stages, one file each: the sweep cuts the paths into y-monotone chains,
// resolves their crossings and applies the fill rule (tess_sweep.cpp); at every event line the
// piece builder grows y-monotone pieces between neighbouring visible chains (tess_pieces.cpp);
// the pieces are triangulated into meshes by style (tess_triangulate.cpp); in strokes mode with
// edge AA, a band twice the AA width wide fades out around the union of the pieces
// (tess_stroke_fringe.cpp).
//
// The HAL's fill workspace holds the one tessellator, on two of its arenas: the working arena
// (input, sweep, triangle lists), rewound halfway through Tessellate, and the result arena
// (pieces, output vertices, meshes, style matrix). Nothing is freed one by one, and from one
// shape to the next both arenas keep their blocks, so a shape no larger than the ones before it
// tessellates without heap traffic.
//
// Paths come from movie data and from the script drawing API, so the tessellator takes nothing
// on trust: vertices that are not finite are dropped, style numbers must fit the 16 bits they
// travel in, every arena allocation is checked (a failure ends Tessellate with false and an
// empty result), and a mesh never holds more vertices than 16-bit indices can reach: a larger
// one is split into meshes of the same styles.

#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/tess_base.h"

#include <cstdint>

namespace Calyxa::Render {

struct MeshTolerances;

// The tessellator's state and stages, as a plain class: the sanitizer build checks a polymorphic
// object's dynamic type at every member access, which in the sweep's inner loops cost more than
// the sweep itself. Tessellator below puts the TessBase face on it, so a call from outside is
// still checked once.
class TessellatorCore {
 public:
  enum FillRule : unsigned { FillRule_NonZero = 0, FillRule_EvenOdd = 1, FillRule_Strokes = 2 };
  enum Status : unsigned {
    Status_Ok = 0,
    // An arena could not grow: the result is empty.
    Status_OutOfMemory = 1,
    // More output vertices than 28-bit vertex references reach, or a style matrix past its
    // bound: the result is empty.
    Status_TooLarge = 2,
    // A mesh had to be split but no mesh number was left: the rest of its triangles was
    // dropped (and logged); the other meshes are whole.
    Status_TrianglesDropped = 3,
  };
  // Styles travel in 16 bits, 0xFFFF meaning none.
  static constexpr uint32_t kMaxStyle = 0xFFFE;
  // Indices of one mesh stay below 0xFFFF.
  static constexpr uint32_t kMaxMeshVertices = 0xFFFF;
  // Mesh numbers are 16-bit, 0xFFFF meaning none.
  static constexpr uint32_t kMaxMeshes = 0xFFFF;
  // Output vertex references keep their side in bit 31 and flags in bits 28-30.
  static constexpr uint32_t kMaxOutputVertices = 1u << 28;
  // Distinct styles of a shape with complex styles: the style matrix holds their square.
  static constexpr uint32_t kMaxMatrixStyles = 2048;

  TessellatorCore(LinearArena* workArena, LinearArena* resultArena);
  TessellatorCore(const TessellatorCore&) = delete;
  TessellatorCore& operator=(const TessellatorCore&) = delete;

  LinearArena* GetWorkArena() const { return work_; }
  LinearArena* GetResultArena() const { return result_; }

  // The TessBase calls.
  void Clear();
  float GetLastX() const;
  float GetLastY() const;
  // A vertex with a coordinate that is not finite is dropped.
  void AddVertex(float x, float y);
  void ClosePath();
  // A style above kMaxStyle drops the path.
  void FinalizePath(uint32_t leftStyle, uint32_t rightStyle, bool leftComplex, bool rightComplex);
  void Transform(const Matrix2x4& m);
  void StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2);
  unsigned GetVertexCount() const { return unsigned(outVertices_.Size()); }
  unsigned GetMeshCount() const { return unsigned(meshes_.Size()); }
  unsigned GetMeshVertexCount(unsigned meshIdx) const;
  unsigned GetMeshTriCount(unsigned meshIdx) const;
  void GetMesh(unsigned meshIdx, TessMesh* mesh) const;
  unsigned GetVertices(TessMesh* mesh, TessVertex* vertices, unsigned num) const;
  void GetTrianglesI16(unsigned meshIdx, uint16_t* indices, unsigned start, unsigned num) const;

  // 0 non-zero, 1 even-odd; 2 strokes: non-zero with the strokes flag, every filled side
  // becoming style 1.
  void SetFillRule(unsigned rule);
  // Epsilon from the first value, the intersection epsilon from the fourth.
  void SetToleranceParams(const MeshTolerances& params);
  void SetEpsilon(float epsilon);
  void SetIntersectionEpsilon(float epsilon) { intersectionEpsilon_ = epsilon; }
  // Edge AA is on for a width above 0.
  void SetEdgeAAWidth(float width);
  // Pair meshes also serve the single styles of the pair (default on).
  void SetSharedPairs(bool on) { sharedPairs_ = on; }
  // For tests: every crossing line inside a beam walks every chain, as the sweep did before it
  // updated only the chains the crossings move. Both must give the same output.
  void SetWalkEveryCrossingLine(bool on) { walkEveryCrossingLine_ = on; }

  unsigned GetFillRule() const { return fillRule_; }
  bool IsStrokesMode() const { return strokes_; }
  float GetEpsilon() const { return epsilon_; }
  float GetIntersectionEpsilon() const { return intersectionEpsilon_; }
  float GetEdgeAAWidth() const { return edgeAAWidth_; }
  bool IsEdgeAA() const { return edgeAA_; }
  // The input so far: vertices kept and paths stored.
  uint64_t GetInputVertexCount() const { return vertices_.Size(); }
  uint64_t GetPathCount() const { return paths_.Size(); }
  // Path i as stored: first and last vertex, left and right style.
  void GetPath(uint64_t i, uint32_t* first, uint32_t* last, uint32_t* leftStyle, uint32_t* rightStyle) const;
  bool HasComplexStyles() const { return hasComplex_; }
  // Valid after Tessellate: the output vertex (any mesh), and triangle t of a mesh as output
  // vertex indices.
  const TessVertex& GetOutputVertex(unsigned i) const { return outVertices_[i]; }
  void GetTriangle(unsigned meshIdx, unsigned t, uint32_t out[3]) const;
  // Bounds of the output vertices: x1, y1, x2, y2 (1e30, 1e30, -1e30, -1e30 when empty).
  const RectF& GetBounds() const { return bounds_; }
  Status GetStatus() const { return status_; }

  // False when the tessellation failed (GetStatus tells why); the result is then empty.
  // Status_TrianglesDropped still answers true.
  bool Tessellate();

  // Signed distance of (px, py) from the line through (x1, y1) and (x2, y2); the plain distance
  // from (x1, y1) when the two points coincide.
  static float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py);

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  // Vertex references: the output vertex in bits 0-27, bit 31 set on a piece's left boundary.
  static constexpr uint32_t kLeft = 0x80000000u;
  static constexpr uint32_t kIndexMask = 0x0FFFFFFFu;

  // Chain flags.
  enum : uint16_t {
    Chain_Ended = 2,
    Chain_Visible = 4,
    Chain_OnLine = 8,
    Chain_Crossed = 0x10,
    Chain_NeedsVertex = 0x20,
    // Crossing lines: the chain's region record holds the region right of it on the last line.
    Chain_HasRegion = 0x40,
    // Crossing lines: that region goes on across the line being emitted.
    Chain_Continues = 0x80,
  };

  struct Point {
    float x, y;
  };
  struct PathRecord {
    uint32_t first, last, left, right;
  };
  struct Segment {
    uint32_t vertex;  // the upper one
    float slope;      // dx / dy
  };
  struct Chain {
    uint32_t curSeg, lastSeg;
    float yTop, xTop, xBottom;
    int16_t dir;
    uint16_t flags;
    uint16_t leftStyle, rightStyle;
    uint16_t styleLeft, styleRight;
    int32_t snapPos;
    // Index in the list of the current event.
    uint32_t eventPos;
    // The output vertex on the current event line, kNone for none.
    uint32_t lineVertex;
    // The previous event's region right of this chain, kNone for none.
    uint32_t region;
    // Crossing lines (Chain_HasRegion): the region right of this chain on the last line, and
    // the chain's place on the line that made it.
    Chain* regionRight = nullptr;
    uint32_t regionPiece = 0;
    uint32_t regionPos = 0;
    uint16_t regionStyle = 0;
  };
  struct Intersection {
    uint32_t a, b;  // snapshot positions
    float y;
    // The order of detection, which crossings at one y keep.
    uint32_t order;
  };
  struct Node {
    uint32_t ref;  // vertex reference
    // With edge AA: the node's inner copy (bit 30 marks a shared edge listed).
    uint32_t meshVertex;
    uint32_t next;
  };
  struct Piece {
    uint32_t first, last;
    uint32_t style;
    // Once triangulated: its triangles in its mesh's list.
    uint32_t mesh, firstTriangle, triangleCount;
  };
  // A region between two neighbouring visible chains on an event line, and the piece that
  // fills it (kNone for style 0).
  struct Region {
    Chain* left;
    Chain* right;
    uint32_t style;
    uint32_t piece;
    bool goesOn;
  };
  struct Triangle {
    uint32_t v[3];
  };
  struct Pair {
    uint32_t a, b;
  };

  using Points = ArrayPaged<Point, 16, 16>;
  using U32s = ArrayPaged<uint32_t, 16, 16>;
  using ChainList = ArrayPaged<Chain*, 16, 8>;
  using RegionList = ArrayPaged<Region, 16, 8>;
  using TriangleList = ArrayPaged<Triangle, 16, 16>;

  // Input and output (tessellator.cpp).
  void ResetArrays(bool resultToo);
  void Fail(Status status);
  bool Failed() const { return status_ == Status_OutOfMemory || status_ == Status_TooLarge; }
  bool RegisterStyle(uint32_t style, bool complex);
  void DropCurrentPath();
  // Output vertices: a new one at (x, y), or kNone (and a failure) when none can be had.
  uint32_t NewOutputVertex(float x, float y, uint16_t style1, uint16_t style2, uint16_t flags, uint16_t mesh);
  void IncludeInBounds(float x, float y);
  void RecomputeBounds();
  bool IsComplex(uint32_t style) const;
  void NumberVertices();
  void SplitLargeMeshes();
  bool SplitMesh(uint32_t mesh, ArenaBuffer<uint32_t>* owner, ArenaBuffer<uint32_t>* copy);
  void MarkUsedVertices();

  // Sweep (tess_sweep.cpp).
  void Monotonize();
  bool BuildScanLines();
  void BuildChains(const PathRecord& path);
  void AddChain(uint32_t a, uint32_t n, int dir, uint32_t left, uint32_t right);
  unsigned ProcessScanBeam(float a, float b, uint64_t s, uint64_t n);
  void RecordCrossing(Chain* A, Chain* B, float a, float b);
  void SweepIntersections(float a, float b, unsigned c);
  void SnapshotActive();
  // `below`: a y between the crossings' line and the next event.
  void ApplyIntersections(uint64_t from, uint64_t to, float below);
  void ComputeStyles(ChainList& list);
  float SegmentXAt(uint32_t seg, const Chain& chain, float y) const;

  // Crossing lines, each walked over what its crossings change (tess_crossings.cpp). After the
  // beam's first line, walked in full: false when the beam is walked in full throughout.
  bool BeginCrossingLines();
  // After ApplyIntersections reordered [lo, hi]: the styles and the visible chains there, and
  // what the next line must close.
  void UpdateCrossingSpan(uint64_t lo, uint64_t hi);
  void EmitCrossingLine(float y);
  // The region list the next full line expects, from the chains' region records.
  void EndCrossingLines();
  void AddCrossingDeltas(const Chain& chain, uint64_t pos, int32_t sign);
  int32_t CrossingPrefix(uint32_t row, uint64_t end) const;
  void CrossingAdd(uint32_t row, uint64_t pos, int32_t delta);
  // The visible chain nearest before the position, or after it; null for none.
  Chain* VisibleBefore(uint64_t pos) const;
  Chain* VisibleAfter(uint64_t pos) const;
  Chain* VisibleNumbered(int32_t k) const;
  void AppendLineVertices(uint32_t piece, uint32_t after, uint32_t before, bool left);
  uint32_t LowerVertex(const Chain& chain) const;

  // Piece builder (tess_pieces.cpp).
  void EmitEvent(ChainList& list, float y);
  void CollectRegions(ChainList& list);
  void AddEventVertex(Chain& chain, float y);
  uint32_t NewPiece(uint32_t style);
  void AppendVertex(uint32_t piece, uint32_t ref);
  void AppendChainVertex(uint32_t piece, const Chain* chain, bool left);
  void AppendLineBetween(uint32_t piece, const ChainList& list, const Region& region, bool left);

  // Triangulation and style meshes (tess_triangulate.cpp).
  bool BuildStyleMatrix();
  uint32_t NewMesh(uint32_t style1, uint32_t style2, uint32_t flags1, uint32_t flags2);
  uint32_t MeshForStyle(uint32_t style);
  uint32_t MeshForStylePair(uint32_t a, uint32_t b);
  uint16_t& MatrixEntry(uint32_t a, uint32_t b);
  void TriangulatePiece(uint32_t piece);
  void TriangulateRun();
  // How far the slot's vertex bends towards the run's inside (positive: an ear), between its
  // live neighbours.
  float RunConvexity(uint32_t slot, float sigma) const;
  // How far from flat a vertex of the run's live slots may bend inwards and still count as flat.
  float RunFlatness() const;
  // The run's most convex live inner slot (the first of equals) and its convexity; false when no
  // slot measures above -1e30 (NaN measures none). Builds the slots' max tree on first use.
  bool MostConvexSlot(float sigma, uint32_t* slot, float* convexity);
  void SetRunTreeLeaf(uint32_t slot, float convexity);
  // Three node indices.
  void AddTriangle(uint32_t n1, uint32_t n2, uint32_t n3);
  uint32_t NodeVertex(uint32_t node) const { return nodes_[node].ref & kIndexMask; }
  uint32_t InnerOf(uint32_t node) const { return nodes_[node].meshVertex & kIndexMask; }
  void PullBackInner(uint32_t outer, uint32_t inner, uint32_t b, uint32_t c);
  uint32_t VertexForMeshStyles(uint32_t mesh, uint32_t v, uint32_t style1, uint32_t style2, uint16_t flags, bool compareFlags);

  // Fill fringe (tess_fill_fringe.cpp).
  void BuildEdgeAA();
  uint32_t PrepareAAPiece(uint32_t piece);
  void SplitPieceSides(uint32_t piece);
  void AddSideEdges(const U32s& side, const U32s& other, uint16_t sideStyle);
  void BuildVertexFringe(uint32_t vertex, uint32_t begin, uint32_t end);
  bool CornerOffset(uint32_t p0, uint32_t p1, uint32_t p2, Point* out, Point* out2) const;
  void FixInnerTriangles();
  bool FixInnerTriangle(const Triangle& tri);
  void ResolveAATriangles();
  void ResolveSharedEdges();
  void ResolveEdgeBands();
  void BuildCornerFans();
  void AddCornerFan(uint32_t vertex, uint64_t first, uint64_t end);
  uint32_t VertexForMesh(uint32_t mesh, uint32_t v, uint32_t style, uint16_t flags);
  bool AppendMeshTriangle(uint32_t mesh, uint32_t a, uint32_t b, uint32_t c);

  // Stroke fringe (tess_stroke_fringe.cpp).
  void BuildStrokeFringe();
  bool CollectStrokeBoundary();
  uint64_t FindFirstEdgeFrom(uint32_t start) const;
  // Fringe vertices for the corner between the edges `in` and `out`: their count (0 on a
  // failure), the first one's index in *first.
  uint32_t StrokeCorner(const Pair& in, const Pair& out, uint32_t* first);
  void AddFringeQuad(const Pair& edge, uint32_t u, uint32_t v);
  uint32_t AddFringeVertex(float x, float y);

  LinearArena* work_;
  LinearArena* result_;

  // Settings: kept by Clear.
  unsigned fillRule_ = FillRule_NonZero;
  bool strokes_ = false;
  float epsilon_ = 0.0f;
  bool snap_ = false;
  float intersectionEpsilon_ = 0.01f;
  float edgeAAWidth_ = 0.5f;
  bool edgeAA_ = true;
  bool sharedPairs_ = true;

  Status status_ = Status_Ok;

  // Input (working arena).
  Points vertices_;
  ArrayPaged<PathRecord, 16, 4> paths_;
  uint32_t pathStart_ = 0;
  // Complex styles (result arena): one bit per style number.
  ArenaBuffer<uint32_t> complexSet_;
  bool hasComplex_ = false;
  uint32_t largestStyle_ = 0;

  // Sweep (working arena).
  ArrayPaged<Segment, 16, 16> segments_;
  ArrayPaged<Chain, 16, 16> chains_;
  ArenaBuffer<Chain*> sortedChains_;
  U32s scanLines_;
  ChainList active_;
  ChainList working_;
  U32s positionMap_;
  // ApplyIntersections' reordered span.
  uint64_t spanLo_ = 0, spanHi_ = 0;
  // ApplyIntersections' scratch: a span's unended chains, each with its x.
  struct SpanChain {
    Chain* chain;
    float x;
  };
  ArrayPaged<SpanChain, 16, 8> spanChains_;
  U32s moving_;
  ArrayPaged<Intersection, 16, 4> intersections_;
  ArenaBuffer<int32_t> styleCounters_;
  // Styles whose counter is non-zero, largest first is found by a scan of this short list.
  ArenaBuffer<uint16_t> countedStyles_;
  ArenaBuffer<uint32_t> countedPlace_;
  uint32_t countedCount_ = 0;

  // Crossing lines (working arena): per style of the beam's chains (at most kCrossingStyles),
  // then for the visible chains, a Fenwick tree over the places of the beam's chains.
  static constexpr uint32_t kCrossingStyles = 16;
  bool walkEveryCrossingLine_ = false;
  uint16_t crossingStyles_[kCrossingStyles] = {};
  uint32_t crossingStyleCount_ = 0;
  ArenaBuffer<uint8_t> crossingSlot_;
  ArenaBuffer<int32_t> crossingTrees_;
  uint64_t crossingSize_ = 0;
  int32_t crossingVisible_ = 0;
  // The span the next crossing line changes: its bounds, the visible chains just outside, and
  // the chains whose regions of the last line it may close, in their order on that line.
  Chain* pendingLeft_ = nullptr;
  Chain* pendingRight_ = nullptr;
  ChainList pendingPrev_;
  ChainList marked_;
  ChainList lineVertexChains_;
  struct LineVertex {
    uint32_t pos;
    uint32_t vertex;
  };
  ArrayPaged<LineVertex, 16, 8> lineVertices_;
  RegionList crossingRegions_;

  // Piece builder: regions in the working arena, pieces and nodes in the result arena.
  RegionList regionsA_, regionsB_;
  RegionList* prevRegions_ = &regionsA_;
  RegionList* curRegions_ = &regionsB_;
  ArrayPaged<Node, 16, 16> nodes_;
  ArrayPaged<Piece, 16, 16> pieces_;
  float lastX_ = -1e30f;
  uint32_t lastVertex_ = kNone;

  // Output (result arena) and triangle lists (working arena, after the rewind).
  ArrayPaged<TessVertex, 16, 16> outVertices_;
  ArrayPaged<TessMesh, 16, 4> meshes_;
  ArenaBuffer<TriangleList> triangles_;
  // Once the working arena was rewound: every new mesh gets its triangle list at once.
  bool listsReady_ = false;
  // Style matrix (result arena): mesh numbers by the ranks of the two styles.
  ArenaBuffer<uint16_t> styleMatrix_;
  ArenaBuffer<uint16_t> styleRank_;
  uint32_t matrixDim_ = 0;
  RectF bounds_{1e30f, 1e30f, -1e30f, -1e30f};

  // Triangulation state: the run holds node indices (working arena).
  ArrayPaged<uint32_t, 16, 2> run_;
  // Its ear clipping: each slot's live neighbours, and once a long run needs its most convex
  // vertex, a max tree over the slots' convexities (leaves from runTreeBase_ on), kept up to date
  // as ears go, so that a run of n vertices clips in n log n steps instead of n squared.
  ArenaBuffer<uint32_t> runPrev_, runNext_;
  ArenaBuffer<float> runTree_;
  uint64_t runTreeBase_ = 0;
  uint32_t curStyle_ = 0;
  uint32_t curMesh_ = 0;
  uint16_t curFlags_ = 0;

  // Fill fringe work (working arena).
  struct OutlineEdge {
    uint32_t node, neighbour;
    uint16_t sideStyle, rank;
  };
  struct DirectionKey {
    uint32_t node, neighbour;
    float angle;
    uint16_t sideStyle;
  };
  // While AddTriangle keeps node indices for the fringe.
  bool aaTriangles_ = false;
  ArenaBuffer<OutlineEdge> outlineEdges_;
  ArenaBuffer<uint32_t> blockStart_;
  ArenaBuffer<uint32_t> blockFill_;
  ArrayPaged<DirectionKey, 8, 4> keys_;
  ArrayPaged<uint32_t, 8, 4> sectors_;
  U32s sideLeft_, sideRight_;
  ArrayPaged<Pair, 16, 16> contacts_;
  ArrayPaged<Pair, 16, 16> edgeBands_;
  ArrayPaged<Pair, 16, 16> sharedEdges_;

  // Stroke fringe work (working arena): the pieces' directed outline edges.
  ArrayPaged<Pair, 16, 16> boundary_;
};

class Tessellator final : public TessBase, public TessellatorCore {
 public:
  Tessellator(LinearArena* workArena, LinearArena* resultArena) : TessellatorCore(workArena, resultArena) {}

  void Clear() override { TessellatorCore::Clear(); }
  float GetLastX() const override { return TessellatorCore::GetLastX(); }
  float GetLastY() const override { return TessellatorCore::GetLastY(); }
  void AddVertex(float x, float y) override { TessellatorCore::AddVertex(x, y); }
  void ClosePath() override { TessellatorCore::ClosePath(); }
  void FinalizePath(uint32_t leftStyle, uint32_t rightStyle, bool leftComplex, bool rightComplex) override {
    TessellatorCore::FinalizePath(leftStyle, rightStyle, leftComplex, rightComplex);
  }
  void Transform(const Matrix2x4& m) override { TessellatorCore::Transform(m); }
  void StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2) override {
    TessellatorCore::StretchTo(inverse, x1, y1, x2, y2);
  }
  unsigned GetVertexCount() const override { return TessellatorCore::GetVertexCount(); }
  unsigned GetMeshCount() const override { return TessellatorCore::GetMeshCount(); }
  unsigned GetMeshVertexCount(unsigned meshIdx) const override { return TessellatorCore::GetMeshVertexCount(meshIdx); }
  unsigned GetMeshTriCount(unsigned meshIdx) const override { return TessellatorCore::GetMeshTriCount(meshIdx); }
  void GetMesh(unsigned meshIdx, TessMesh* mesh) const override { TessellatorCore::GetMesh(meshIdx, mesh); }
  unsigned GetVertices(TessMesh* mesh, TessVertex* vertices, unsigned num) const override {
    return TessellatorCore::GetVertices(mesh, vertices, num);
  }
  void GetTrianglesI16(unsigned meshIdx, uint16_t* indices, unsigned start, unsigned num) const override {
    TessellatorCore::GetTrianglesI16(meshIdx, indices, start, num);
  }
};

}  // namespace Calyxa::Render
