/*
 * Collects input paths and turns them into per-style triangle meshes. AddVertex and FinalizePath
 * gather vertices and style-tagged paths, checking each value as it arrives. Tessellate runs the
 * stages in order: the sweep, mesh creation, a rewind of the working arena, triangulation or the
 * fringe, then pruning, numbering and splitting of the meshes. The getters then read vertices and
 * 16-bit triangle indices back, mesh by mesh. status_ is shared by every step: the first hard
 * failure sticks, and it ends Tessellate with an empty result.
 */
#include "uikit/render/mesh/tessellator.h"

#include "uikit/kernel/log.h"
#include "uikit/render/hal/hal_types.h"

#include <cmath>

namespace Calyxa::Render {

namespace {
// Both arenas keep their blocks from one shape to the next up to this much; a larger shape's
// blocks go back to the heap at Clear.
constexpr size_t kTessRetainedArenaBytes = size_t(16) << 20;
// Second arguments to Grow, for the complex-style bit set and for the per-mesh triangle lists.
constexpr uint64_t kTessFirstComplexWords = 8;
constexpr uint64_t kTessFirstTriangleLists = 16;
}  // namespace

// Every array must be bound to its arena before its first use, so the constructor does the same
// full reset that Clear does.
TessellatorCore::TessellatorCore(LinearArena* workArena, LinearArena* resultArena) : work_(workArena), result_(resultArena) {
  ResetArrays(true);
}

// Each working array is emptied and then rebound to work_. With resultToo false, the arrays on the
// result arena survive; Tessellate relies on this after rewinding the working arena, because
// pieces and output vertices must outlive the sweep.
void TessellatorCore::ResetArrays(bool resultToo) {
  vertices_.Reset();
  paths_.Reset();
  segments_.Reset();
  chains_.Reset();
  sortedChains_.Reset();
  scanLines_.Reset();
  active_.Reset();
  working_.Reset();
  positionMap_.Reset();
  spanChains_.Reset();
  moving_.Reset();
  intersections_.Reset();
  styleCounters_.Reset();
  countedStyles_.Reset();
  countedPlace_.Reset();
  countedCount_ = 0;
  regionsA_.Reset();
  regionsB_.Reset();
  triangles_.Reset();
  // Until the rewind, NewMesh leaves list creation to Tessellate, which grows one list per mesh
  // afterwards.
  listsReady_ = false;
  run_.Reset();
  for (auto* a : {&runPrev_, &runNext_}) a->Reset(), a->SetArena(work_);
  runTree_.Reset();
  runTree_.SetArena(work_);
  runTreeBase_ = 0;
  boundary_.Reset();
  boundary_.SetArena(work_);
  aaTriangles_ = false;
  for (auto* a : {&outlineEdges_}) a->Reset(), a->SetArena(work_);
  for (auto* a : {&blockStart_, &blockFill_}) a->Reset(), a->SetArena(work_);
  keys_.Reset();
  keys_.SetArena(work_);
  sectors_.Reset();
  sectors_.SetArena(work_);
  for (auto* a : {&sideLeft_, &sideRight_}) a->Reset(), a->SetArena(work_);
  for (auto* a : {&contacts_, &edgeBands_, &sharedEdges_}) a->Reset(), a->SetArena(work_);
  vertices_.SetArena(work_);
  paths_.SetArena(work_);
  segments_.SetArena(work_);
  chains_.SetArena(work_);
  sortedChains_.SetArena(work_);
  scanLines_.SetArena(work_);
  active_.SetArena(work_);
  working_.SetArena(work_);
  positionMap_.SetArena(work_);
  spanChains_.SetArena(work_);
  moving_.SetArena(work_);
  intersections_.SetArena(work_);
  styleCounters_.SetArena(work_);
  countedStyles_.SetArena(work_);
  countedPlace_.SetArena(work_);
  regionsA_.SetArena(work_);
  regionsB_.SetArena(work_);
  triangles_.SetArena(work_);
  run_.SetArena(work_);
  for (auto* a : {&pendingPrev_, &marked_, &lineVertexChains_}) a->Reset(), a->SetArena(work_);
  lineVertices_.Reset();
  lineVertices_.SetArena(work_);
  crossingRegions_.Reset();
  crossingRegions_.SetArena(work_);
  crossingSlot_.Reset();
  crossingSlot_.SetArena(work_);
  crossingTrees_.Reset();
  crossingTrees_.SetArena(work_);
  crossingSize_ = 0;
  // These point into chains_, which was just emptied, so they are cleared rather than left
  // pointing at stale chains.
  pendingLeft_ = pendingRight_ = nullptr;
  if (!resultToo) return;
  complexSet_.Reset();
  nodes_.Reset();
  pieces_.Reset();
  outVertices_.Reset();
  meshes_.Reset();
  styleMatrix_.Reset();
  styleRank_.Reset();
  matrixDim_ = 0;
  complexSet_.SetArena(result_);
  nodes_.SetArena(result_);
  pieces_.SetArena(result_);
  outVertices_.SetArena(result_);
  meshes_.SetArena(result_);
  styleMatrix_.SetArena(result_);
  styleRank_.SetArena(result_);
}

// Settings survive a Clear. The bounds start inverted so that the first IncludeInBounds sets both
// corners.
void TessellatorCore::Clear() {
  ResetArrays(true);
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  lastX_ = -1e30f;
  lastVertex_ = kNone;
  pathStart_ = 0;
  hasComplex_ = false;
  largestStyle_ = 0;
  status_ = Status_Ok;
  // An arena holding more than 16 MiB gives its blocks back; otherwise it is only rewound and
  // reused by the next shape.
  for (LinearArena* arena : {work_, result_}) {
    if (arena->GetHeldBytes() > kTessRetainedArenaBytes) {
      arena->FreeAll();
    } else {
      arena->Rewind();
    }
  }
}

// Only the first hard failure is recorded. Because Failed() counts only OutOfMemory and TooLarge,
// a Status_TrianglesDropped can still be replaced by a later hard failure.
void TessellatorCore::Fail(Status status) {
  if (!Failed()) status_ = status;
}

// Reads the last vertex that was kept, so a dropped non-finite vertex does not count; returns 0
// when there is none.
float TessellatorCore::GetLastX() const { return vertices_.IsEmpty() ? 0.0f : vertices_.Back().x; }

float TessellatorCore::GetLastY() const { return vertices_.IsEmpty() ? 0.0f : vertices_.Back().y; }

void TessellatorCore::AddVertex(float x, float y) {
  // NaN and infinities would poison the sorts and the sweep's interpolation.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The input is capped at the same count as output vertex references can address.
  if (vertices_.Size() >= kMaxOutputVertices) {
    Fail(Status_TooLarge);
    return;
  }
  if (!vertices_.PushBack(Point{x, y})) Fail(Status_OutOfMemory);
}

// Closes the current path by repeating its first vertex. For example, (0,0),(1,0),(1,1) gains
// (0,0). The size check comes before the unsigned subtraction is trusted, since n would wrap if
// vertices had been cut below pathStart_.
void TessellatorCore::ClosePath() {
  const uint64_t n = vertices_.Size() - pathStart_;
  if (vertices_.Size() < pathStart_ || n < 3) return;
  const Point first = vertices_[pathStart_];
  const Point last = vertices_.Back();
  if (first.x != last.x || first.y != last.y) AddVertex(first.x, first.y);
}

// Discards every vertex added since the last stored path.
void TessellatorCore::DropCurrentPath() { vertices_.Shrink(pathStart_); }

// Style 0 means no fill and is never recorded. Otherwise the bit set grows to cover the style's
// word: style 37 goes in word 1, bit 5.
bool TessellatorCore::RegisterStyle(uint32_t style, bool complex) {
  if (style == 0) return true;
  const uint64_t word = style / 32;
  if (word >= complexSet_.Size() && !complexSet_.Grow(word + 1, kTessFirstComplexWords)) {
    Fail(Status_OutOfMemory);
    return false;
  }
  if (complex) {
    complexSet_[word] |= 1u << (style % 32);
    hasComplex_ = true;
  }
  if (style > largestStyle_) largestStyle_ = style;
  return true;
}

// Turns the vertices since pathStart_ into one path record, or drops them.
void TessellatorCore::FinalizePath(uint32_t leftStyle, uint32_t rightStyle, bool leftComplex, bool rightComplex) {
  const uint64_t count = vertices_.Size();
  // Vertices may have been shrunk below pathStart_; clamping keeps count - pathStart_ from
  // wrapping.
  if (count < pathStart_) pathStart_ = uint32_t(count);
  // A single point, or an edge with the same style on both sides, changes no fill.
  if (count - pathStart_ < 2 || leftStyle == rightStyle) {
    DropCurrentPath();
    return;
  }
  // In strokes mode only edges with exactly one filled side are kept, and the styles collapse to 1
  // and 0. Left 5 and right 0 becomes 1 and 0; left 3 and right 7 is dropped.
  if (strokes_) {
    if ((leftStyle == 0) == (rightStyle == 0)) {
      DropCurrentPath();
      return;
    }
    leftStyle = leftStyle ? 1 : 0;
    rightStyle = rightStyle ? 1 : 0;
    leftComplex = rightComplex = false;
  }
  // Styles travel in 16 bits from the sweep on, and 0xFFFF means none.
  if (leftStyle > kMaxStyle || rightStyle > kMaxStyle) {
    DropCurrentPath();
    return;
  }
  if (!RegisterStyle(leftStyle, leftComplex) || !RegisterStyle(rightStyle, rightComplex)) {
    DropCurrentPath();
    return;
  }
  // last is inclusive, so the record spans [pathStart_, count - 1].
  if (!paths_.PushBack(PathRecord{pathStart_, uint32_t(count - 1), leftStyle, rightStyle})) {
    Fail(Status_OutOfMemory);
    DropCurrentPath();
    return;
  }
  // The next path starts after this one; consecutive paths share no vertex.
  pathStart_ = uint32_t(count);
}

void TessellatorCore::GetPath(uint64_t i, uint32_t* first, uint32_t* last, uint32_t* leftStyle, uint32_t* rightStyle) const {
  const PathRecord& p = paths_[i];
  *first = p.first;
  *last = p.last;
  *leftStyle = p.left;
  *rightStyle = p.right;
}

// A style beyond the bit set's words answers false.
bool TessellatorCore::IsComplex(uint32_t style) const {
  const uint64_t word = style / 32;
  return word < complexSet_.Size() && (complexSet_[word] >> (style % 32) & 1) != 0;
}

void TessellatorCore::SetFillRule(unsigned rule) {
  if (rule == FillRule_Strokes) {
    fillRule_ = FillRule_NonZero;
    strokes_ = true;
  } else {
    fillRule_ = rule;
    strokes_ = false;
  }
}

// Only a positive epsilon turns snapping on; zero, a negative value or NaN leaves it off.
void TessellatorCore::SetEpsilon(float epsilon) {
  epsilon_ = epsilon;
  snap_ = epsilon > 0.0f;
}

void TessellatorCore::SetToleranceParams(const MeshTolerances& params) {
  SetEpsilon(params.Epsilon);
  intersectionEpsilon_ = params.IntersectionEpsilon;
}

void TessellatorCore::SetEdgeAAWidth(float width) {
  edgeAAWidth_ = width;
  edgeAA_ = width > 0.0f;
}

// The result is the cross product of (p - p2) with the line's direction, divided by the length.
// For the line (0,0)-(1,0) and p = (0,1), this gives (-1*0 - 1*1)/1 = -1.
float TessellatorCore::PointLineDistance(float x1, float y1, float x2, float y2, float px, float py) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length != 0.0f) return ((px - x2) * dy - (py - y2) * dx) / length;
  const float ex = px - x1, ey = py - y1;
  return std::sqrt(ex * ex + ey * ey);
}

