// The tessellator's triangulation: every monotone piece is cut into triangles, run by run (a
// vertex of one side, the vertices that follow on the other side, and the next vertex of the
// first side), each run by cutting off its most convex ends. Triangles go to the mesh of their
// piece's style; complex styles have meshes of their own, found through the style matrix, and
// a vertex used in several meshes or by several styles is copied once per use.

#include "uikit/kernel/log.h"
#include "uikit/render/mesh/tessellator.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Calyxa::Render {

namespace {
constexpr uint16_t kUndecided = 0xFFFF;
constexpr uint64_t kFirstMeshLists = 16;
}  // namespace

uint32_t TessellatorCore::NewMesh(uint32_t style1, uint32_t style2, uint32_t flags1, uint32_t flags2) {
  const uint64_t index = meshes_.Size();
  // Mesh numbers travel in 16 bits, 0xFFFF meaning none.
  if (index >= kMaxMeshes) return kNone;
  if (listsReady_) {
    if (!triangles_.Grow(index + 1, kFirstMeshLists)) {
      Fail(Status_OutOfMemory);
      return kNone;
    }
    triangles_[index] = TriangleList(work_);
  }
  if (!meshes_.PushBack(TessMesh{uint32_t(index), style1, style2, flags1, flags2, 0, 0})) {
    Fail(Status_OutOfMemory);
    return kNone;
  }
  return uint32_t(index);
}

bool TessellatorCore::BuildStyleMatrix() {
  // The matrix is indexed by rank among the styles the paths use, not by style number, so that
  // a few large style numbers do not square into a large matrix.
  if (!styleRank_.Resize(uint64_t(largestStyle_) + 1)) {
    Fail(Status_OutOfMemory);
    return false;
  }
  uint32_t next = 1;
  for (uint64_t i = 0; i < paths_.Size(); ++i) {
    for (uint32_t style : {paths_[i].left, paths_[i].right}) {
      if (style && styleRank_[style] == 0) {
        if (next >= kMaxMatrixStyles) {
          Log::LogGlobalMessage(LogMessageId::Warning, "Tessellator: a shape with complex styles uses more than %u styles",
                                kMaxMatrixStyles - 1);
          Fail(Status_TooLarge);
          return false;
        }
        styleRank_[style] = uint16_t(next++);
      }
    }
  }
  matrixDim_ = next;
  if (!styleMatrix_.Resize(uint64_t(next) * next)) {
    Fail(Status_OutOfMemory);
    return false;
  }
  for (uint64_t i = 0; i < styleMatrix_.Size(); ++i) styleMatrix_[i] = kUndecided;
  return true;
}

uint16_t& TessellatorCore::MatrixEntry(uint32_t a, uint32_t b) {
  return styleMatrix_[uint64_t(styleRank_[a]) * matrixDim_ + styleRank_[b]];
}

uint32_t TessellatorCore::MeshForStyle(uint32_t a) {
  if (!hasComplex_ || matrixDim_ == 0 || a >= styleRank_.Size() || styleRank_[a] == 0) return 0;
  uint16_t& entry = MatrixEntry(a, a);
  if (entry == kUndecided) {
    if (IsComplex(a)) {
      const uint32_t mesh = NewMesh(a, a, TessMesh::kComplex, TessMesh::kComplex);
      if (mesh == kNone) {
        Fail(Status_TooLarge);
        return kNone;
      }
      MatrixEntry(a, a) = uint16_t(mesh);
    } else {
      entry = 0;
    }
  }
  return MatrixEntry(a, a);
}

uint32_t TessellatorCore::MeshForStylePair(uint32_t a, uint32_t b) {
  if (!hasComplex_ || matrixDim_ == 0) return 0;
  if (MatrixEntry(a, b) == kUndecided) {
    if (!IsComplex(a) && !IsComplex(b)) {
      MatrixEntry(a, a) = MatrixEntry(b, b) = MatrixEntry(a, b) = MatrixEntry(b, a) = 0;
      return 0;
    }
    if (!IsComplex(a)) std::swap(a, b);
    const bool bComplex = IsComplex(b);
    const uint32_t g = bComplex ? TessMesh::kComplex : 0;
    uint32_t mesh;
    const uint16_t own = MatrixEntry(a, a);
    if (bComplex || own == kUndecided || (meshes_[own].Flags2 & TessMesh::kComplex)) {
      mesh = NewMesh(a, bComplex ? b : 0, TessMesh::kComplex, g);
      if (mesh == kNone) {
        Fail(Status_TooLarge);
        return kNone;
      }
    } else {
      mesh = own;
    }
    MatrixEntry(a, b) = MatrixEntry(b, a) = uint16_t(mesh);
    if (sharedPairs_) {
      if (MatrixEntry(a, a) == kUndecided) MatrixEntry(a, a) = uint16_t(mesh);
      if (MatrixEntry(b, b) == kUndecided) MatrixEntry(b, b) = uint16_t(mesh);
    } else if (!bComplex && MatrixEntry(a, a) == kUndecided) {
      MatrixEntry(a, a) = uint16_t(mesh);
    }
  }
  return MatrixEntry(a, b);
}

