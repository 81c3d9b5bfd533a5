// The edge AA fringe of strokes. The outline stroker hands the tessellator a stroke's outlines
// (style 1 inside); once they are triangulated at full width, this walks the outer boundary of
// the union of all pieces and lays a band twice the AA width wide outside it, from full
// coverage on the boundary to none at its outer edge, so the stroke keeps its width and only
// gains a soft edge.

#include "uikit/render/mesh/quick_sort.h"
#include "uikit/render/mesh/tessellator.h"
#include "uikit/render/mesh/turn_value.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {
// Bit 30 of an edge's start: shared by two pieces, or already walked.
constexpr uint32_t kEdgeDone = 0x40000000u;
constexpr uint32_t kEdgeVertex = 0x0FFFFFFFu;
}  // namespace

uint32_t TessellatorCore::AddFringeVertex(float x, float y) {
  return NewOutputVertex(x, y, 0, 1, 0, 0);
}

void TessellatorCore::AddFringeQuad(const Pair& edge, uint32_t u, uint32_t v) {
  const uint32_t p0 = edge.a & kEdgeVertex, p1 = edge.b & kEdgeVertex;
  if (AppendMeshTriangle(0, p0, u, v)) AppendMeshTriangle(0, p1, p0, v);
}

bool TessellatorCore::CollectStrokeBoundary() {
  // Each piece's outline as one closed loop: down its right side and back up its left.
  for (uint64_t i = 0; i < pieces_.Size(); ++i) {
    const Piece& piece = pieces_[i];
    if (piece.first == kNone || nodes_[piece.first].next == kNone) continue;
    uint32_t a = nodes_[piece.first].ref & kIndexMask;
    uint32_t b = nodes_[nodes_[piece.first].next].ref & kIndexMask;
    auto edge = [this](uint32_t from, uint32_t to) { return from == to || boundary_.PushBack(Pair{from, to}); };
    bool ok = edge(a, b);
    for (uint32_t node = nodes_[nodes_[piece.first].next].next; node != kNone && ok; node = nodes_[node].next) {
      const uint32_t n = nodes_[node].ref & kIndexMask;
      if (nodes_[node].ref & kLeft) {
        ok = edge(n, a);
        a = n;
      } else {
        ok = edge(b, n);
        b = n;
      }
    }
    if (!ok || !edge(b, a)) {
      Fail(Status_OutOfMemory);
      return false;
    }
  }
  return true;
}

uint64_t TessellatorCore::FindFirstEdgeFrom(uint32_t start) const {
  return LowerBound(boundary_, 0, boundary_.Size(), start,
                    [](const Pair& e, uint32_t v) { return (e.a & kEdgeVertex) < v; });
}