// Idx stays kNoIndex until NumberVertices runs, and the bounds grow with each vertex made.
uint32_t TessellatorCore::NewOutputVertex(float x, float y, uint16_t style1, uint16_t style2, uint16_t flags, uint16_t mesh) {
  const uint64_t index = outVertices_.Size();
  if (index >= kMaxOutputVertices) {
    Fail(Status_TooLarge);
    return kNone;
  }
  TessVertex* v = outVertices_.Push();
  if (!v) {
    Fail(Status_OutOfMemory);
    return kNone;
  }
  *v = TessVertex{x, y, TessVertex::kNoIndex, {style1, style2}, flags, mesh};
  IncludeInBounds(x, y);
  return uint32_t(index);
}

void TessellatorCore::IncludeInBounds(float x, float y) {
  if (x < bounds_.x1) bounds_.x1 = x;
  if (y < bounds_.y1) bounds_.y1 = y;
  if (x > bounds_.x2) bounds_.x2 = x;
  if (y > bounds_.y2) bounds_.y2 = y;
}

void TessellatorCore::RecomputeBounds() {
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) IncludeInBounds(outVertices_[i].x, outVertices_[i].y);
}

// Runs the stages in a fixed order. Meshes are created before the rewind, and the triangle lists
// are made after it.
bool TessellatorCore::Tessellate() {
  if (Failed()) {
    // The input itself was cut short (memory, or more vertices than can be referenced).
    ResetArrays(true);
    return false;
  }
  // Clears a Status_TrianglesDropped left over from an earlier run.
  status_ = Status_Ok;
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  Monotonize();
  // Mesh 0 collects the simple styles; complex ones get theirs from the style matrix. Pair
  // meshes are asked for first, so that with shared pairs a style's own mesh is the first pair
  // mesh it met.
  if (!Failed() && NewMesh(0, 0, 0, 0) == kNone) Fail(Status_OutOfMemory);
  if (!Failed() && hasComplex_ && BuildStyleMatrix()) {
    for (uint64_t i = 0; i < paths_.Size() && !Failed(); ++i) {
      if (paths_[i].left && paths_[i].right) MeshForStylePair(paths_[i].left, paths_[i].right);
    }
    for (uint64_t i = 0; i < paths_.Size() && !Failed(); ++i) {
      if (paths_[i].left) MeshForStyle(paths_[i].left);
      if (paths_[i].right) MeshForStyle(paths_[i].right);
    }
  }
  // From here on the input and the sweep are gone; pieces and output vertices stay.
  work_->Rewind();
  ResetArrays(false);
  // One list per mesh made so far; meshes made later get their own lists because listsReady_ is
  // set.
  if (!Failed() && !triangles_.Grow(meshes_.Size(), kTessFirstTriangleLists)) Fail(Status_OutOfMemory);
  for (uint64_t i = 0; i < triangles_.Size(); ++i) triangles_[i] = TriangleList(work_);
  listsReady_ = !Failed();
  if (edgeAA_ && !strokes_) {
    BuildEdgeAA();
  } else {
    for (uint64_t i = 0; i < pieces_.Size() && !Failed(); ++i) TriangulatePiece(uint32_t(i));
    if (edgeAA_ && !Failed()) BuildStrokeFringe();
  }
  // The order matters. MarkUsedVertices sets the kNoMesh marks that NumberVertices skips, and
  // SplitLargeMeshes reads the VertexCount values that NumberVertices computes.
  if (!Failed()) {
    MarkUsedVertices();
    NumberVertices();
    SplitLargeMeshes();
  }
  // On failure the meshes, vertices and lists are emptied, so the getters report nothing.
  if (Failed()) {
    outVertices_.Clear();
    meshes_.Clear();
    triangles_.Reset();
    bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
    return false;
  }
  return true;
}