bool TessellatorCore::AppendMeshTriangle(uint32_t mesh, uint32_t a, uint32_t b, uint32_t c) {
  if (!triangles_[mesh].PushBack(Triangle{{a, b, c}})) {
    Fail(Status_OutOfMemory);
    return false;
  }
  return true;
}

uint32_t TessellatorCore::VertexForMesh(uint32_t mesh, uint32_t v, uint32_t style, uint16_t flags) {
  TessVertex* vertex = &outVertices_[v];
  if (vertex->Idx == TessVertex::kNoIndex) {
    // The first use claims the vertex itself; until the numbering, Idx links it to its copies.
    vertex->Idx = v;
    vertex->Styles[0] = vertex->Styles[1] = uint16_t(style);
    vertex->Flags = flags;
    vertex->Mesh = uint16_t(mesh);
    return v;
  }
  uint32_t at = v;
  for (;;) {
    const TessVertex& copy = outVertices_[at];
    if (copy.Mesh == mesh && copy.Styles[0] == style) return at;
    if (copy.Idx == at) break;
    at = copy.Idx;
  }
  const TessVertex source = outVertices_[at];
  const uint32_t added = NewOutputVertex(source.x, source.y, uint16_t(style), uint16_t(style), flags, uint16_t(mesh));
  if (added == kNone) return kNone;
  outVertices_[added].Idx = added;
  outVertices_[at].Idx = added;
  return added;
}

uint32_t TessellatorCore::VertexForMeshStyles(uint32_t mesh, uint32_t v, uint32_t style1, uint32_t style2, uint16_t flags,
                                          bool compareFlags) {
  TessVertex* vertex = &outVertices_[v];
  if (vertex->Idx == TessVertex::kNoIndex) {
    vertex->Idx = v;
    vertex->Styles[0] = uint16_t(style1);
    vertex->Styles[1] = uint16_t(style2);
    vertex->Flags = flags;
    vertex->Mesh = uint16_t(mesh);
    return v;
  }
  uint32_t at = v;
  for (;;) {
    const TessVertex& copy = outVertices_[at];
    if (copy.Mesh == mesh && copy.Styles[0] == style1 && copy.Styles[1] == style2 && (!compareFlags || copy.Flags == flags)) return at;
    if (copy.Idx == at) break;
    at = copy.Idx;
  }
  const TessVertex source = outVertices_[at];
  const uint32_t added = NewOutputVertex(source.x, source.y, uint16_t(style1), uint16_t(style2), flags, uint16_t(mesh));
  if (added == kNone) return kNone;
  outVertices_[added].Idx = added;
  outVertices_[at].Idx = added;
  return added;
}

void TessellatorCore::AddTriangle(uint32_t n1, uint32_t n2, uint32_t n3) {
  if (aaTriangles_) {
    // The triangle keeps its nodes until the fringe is resolved; an inner copy that crossed the
    // far side of the triangle is pulled back first.
    const uint32_t n[3] = {n1, n2, n3};
    for (int k = 0; k < 3; ++k) {
      const uint32_t x = n[k], y = n[(k + 1) % 3], z = n[(k + 2) % 3];
      const TessVertex& inner = outVertices_[InnerOf(x)];
      const TessVertex& Y = outVertices_[NodeVertex(y)];
      const TessVertex& Z = outVertices_[NodeVertex(z)];
      if ((inner.x - Z.x) * (Z.y - Y.y) - (inner.y - Z.y) * (Z.x - Y.x) >= 0) PullBackInner(NodeVertex(x), InnerOf(x), NodeVertex(y), NodeVertex(z));
    }
    AppendMeshTriangle(curMesh_, n1, n2, n3);
    return;
  }
  uint32_t v[3];
  const uint32_t nodes[3] = {n1, n2, n3};
  for (int k = 0; k < 3; ++k) {
    v[k] = VertexForMesh(curMesh_, NodeVertex(nodes[k]), curStyle_, curFlags_);
    if (v[k] == kNone) return;
  }
  AppendMeshTriangle(curMesh_, v[0], v[1], v[2]);
}