void TessellatorCore::BuildStrokeFringe() {
  boundary_.Clear();
  if (!CollectStrokeBoundary() || boundary_.Size() < 2) return;
  const uint64_t n = boundary_.Size();
  QuickSort(boundary_, 0, n, [](const Pair& p, const Pair& q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
  // An edge walked both ways lies between two pieces: neither takes a band.
  for (uint64_t i = 0; i < n; ++i) {
    const Pair e = boundary_[i];
    for (uint64_t k = FindFirstEdgeFrom(e.b & kEdgeVertex); k < n && (boundary_[k].a & kEdgeVertex) == (e.b & kEdgeVertex); ++k) {
      if ((boundary_[k].b & kEdgeVertex) == (e.a & kEdgeVertex)) {
        boundary_[i].a |= kEdgeDone;
        boundary_[k].a |= kEdgeDone;
        break;
      }
    }
  }
  for (uint64_t s = 0; s < n && !Failed(); ++s) {
    if (boundary_[s].a & kEdgeDone) continue;
    uint64_t p = s;
    uint32_t first = kNone, last = kNone;
    for (uint64_t steps = 0; steps <= n && !Failed(); ++steps) {
      const uint32_t end = boundary_[p].b & kEdgeVertex;
      uint64_t e = FindFirstEdgeFrom(end);
      while (e < n && (boundary_[e].a & kEdgeVertex) == end && (boundary_[e].a & kEdgeDone)) ++e;
      // A boundary that cannot go on is left without a fringe for its remaining edges.
      if (e >= n || (boundary_[e].a & kEdgeVertex) != end) break;
      uint32_t added = 0;
      const uint32_t count = StrokeCorner(boundary_[p], boundary_[e], &added);
      if (count == 0) return;
      if (first == kNone) {
        first = added;
      } else {
        AddFringeQuad(boundary_[p], last, added);
        boundary_[p].a |= kEdgeDone;
      }
      last = added + count - 1;
      if (e == s) {
        AddFringeQuad(boundary_[s], last, first);
        boundary_[s].a |= kEdgeDone;
        break;
      }
      p = e;
    }
  }
}

uint32_t TessellatorCore::StrokeCorner(const Pair& in, const Pair& out, uint32_t* first) {
  const TessVertex P = outVertices_[in.a & kEdgeVertex];
  const TessVertex C = outVertices_[in.b & kEdgeVertex];
  const TessVertex Q = outVertices_[out.b & kEdgeVertex];
  const float w2 = 2.0f * edgeAAWidth_;
  const float d1x = C.x - P.x, d1y = C.y - P.y, d2x = Q.x - C.x, d2y = Q.y - C.y;
  const float h = std::sqrt(d1x * d1x + d1y * d1y), o = std::sqrt(d2x * d2x + d2y * d2y);
  auto one = [&](float x, float y) {
    *first = AddFringeVertex(x, y);
    return *first == kNone ? 0u : 1u;
  };
  // Edges of no length (distinct vertices in one place) give no direction: the other edge's
  // offset serves, or the corner itself.
  if (h == 0.0f || o == 0.0f) {
    if (h == 0.0f && o == 0.0f) return one(C.x, C.y);
    return h == 0.0f ? one(C.x + w2 * d2y / o, C.y - w2 * d2x / o) : one(C.x + w2 * d1y / h, C.y - w2 * d1x / h);
  }
  // Both offsets on the same hand of the travel direction: outside the clockwise loops.
  const float vx = C.x + w2 * d1y / h, vy = C.y - w2 * d1x / h;
  const float wx = C.x + w2 * d2y / o, wy = C.y - w2 * d2x / o;
  const float t = TurnValue(P.x, P.y, C.x, C.y, Q.x, Q.y, h, o);
  if (std::fabs(t) < 0.125f) return h > o ? one(vx, vy) : one(wx, wy);
  const float cross = d1x * d2y - d1y * d2x;
  if (!((o + h) * intersectionEpsilon_ > std::fabs(cross))) {
    const float s = ((wx - vx) * d2y - (wy - vy) * d2x) / cross;
    const float xx = vx + s * d1x, xy = vy + s * d1y;
    const float j = std::sqrt((xx - C.x) * (xx - C.x) + (xy - C.y) * (xy - C.y));
    if (t <= 0.0f) {
      if (j <= 4.0f * w2) return one(xx, xy);
      // A sharp corner: a bevel of two points pushed along the edges, with the corner closed by
      // a triangle from the outline vertex.
      const uint32_t a = AddFringeVertex(vx + 2.0f * w2 * d1x / h, vy + 2.0f * w2 * d1y / h);
      const uint32_t b = a == kNone ? kNone : AddFringeVertex(wx - 2.0f * w2 * d2x / o, wy - 2.0f * w2 * d2y / o);
      if (b == kNone || !AppendMeshTriangle(0, in.b & kEdgeVertex, a, b)) return 0;
      *first = a;
      return 2;
    }
    if (j <= std::min(h, o) / t) return one(xx, xy);
  }
  const uint32_t a = AddFringeVertex(vx, vy);
  const uint32_t b = a == kNone ? kNone : AddFringeVertex(wx, wy);
  if (b == kNone) return 0;
  *first = a;
  return 2;
}

}  // namespace Calyxa::Render