// Triangles are compacted in place and keep their order; a triangle with an out-of-range vertex or
// a vertex of another mesh is removed.
void TessellatorCore::MarkUsedVertices() {
  // A vertex no triangle uses stays out of every mesh, so that meshes carry only what they
  // draw; Idx is the mark until the numbering overwrites it.
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) outVertices_[i].Idx = 0;
  const uint64_t vertexCount = outVertices_.Size();
  for (uint64_t m = 0; m < meshes_.Size(); ++m) {
    TriangleList& list = triangles_[m];
    uint64_t kept = 0;
    for (uint64_t t = 0; t < list.Size(); ++t) {
      const Triangle tri = list[t];
      bool ok = true;
      for (uint32_t v : tri.v) ok = ok && v < vertexCount && outVertices_[v].Mesh == m;
      if (!ok) continue;  // never made by a sound run; dropped rather than mis-indexed
      for (uint32_t v : tri.v) outVertices_[v].Idx = 1;
      list[kept++] = tri;
    }
    list.Shrink(kept);
  }
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) {
    if (outVertices_[i].Idx == 0) outVertices_[i].Mesh = TessVertex::kNoMesh;
  }
}

// Indices follow output vertex order, which is the order GetVertices hands vertices out, so Idx is
// a vertex's position in its mesh's stream. For example, vertices of meshes 0, 1, 0 get Idx 0, 0,
// 1.
void TessellatorCore::NumberVertices() {
  for (uint64_t m = 0; m < meshes_.Size(); ++m) meshes_[m].VertexCount = 0;
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) {
    TessVertex& v = outVertices_[i];
    if (v.Mesh == TessVertex::kNoMesh || v.Mesh >= meshes_.Size()) {
      v.Mesh = TessVertex::kNoMesh;
      v.Idx = TessVertex::kNoIndex;
      continue;
    }
    v.Idx = meshes_[v.Mesh].VertexCount++;
  }
}