void TessellatorCore::PullBackInner(uint32_t outer, uint32_t inner, uint32_t b, uint32_t c) {
  const TessVertex A = outVertices_[outer], B = outVertices_[b], C = outVertices_[c];
  TessVertex& I = outVertices_[inner];
  const float d = std::fabs(A.y - I.y) + std::fabs(A.x - I.x) + std::fabs(B.x - C.x) + std::fabs(B.y - C.y);
  const float l = (I.x - A.x) * (C.y - B.y) - (C.x - B.x) * (I.y - A.y);
  if (d * intersectionEpsilon_ <= std::fabs(l)) {
    const float t = ((A.y - B.y) * (C.x - B.x) - (A.x - B.x) * (C.y - B.y)) / l;
    if (t > 0.0f && t < 1.0f) {
      const float px = A.x + t * (I.x - A.x), py = A.y + t * (I.y - A.y);
      I.x = px + (A.x - px) / 8;
      I.y = py + (A.y - py) / 8;
      return;
    }
  }
  I.x = A.x;
  I.y = A.y;
}

void TessellatorCore::TriangulatePiece(uint32_t piece) {
  const Piece p = pieces_[piece];
  if (p.first == kNone || p.style == 0) return;
  curStyle_ = p.style;
  curMesh_ = MeshForStyle(p.style);
  if (curMesh_ == kNone) return;
  TessMesh& mesh = meshes_[curMesh_];
  if (mesh.Style1 == p.style) {
    curFlags_ = TessVertex::Flag_FullCoverage | TessVertex::Flag_FullWeight;
    mesh.Flags1 |= TessMesh::kHasStyle1Piece;
  } else {
    curFlags_ = TessVertex::Flag_FullCoverage;
  }
  Piece& record = pieces_[piece];
  record.mesh = curMesh_;
  record.firstTriangle = uint32_t(triangles_[curMesh_].Size());
  record.triangleCount = 0;
  run_.Clear();
  uint32_t node = p.first;
  for (int k = 0; k < 2 && node != kNone; ++k, node = nodes_[node].next) {
    if (!run_.PushBack(node)) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  for (; node != kNone && !Failed(); node = nodes_[node].next) {
    const uint32_t before = run_.Back();
    if (!run_.PushBack(node)) {
      Fail(Status_OutOfMemory);
      return;
    }
    if ((nodes_[node].ref & kLeft) != (nodes_[before].ref & kLeft)) {
      TriangulateRun();
      run_.Clear();
      run_.PushBack(before);
      run_.PushBack(node);
    }
  }
  if (!Failed()) TriangulateRun();
  pieces_[piece].triangleCount = uint32_t(triangles_[curMesh_].Size() - pieces_[piece].firstTriangle);
}

namespace {

// A slot's place in the run's max tree: measures at or below -1e30 (and NaN) are never chosen.
float RunTreeValue(float convexity) { return convexity > -1e30f ? convexity : -std::numeric_limits<float>::infinity(); }

// The larger, the left one of equals: the tree's root is then the first slot of the largest.
float RunTreeMax(float left, float right) { return right > left ? right : left; }

}  // namespace

float TessellatorCore::RunConvexity(uint32_t slot, float sigma) const {
  const TessVertex& prev = outVertices_[NodeVertex(run_[runPrev_[slot]])];
  const TessVertex& at = outVertices_[NodeVertex(run_[slot])];
  const TessVertex& next = outVertices_[NodeVertex(run_[runNext_[slot]])];
  return -sigma * PointLineDistance(next.x, next.y, prev.x, prev.y, at.x, at.y);
}

float TessellatorCore::RunFlatness() const {
  float x1 = 1e30f, y1 = 1e30f, x2 = -1e30f, y2 = -1e30f;
  const uint64_t last = run_.Size() - 1;
  for (uint64_t k = 0;; k = runNext_[k]) {
    const TessVertex& v = outVertices_[NodeVertex(run_[k])];
    x1 = v.x < x1 ? v.x : x1;
    y1 = v.y < y1 ? v.y : y1;
    x2 = v.x > x2 ? v.x : x2;
    y2 = v.y > y2 ? v.y : y2;
    if (k == last) break;
  }
  return (x2 - x1 + y2 - y1) * 1e-5f;
}

void TessellatorCore::SetRunTreeLeaf(uint32_t slot, float value) {
  uint64_t j = runTreeBase_ + slot;
  runTree_[j] = value;
  for (j /= 2; j >= 1; j /= 2) runTree_[j] = RunTreeMax(runTree_[2 * j], runTree_[2 * j + 1]);
}

bool TessellatorCore::MostConvexSlot(float sigma, uint32_t* slot, float* convexity) {
  const uint64_t n = run_.Size();
  if (runTreeBase_ == 0) {
    uint64_t base = 1;
    while (base < n) base *= 2;
    if (!runTree_.Resize(2 * base)) {
      Fail(Status_OutOfMemory);
      return false;
    }
    runTreeBase_ = base;
    for (uint64_t i = 0; i < base; ++i) runTree_[base + i] = -std::numeric_limits<float>::infinity();
    // The first and the last slot are never ears.
    for (uint32_t k = runNext_[0]; k + 1 < n; k = runNext_[k]) runTree_[base + k] = RunTreeValue(RunConvexity(k, sigma));
    for (uint64_t j = base; j-- > 1;) runTree_[j] = RunTreeMax(runTree_[2 * j], runTree_[2 * j + 1]);
  }
  if (!(runTree_[1] > -1e30f)) return false;
  uint64_t j = 1;
  while (j < runTreeBase_) j = runTree_[2 * j + 1] > runTree_[2 * j] ? 2 * j + 1 : 2 * j;
  *slot = uint32_t(j - runTreeBase_);
  *convexity = runTree_[j];
  return true;
}

void TessellatorCore::TriangulateRun() {
  const uint64_t n = run_.Size();
  if (n < 3) return;
  auto point = [this](uint64_t k) -> const TessVertex& { return outVertices_[NodeVertex(run_[k])]; };
  const TessVertex& p0 = point(0);
  const TessVertex& pn = point(n - 1);
  float sum = 0.0f;
  for (uint64_t k = 1; k + 1 < n; ++k) {
    const TessVertex& pk = point(k);
    sum += (pk.x - pn.x) * (pn.y - p0.y) - (pk.y - pn.y) * (pn.x - p0.x);
  }
  const float sigma = sum > 0.0f ? 1.0f : -1.0f;
  const int s = sum > 0.0f ? 1 : -1;
  // The live slots are linked in run order; the first and the last stay to the end.
  if (!runPrev_.Resize(n) || !runNext_.Resize(n)) {
    Fail(Status_OutOfMemory);
    return;
  }
  for (uint64_t k = 0; k < n; ++k) {
    runPrev_[k] = uint32_t(k - 1);
    runNext_[k] = uint32_t(k + 1);
  }
  runTreeBase_ = 0;
  const uint32_t head = 0, tail = uint32_t(n - 1);
  for (uint64_t live = n; live >= 4; --live) {
    // The two live slots after the first and the two before the last.
    const uint32_t first = runNext_[head], second = runNext_[first];
    const uint32_t last = runPrev_[tail], beforeLast = runPrev_[last];
    const float cFirst = RunConvexity(first, sigma), cSecond = RunConvexity(second, sigma);
    const float cLast = RunConvexity(last, sigma), cBeforeLast = RunConvexity(beforeLast, sigma);
    float threshold = edgeAAWidth_;
    uint32_t choice = 0;
    if (cFirst > 0 && cSecond > 0) {
      if (cFirst > threshold) choice = first, threshold = cFirst;
      if (cSecond > threshold) choice = second, threshold = cSecond;
    }
    if (cLast > 0 && cBeforeLast > 0) {
      if (cLast > threshold) choice = last, threshold = cLast;
      if (cBeforeLast > threshold) choice = beforeLast;
    }
    if (choice == 0) {
      float best;
      // Without a convex vertex, a flat one still goes as a triangle of no area: vertices a
      // rounding apart on one line must not leave the rest of the run unfilled. Only a run
      // whose every vertex truly bends inwards stays unfilled.
      // (Coordinates out of the float range make every measure NaN: nothing is chosen.) A
      // measure of exactly 0 is flat whatever the run's extent, so the walk over the run that
      // measures it is spared: a run on one line would pay it at every step.
      if (!MostConvexSlot(sigma, &choice, &best) || (!(best >= 0.0f) && !(best >= -RunFlatness()))) return;
    }
    const uint32_t prev = runPrev_[choice], next = runNext_[choice];
    if (s > 0) {
      AddTriangle(run_[prev], run_[choice], run_[next]);
    } else {
      AddTriangle(run_[next], run_[choice], run_[prev]);
    }
    if (Failed()) return;
    runNext_[prev] = next;
    runPrev_[next] = prev;
    if (runTreeBase_) {
      SetRunTreeLeaf(choice, -std::numeric_limits<float>::infinity());
      if (prev != head) SetRunTreeLeaf(prev, RunTreeValue(RunConvexity(prev, sigma)));
      if (next != tail) SetRunTreeLeaf(next, RunTreeValue(RunConvexity(next, sigma)));
    }
  }
  const uint32_t middle = runNext_[head];
  if (s > 0) {
    AddTriangle(run_[head], run_[middle], run_[tail]);
  } else {
    AddTriangle(run_[tail], run_[middle], run_[head]);
  }
}

}  // namespace Calyxa::Render