// owner and copy are indexed by output vertex and shared by every split. Each part has its own
// mesh number, so the marks left by one mesh never match another.
void TessellatorCore::SplitLargeMeshes() {
  bool any = false;
  for (uint64_t m = 0; m < meshes_.Size(); ++m) any = any || meshes_[m].VertexCount > kMaxMeshVertices;
  if (!any) return;
  ArenaBuffer<uint32_t> owner(work_), copy(work_);
  if (!owner.Resize(outVertices_.Size()) || !copy.Resize(outVertices_.Size())) {
    Fail(Status_OutOfMemory);
    return;
  }
  for (uint64_t i = 0; i < owner.Size(); ++i) owner[i] = kNone;
  // Fixed before the loop, so the part meshes appended by SplitMesh are not visited.
  const uint64_t meshCount = meshes_.Size();
  for (uint64_t m = 0; m < meshCount && !Failed(); ++m) {
    if (meshes_[m].VertexCount > kMaxMeshVertices && !SplitMesh(uint32_t(m), &owner, &copy)) {
      Log::LogGlobalMessage(LogMessageId::Warning,
                            "Tessellator: a mesh of styles %u and %u needs more than %u meshes; triangles dropped",
                            meshes_[m].Style1, meshes_[m].Style2, kMaxMeshes);
      if (status_ == Status_Ok) status_ = Status_TrianglesDropped;
    }
  }
  // Split parts and copied vertices need fresh per-mesh indices.
  NumberVertices();
}

// The first part keeps the mesh's number and its triangles, rewritten in place. Later parts get
// new meshes with the same styles and flags, and their triangles are appended there. Finally the
// original list is cut to the first part's share.
bool TessellatorCore::SplitMesh(uint32_t mesh, ArenaBuffer<uint32_t>* owner, ArenaBuffer<uint32_t>* copy) {
  // The triangles are dealt out in order: each part takes triangles while its vertices stay
  // within 16-bit reach; a vertex used by several parts is copied into each.
  TriangleList* list = &triangles_[mesh];
  const uint64_t count = list->Size();
  uint32_t part = mesh;
  uint32_t used = 0;
  uint64_t keptInFirst = count;
  for (uint64_t t = 0; t < count; ++t) {
    Triangle tri = (*list)[t];
    uint32_t fresh = 0;
    // fresh counts the triangle's vertices not yet placed in the current part; they decide whether
    // the triangle still fits.
    for (uint32_t v : tri.v) fresh += (*owner)[v] != part;
    if (used + fresh > kMaxMeshVertices) {
      if (part == mesh) keptInFirst = t;
      const TessMesh source = meshes_[mesh];
      part = NewMesh(source.Style1, source.Style2, source.Flags1, source.Flags2);
      if (part == kNone) {
        // After a hard failure Tessellate empties everything anyway. With no mesh number left, the
        // first part keeps only its own triangles and the caller logs the loss.
        if (Failed()) return true;
        list->Shrink(keptInFirst);
        return false;
      }
      // NewMesh may have grown triangles_, which could move the list this pointer referred to.
      list = &triangles_[mesh];
      used = 0;
    }
    for (uint32_t& v : tri.v) {
      if ((*owner)[v] == part) {
        v = (*copy)[v];
        continue;
      }
      uint32_t placed = v;
      // A vertex that already belongs to an earlier part is copied into this one. A vertex not yet
      // seen is moved, keeping its index.
      if ((*owner)[v] != kNone) {
        const TessVertex source = outVertices_[v];
        placed = NewOutputVertex(source.x, source.y, source.Styles[0], source.Styles[1], source.Flags, uint16_t(part));
        if (placed == kNone) return true;
      } else {
        outVertices_[v].Mesh = uint16_t(part);
      }
      (*owner)[v] = part;
      (*copy)[v] = placed;
      ++used;
      v = placed;
    }
    if (part == mesh) {
      (*list)[t] = tri;
    } else if (!AppendMeshTriangle(part, tri.v[0], tri.v[1], tri.v[2])) {
      return true;
    }
  }
  triangles_[mesh].Shrink(keptInFirst);
  return true;
}

unsigned TessellatorCore::GetMeshVertexCount(unsigned meshIdx) const {
  return meshIdx < meshes_.Size() ? meshes_[meshIdx].VertexCount : 0;
}

unsigned TessellatorCore::GetMeshTriCount(unsigned meshIdx) const {
  return meshIdx < triangles_.Size() ? unsigned(triangles_[meshIdx].Size()) : 0;
}

// StartVertex is reset to 0, so the returned mesh serves as GetVertices' cursor.
void TessellatorCore::GetMesh(unsigned meshIdx, TessMesh* mesh) const {
  if (meshIdx >= meshes_.Size()) {
    *mesh = TessMesh{meshIdx, 0, 0, 0, 0, 0, 0};
    return;
  }
  *mesh = meshes_[meshIdx];
  mesh->StartVertex = 0;
}

// Scans all output vertices from the cursor and copies only this mesh's, advancing the cursor, so
// repeated calls continue where the last one stopped.
unsigned TessellatorCore::GetVertices(TessMesh* mesh, TessVertex* vertices, unsigned num) const {
  unsigned copied = 0;
  const uint64_t count = outVertices_.Size();
  while (copied < num && mesh->StartVertex < count) {
    const TessVertex& v = outVertices_[mesh->StartVertex++];
    if (v.Mesh == mesh->MeshIdx) vertices[copied++] = v;
  }
  return copied;
}

void TessellatorCore::GetTriangle(unsigned meshIdx, unsigned t, uint32_t out[3]) const {
  const Triangle& tri = triangles_[meshIdx][t];
  for (int k = 0; k < 3; ++k) out[k] = tri.v[k];
}

// Writes three indices per triangle, clipped to the list's end; each index is the Idx that
// NumberVertices gave the vertex.
void TessellatorCore::GetTrianglesI16(unsigned meshIdx, uint16_t* indices, unsigned start, unsigned num) const {
  if (meshIdx >= triangles_.Size()) return;
  const TriangleList& list = triangles_[meshIdx];
  for (uint64_t t = start; t < uint64_t(start) + num && t < list.Size(); ++t) {
    for (uint32_t v : list[t].v) *indices++ = uint16_t(outVertices_[v].Idx);
  }
}

// Uses only columns 0, 1 and 3 of the matrix: the linear part and the translation.
void TessellatorCore::Transform(const Matrix2x4& m) {
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) {
    TessVertex& v = outVertices_[i];
    const float x = v.x, y = v.y;
    v.x = m.M[0][0] * x + m.M[0][1] * y + m.M[0][3];
    v.y = m.M[1][0] * x + m.M[1][1] * y + m.M[1][3];
  }
  RecomputeBounds();
}

}  // namespace Calyxa::Render

namespace Calyxa::Render {

// Maps the bounds onto the target rectangle and sets inverse to undo the mapping. For bounds
// (0,0)-(10,20) and a target of (0,0)-(1,1), sx = 0.1 and sy = 0.05, and the inverse scales by 10
// and 20.
void TessellatorCore::StretchTo(Matrix2x4* inverse, float x1, float y1, float x2, float y2) {
  inverse->SetIdentity();
  // Empty or flat bounds are recomputed from the vertices first; if they are still flat, the
  // inverse stays the identity.
  if (!(bounds_.x1 < bounds_.x2) || !(bounds_.y1 < bounds_.y2)) RecomputeBounds();
  if (!(bounds_.x1 < bounds_.x2) || !(bounds_.y1 < bounds_.y2)) return;
  // The bounds' corners go onto the target's: a scale and a shift on each axis.
  const float sx = (x2 - x1) / (bounds_.x2 - bounds_.x1), sy = (y2 - y1) / (bounds_.y2 - bounds_.y1);
  const float tx = x1 - bounds_.x1 * sx, ty = y1 - bounds_.y1 * sy;
  // A flat target or an overflowing scale leaves the vertices alone, with the identity as inverse.
  if (sx == 0.0f || sy == 0.0f || !std::isfinite(sx) || !std::isfinite(sy)) return;
  for (uint64_t i = 0; i < outVertices_.Size(); ++i) {
    TessVertex& v = outVertices_[i];
    v.x = v.x * sx + tx;
    v.y = v.y * sy + ty;
  }
  inverse->M[0][0] = 1.0f / sx;
  inverse->M[0][3] = -tx / sx;
  inverse->M[1][1] = 1.0f / sy;
  inverse->M[1][3] = -ty / sy;
}

}  // namespace Calyxa::Render
