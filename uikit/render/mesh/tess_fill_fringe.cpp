// The edge AA fringe of fills. Every vertex on the outline of a filled region gets an inner copy
// moved into the region by the AA width, and outer copies moved out of it with no coverage; the
// pieces are triangulated on their inner copies, a band of quads joins inner and outer copies
// along every outline edge, quads bridge the inner copies of two styles that share an edge, and
// small fans close the corners. The mesh providers turn coverage into alpha, so the band gives
// a soft edge one width wide.

#include "uikit/render/mesh/quick_sort.h"
#include "uikit/render/mesh/tessellator.h"
#include "uikit/render/mesh/turn_value.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {
// Bit 15 of a side style: the interior at the vertex lies between a record with it and one
// without.
constexpr uint16_t kSideBit = 0x8000;
// Low 15 bits of a side style: the style itself, read without the side bit wherever styles are
// compared or stored.
constexpr uint16_t kStyleBits = 0x7FFF;
// Bit 30 of a node's inner copy: a shared edge listed; of an edge band's value: a far end.
constexpr uint32_t kFringeMark = 0x40000000u;
// Low 28 bits of an edge band's value or a node's mesh vertex: the output vertex index, read with
// the mark stripped.
constexpr uint32_t kFringeIndex = 0x0FFFFFFFu;
}  // namespace

// The steps run in a fixed order. First, count two outline records per node. Then lay each
// vertex's records out as one contiguous block and fill them. Sort each block by direction and
// build that vertex's copies. Finally, triangulate the pieces on their inner copies, untangle
// turned triangles and write every triangle into its mesh. Every later step tests Failed(), so an
// allocation failure stops the rest.
void TessellatorCore::BuildEdgeAA() {
  const uint64_t vertexCount = outVertices_.Size();
  // Both arrays are indexed by outline vertex. blockFill_ first holds counts, then serves as each
  // block's write cursor.
  if (!blockStart_.Resize(vertexCount) || !blockFill_.Resize(vertexCount)) {
    Fail(Status_OutOfMemory);
    return;
  }
  uint64_t total = 0;
  // Pieces cut at an apex append their rest, which this loop then reaches too.
  for (uint64_t i = 0; i < pieces_.Size() && !Failed(); ++i) total += PrepareAAPiece(uint32_t(i));
  if (Failed() || !outlineEdges_.Resize(total)) {
    Fail(Status_OutOfMemory);
    return;
  }
  // Prefix sum. If vertex 0 has 6 records and vertex 1 has 4, their blocks start at 0 and 6. Each
  // fill is reset to 0 so that AddSideEdges can reuse it as the cursor.
  uint64_t offset = 0;
  for (uint64_t v = 0; v < vertexCount; ++v) {
    blockStart_[v] = uint32_t(offset);
    offset += blockFill_[v];
    blockFill_[v] = 0;
  }
  for (uint64_t i = 0; i < pieces_.Size() && !Failed(); ++i) SplitPieceSides(uint32_t(i));
  for (uint64_t v = 0; v < vertexCount && !Failed(); ++v) {
    const uint32_t fill = blockFill_[v], begin = blockStart_[v];
    if (!fill) continue;
    const TessVertex z = outVertices_[v];
    keys_.Clear();
    for (uint32_t r = begin; r < begin + fill; ++r) {
      const OutlineEdge& e = outlineEdges_[r];
      const TessVertex& n = outVertices_[NodeVertex(e.neighbour)];
      // This value grows with the direction's angle without trigonometry. (-1,0) gives -1, (0,-1)
      // gives -0.5, (1,0) gives 0, (0,1) gives 0.5, and directions just above (-1,0) approach 1. A
      // zero-length direction keeps 0.
      const float dx = n.x - z.x, dy = n.y - z.y, h = 2.0f * (dx * dx + dy * dy);
      float angle = 0.0f;
      if (h != 0.0f) {
        const float g = std::copysign(dx * dx / h, dx);
        angle = (dy > 0.0f ? 1.0f - g : g) - 0.5f;
      }
      if (!keys_.PushBack(DirectionKey{e.node, e.neighbour, angle, e.sideStyle})) {
        Fail(Status_OutOfMemory);
        return;
      }
    }
    // At equal angles, records without the side bit come before records with it, because the bit
    // is the style's top bit.
    QuickSort(keys_, 0, keys_.Size(), [](const DirectionKey& a, const DirectionKey& b) {
      return a.angle != b.angle ? a.angle < b.angle : a.sideStyle < b.sideStyle;
    });
    // Equal angles share a rank. BuildVertexFringe only starts a sector between records of
    // different rank.
    uint16_t rank = 0;
    for (uint32_t i = 0; i < fill; ++i) {
      if (i > 0 && keys_[i].angle != keys_[i - 1].angle) ++rank;
      outlineEdges_[begin + i] = OutlineEdge{keys_[i].node, keys_[i].neighbour, keys_[i].sideStyle, rank};
    }
    BuildVertexFringe(uint32_t(v), begin, begin + fill);
  }
  aaTriangles_ = true;
  for (uint64_t i = 0; i < pieces_.Size() && !Failed(); ++i) TriangulatePiece(uint32_t(i));
  aaTriangles_ = false;
  if (Failed()) return;
  // Turned triangles are fixed while they still hold node indices. ResolveAATriangles rewrites
  // those indices into mesh vertices.
  FixInnerTriangles();
  ResolveAATriangles();
}

// Returns the number of outline records the piece's nodes will need, two per node, and adds the
// same amount to each node's vertex in blockFill_. A piece without three consecutive nodes on
// distinct vertices is emptied and counts 0.
uint32_t TessellatorCore::PrepareAAPiece(uint32_t index) {
  Piece& piece = pieces_[index];
  // The list starts at the first three consecutive nodes of three different vertices.
  uint32_t n = piece.first;
  for (;;) {
    if (n == kNone) break;
    const uint32_t n2 = nodes_[n].next;
    const uint32_t n3 = n2 == kNone ? kNone : nodes_[n2].next;
    if (n3 == kNone) {
      n = kNone;
      break;
    }
    const uint32_t a = NodeVertex(n), b = NodeVertex(n2), c = NodeVertex(n3);
    if (a != b && b != c && a != c) break;
    n = n2;
  }
  if (n == kNone) {
    piece.first = piece.last = kNone;
    return 0;
  }
  piece.first = n;
  uint32_t count = 0;
  // The walk stops at the first node that repeats the previous node's vertex. Nodes before it are
  // counted; the list is cut there.
  for (uint32_t prev = kNone, q = n; q != kNone; prev = q, q = nodes_[q].next) {
    if (prev != kNone && NodeVertex(q) == NodeVertex(prev)) {
      // An apex, where the piece touches itself: the rest from here is a piece of its own.
      const uint32_t q2 = nodes_[q].next;
      // The rest becomes its own piece only if it has at least three nodes. A shorter tail is
      // simply dropped by the cut.
      if (q2 != kNone && nodes_[q2].next != kNone) {
        const uint32_t rest = NewPiece(piece.style);
        if (rest == kNone) return count;
        pieces_[rest].first = q;
        pieces_[rest].last = piece.last;
      }
      nodes_[prev].next = kNone;
      piece.last = prev;
      break;
    }
    // One record runs toward each outline neighbour of the node. This matches the two slots
    // AddSideEdges writes per node.
    blockFill_[NodeVertex(q)] += 2;
    count += 2;
  }
  return count;
}

// Splits the piece's nodes, in list order, into left-flagged and right-flagged lists. Both lists
// then get their records, so every node of a non-empty piece writes exactly two.
void TessellatorCore::SplitPieceSides(uint32_t index) {
  const Piece& piece = pieces_[index];
  if (piece.first == kNone) return;
  sideLeft_.Clear();
  sideRight_.Clear();
  for (uint32_t q = piece.first; q != kNone; q = nodes_[q].next) {
    if (!((nodes_[q].ref & kLeft) ? sideLeft_ : sideRight_).PushBack(q)) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  const uint16_t style = uint16_t(piece.style & kStyleBits);
  if (!sideLeft_.IsEmpty()) AddSideEdges(sideLeft_, sideRight_, style | kSideBit);
  if (!sideRight_.IsEmpty()) AddSideEdges(sideRight_, sideLeft_, style);
}

// Writes two records per node: one toward its predecessor and one toward its successor on the
// closed outline. Take left nodes L0 L1 L2 and right nodes R0 R1. The cycle is L0 L1 L2 R1 R0, so
// L2's successor is R1 (other.Back()) and L0's predecessor is R0 (other[0]). With an empty other
// side, the list wraps onto itself.
void TessellatorCore::AddSideEdges(const U32s& side, const U32s& other, uint16_t sideStyle) {
  // The outline runs down the left side and back up the right one.
  const uint64_t n = side.Size();
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t q = side[i];
    const uint32_t p = i > 0 ? side[i - 1] : (other.IsEmpty() ? side[n - 1] : other[0]);
    const uint32_t r = i + 1 < n ? side[i + 1] : (other.IsEmpty() ? side[0] : other.Back());
    const uint32_t v = NodeVertex(q);
    const uint64_t slot = uint64_t(blockStart_[v]) + blockFill_[v];
    // A block that is already full is left alone rather than overrun.
    if (slot + 2 > outlineEdges_.Size()) continue;
    outlineEdges_[slot] = OutlineEdge{q, p, sideStyle, 0};
    // The XOR gives exactly one of the node's two records the side bit. On the left it goes on the
    // predecessor record; on the right, on the successor record.
    outlineEdges_[slot + 1] = OutlineEdge{q, r, uint16_t(sideStyle ^ kSideBit), 0};
    blockFill_[v] += 2;
  }
}

// Offsets p1 by the AA width along the right-hand normals of edges p0→p1 and p1→p2, then
// intersects the two offset lines. For p0=(0,0), p1=(10,0), p2=(10,10), w=1: v1=(10,-1),
// v2=(11,0), cross=100, s=0.1, so x=(11,-1) at distance about 1.41. Returns true only when out2
// receives a second point.
bool TessellatorCore::CornerOffset(uint32_t i0, uint32_t i1, uint32_t i2, Point* out, Point* out2) const {
  const TessVertex& p0 = outVertices_[i0];
  const TessVertex& p1 = outVertices_[i1];
  const TessVertex& p2 = outVertices_[i2];
  const float w = edgeAAWidth_;
  const float d1x = p1.x - p0.x, d1y = p1.y - p0.y, d2x = p2.x - p1.x, d2y = p2.y - p1.y;
  const float e = std::sqrt(d1x * d1x + d1y * d1y), h = std::sqrt(d2x * d2x + d2y * d2y);
  *out = Point{p1.x, p1.y};
  // With a zero-length edge there is no normal, so the copy stays on the vertex.
  if (e == 0.0f || h == 0.0f) return false;
  const float v = TurnValue(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, e, h);
  const Point v1{p1.x + w * d1y / e, p1.y - w * d1x / e};
  const Point v2{p1.x + w * d2y / h, p1.y - w * d2x / h};
  // For a turn value under 0.125 in magnitude, no intersection is taken. The longer edge's normal
  // offset is used.
  if (std::fabs(v) < 0.125f) {
    *out = e > h ? v1 : v2;
    return false;
  }
  const float cross = d1x * d2y - d1y * d2x;
  // Near-parallel edges would make the division below blow up, so the copy stays on the vertex.
  if ((e + h) * intersectionEpsilon_ > std::fabs(cross)) return false;
  const float s = ((v2.x - v1.x) * d2y - (v2.y - v1.y) * d2x) / cross;
  const Point x{v1.x + s * d1x, v1.y + s * d1y};
  const float j = std::sqrt((x.x - p1.x) * (x.x - p1.x) + (x.y - p1.y) * (x.y - p1.y));
  // The allowed distance is 4w for a negative turn value. Otherwise it is the shorter edge divided
  // by the turn value's magnitude.
  const float limit = v < 0.0f ? 4.0f * w : std::min(e, h) / std::fabs(v);
  if (j <= limit) {
    *out = x;
    return false;
  }
  // Past the limit, a caller that accepts two points gets both edge offsets. For a negative turn
  // value, each is pushed 2w along its own edge, away from the corner.
  if (out2) {
    const float g = v < 0.0f ? 2.0f : 0.0f;
    *out = Point{v1.x + g * w * d1x / e, v1.y + g * w * d1y / e};
    *out2 = Point{v2.x - g * w * d2x / h, v2.y - g * w * d2y / h};
    return true;
  }
  *out = Point{p1.x + (x.x - p1.x) * limit / j, p1.y + (x.y - p1.y) * limit / j};
  return false;
}

// Groups vertex z's angle-sorted records into sectors and gives each sector one inner copy. Outer
// copies go wherever the neighbouring sector's last edge differs from this sector's first edge.
// Pairs go into contacts_, edgeBands_ and sharedEdges_ for the resolve steps.
void TessellatorCore::BuildVertexFringe(uint32_t z, uint32_t begin, uint32_t end) {
  const uint32_t n = end - begin;
  auto rec = [this](uint32_t r) -> const OutlineEdge& { return outlineEdges_[r]; };
  // Cyclic step within the block. With begin=10 and n=4, around(10,-1) is 10+(0+4+3)%4 = 13.
  auto around = [begin, n](uint32_t r, int step) { return begin + (r - begin + n + uint32_t(step + int(n))) % n; };
  sectors_.Clear();
  for (uint32_t cur = begin; cur < end; ++cur) {
    const OutlineEdge& c = rec(cur);
    const OutlineEdge& p = rec(around(cur, -1));
    bool start;
    // Records toward different vertices start a sector only across a change of direction, going
    // from a record without the side bit to one with it. Records toward the same vertex start one
    // only where their styles differ.
    if (NodeVertex(p.neighbour) != NodeVertex(c.neighbour)) {
      start = p.rank != c.rank && !(p.sideStyle & kSideBit) && (c.sideStyle & kSideBit);
    } else {
      start = (p.sideStyle & kStyleBits) != (c.sideStyle & kStyleBits);
    }
    if (start && !sectors_.PushBack(cur)) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  const TessVertex at = outVertices_[z];
  if (sectors_.IsEmpty()) {
    // Surrounded by fill: one inner copy in place for every node, no fringe.
    const uint16_t style = rec(begin).sideStyle & kStyleBits;
    const uint32_t inner = NewOutputVertex(at.x, at.y, style, style, TessVertex::Flag_FullCoverage, TessVertex::kNoMesh);
    if (inner == kNone) return;
    for (uint32_t r = begin; r < end; ++r) nodes_[rec(r).node].meshVertex = inner;
    return;
  }
  const uint64_t contactsBefore = contacts_.Size();
  const uint64_t count = sectors_.Size();
  // Each sector runs from its start record k to the record before the next start. With a single
  // start, it wraps all the way round.
  for (uint64_t j = 0; j < count && !Failed(); ++j) {
    const uint32_t k = sectors_[j];
    const uint32_t last = around(sectors_[(j + 1) % count], -1);
    const OutlineEdge& K = rec(k);
    const uint16_t kStyle = K.sideStyle & kStyleBits;
    const uint32_t t = NodeVertex(K.neighbour), nn = NodeVertex(rec(last).neighbour);
    Point innerPoint{at.x, at.y};
    // The inner copy is offset only when both bounding neighbours are other vertices. Otherwise it
    // stays on z.
    if (t != z && nn != z) CornerOffset(t, z, nn, &innerPoint, nullptr);
    const uint32_t inner = NewOutputVertex(innerPoint.x, innerPoint.y, kStyle, kStyle, TessVertex::Flag_FullCoverage, TessVertex::kNoMesh);
    if (inner == kNone) return;
    for (uint32_t r = k;; r = around(r, 1)) {
      // The mark bit is kept because another vertex may already have set it on this node.
      nodes_[rec(r).node].meshVertex = inner | (nodes_[rec(r).node].meshVertex & kFringeMark);
      if (r == last) break;
    }
    const uint32_t f = around(k, -1);
    const OutlineEdge& F = rec(f);
    const uint16_t fStyle = F.sideStyle & kStyleBits;
    bool ok = true;
    if (NodeVertex(F.neighbour) != t) {
      Point o1{at.x, at.y}, o2{at.x, at.y};
      // Two outer copies come from a clamped corner. The first takes the previous sector's style
      // and the second takes this one's.
      const bool two = NodeVertex(F.neighbour) != z && t != z && CornerOffset(NodeVertex(F.neighbour), z, t, &o1, &o2);
      if (fStyle != kStyle && MeshForStylePair(fStyle, kStyle) == kNone) return;
      const uint32_t outer = NewOutputVertex(o1.x, o1.y, fStyle, fStyle, 0, TessVertex::kNoMesh);
      const uint32_t second = two && outer != kNone ? NewOutputVertex(o2.x, o2.y, kStyle, kStyle, 0, TessVertex::kNoMesh) : kNone;
      if (outer == kNone || (two && second == kNone)) return;
      // contacts_ feeds the corner fan at z. Each band ties a record's edge to its outer copy. The
      // previous sector's band carries the mark as the far end.
      ok = contacts_.PushBack(Pair{z, outer}) && (!two || contacts_.PushBack(Pair{z, second})) && contacts_.PushBack(Pair{z, inner}) &&
           edgeBands_.PushBack(Pair{k, two ? second : outer}) && edgeBands_.PushBack(Pair{f, outer | kFringeMark});
    } else {
      ok = contacts_.PushBack(Pair{z, inner});
      // The same neighbour on both sides: an edge shared with a piece of another style.
      if (ok && !(nodes_[F.neighbour].meshVertex & kFringeMark)) {
        ok = sharedEdges_.PushBack(Pair{k, f});
        nodes_[K.node].meshVertex |= kFringeMark;
      }
    }
    if (!ok) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  // A corner fan needs three contacts.
  if (contacts_.Size() - contactsBefore < 3) contacts_.Shrink(contactsBefore);
}

// Runs at most 8 passes over every triangle list. It stops early after a pass in which no triangle
// moved a copy that sat off its outline position.
void TessellatorCore::FixInnerTriangles() {
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (uint64_t m = 0; m < triangles_.Size(); ++m) {
      TriangleList& list = triangles_[m];
      // The call comes before the OR so that it runs for every triangle, not just until the first
      // change.
      for (uint64_t t = 0; t < list.Size(); ++t) changed = FixInnerTriangle(list[t]) || changed;
    }
    if (!changed) return;
  }
}

// Works only on a triangle whose inner copies are turned or of zero area. The copy opposite the
// longest side moves toward its outline position. If the triangle is still turned, all three
// copies go back to their outline positions.
bool TessellatorCore::FixInnerTriangle(const Triangle& tri) {
  TessVertex* in[3];
  for (int k = 0; k < 3; ++k) in[k] = &outVertices_[InnerOf(tri.v[k])];
  auto inverted = [&] {
    return (in[2]->x - in[1]->x) * (in[1]->y - in[0]->y) - (in[1]->x - in[0]->x) * (in[2]->y - in[1]->y) >= 0.0f;
  };
  // Most triangles are the right way round: only a turned one looks its outline positions up.
  if (!inverted()) return false;
  const TessVertex* outline[3];
  for (int k = 0; k < 3; ++k) outline[k] = &outVertices_[NodeVertex(tri.v[k])];
  auto sq = [](const TessVertex* a, const TessVertex* b) { return (a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y); };
  const float ab = sq(in[0], in[1]), bc = sq(in[1], in[2]), ca = sq(in[2], in[0]);
  // The copy opposite the longest side goes back towards its outline position.
  int opposite, s0, s1;
  if (ab > bc && ab > ca) {
    opposite = 2, s0 = 0, s1 = 1;
  } else if (bc >= ab && bc > ca) {
    opposite = 0, s0 = 1, s1 = 2;
  } else {
    opposite = 1, s0 = 2, s1 = 0;
  }
  // The return value reports whether this copy was away from its outline position before the move.
  const bool moved = in[opposite]->x != outline[opposite]->x || in[opposite]->y != outline[opposite]->y;
  const float K = std::sqrt(ab + bc + ca);
  TessVertex* c = in[opposite];
  const TessVertex* o = outline[opposite];
  const float dx = o->x - c->x, dy = o->y - c->y;
  const float ex = in[s1]->x - in[s0]->x, ey = in[s1]->y - in[s0]->y;
  const float cross = dx * ey - dy * ex;
  bool placed = false;
  // u is where the line from the copy to its outline position crosses the line through the other
  // two copies.
  if (std::fabs(cross) >= K * intersectionEpsilon_ && cross != 0.0f) {
    const float u = ((in[s0]->x - c->x) * ey - (in[s0]->y - c->y) * ex) / cross;
    if (u > 0.0f && u < 1.0f) {
      const float px = c->x + u * dx, py = c->y + u * dy;
      // The copy is placed just past the crossing, an eighth of the way on. With c=(0,0), o=(8,0)
      // and u=0.5, it lands at (4.5,0).
      c->x = px + (o->x - px) / 8;
      c->y = py + (o->y - py) / 8;
      placed = true;
    }
  }
  if (!placed) {
    c->x = o->x;
    c->y = o->y;
  }
  if (inverted()) {
    for (int k = 0; k < 3; ++k) {
      in[k]->x = outline[k]->x;
      in[k]->y = outline[k]->y;
    }
  }
  return moved;
}

// Rewrites each piece's triangles from node indices into mesh vertices of their inner copies. Then
// come shared-edge quads, edge bands and corner fans, in that order, each skipped after a failure.
void TessellatorCore::ResolveAATriangles() {
  for (uint64_t i = 0; i < pieces_.Size() && !Failed(); ++i) {
    const Piece& piece = pieces_[i];
    if (piece.first == kNone || piece.triangleCount == 0) continue;
    const uint32_t m = piece.mesh, s = piece.style;
    // A piece whose style is its mesh's first style adds Flag_FullWeight to its vertices.
    const uint16_t flags = meshes_[m].Style1 == s ? TessVertex::Flag_FullCoverage | TessVertex::Flag_FullWeight : TessVertex::Flag_FullCoverage;
    TriangleList& list = triangles_[m];
    // The range is clipped to the list, so a piece never reaches beyond its mesh's triangles.
    for (uint64_t t = piece.firstTriangle; t < uint64_t(piece.firstTriangle) + piece.triangleCount && t < list.Size(); ++t) {
      Triangle tri = list[t];
      for (uint32_t& v : tri.v) {
        v = VertexForMesh(m, InnerOf(v), s, flags);
        if (v == kNone) return;
      }
      list[t] = tri;
    }
  }
  if (!Failed()) ResolveSharedEdges();
  if (!Failed()) ResolveEdgeBands();
  if (!Failed()) BuildCornerFans();
}

// Bridges the inner copies of two styles that meet along one outline edge, with a quad of two
// triangles in their shared mesh.
void TessellatorCore::ResolveSharedEdges() {
  for (uint64_t i = 0; i < sharedEdges_.Size() && !Failed(); ++i) {
    OutlineEdge r = outlineEdges_[sharedEdges_[i].a], q = outlineEdges_[sharedEdges_[i].b];
    uint32_t rs = r.sideStyle & kStyleBits, qs = q.sideStyle & kStyleBits;
    const uint32_t m = MeshForStylePair(rs, qs);
    if (m == kNone) return;
    const TessMesh mesh = meshes_[m];
    // r is made the record of the mesh's first style, unless that style is 0.
    if (mesh.Style1 != 0 && mesh.Style1 != rs) {
      std::swap(r, q);
      std::swap(rs, qs);
    }
    const bool same = (mesh.Flags1 & TessMesh::kComplex) == (mesh.Flags2 & TessMesh::kComplex);
    const uint16_t rFlags = same ? 10 : 42;
    // When the two styles differ in complexity, r's copies carry q's style as their second style.
    const uint32_t r1 = VertexForMeshStyles(m, InnerOf(r.node), rs, same ? rs : qs, rFlags, false);
    const uint32_t r2 = VertexForMeshStyles(m, InnerOf(r.neighbour), rs, same ? rs : qs, rFlags, false);
    const uint32_t q1 = VertexForMesh(m, InnerOf(q.node), qs, TessVertex::Flag_FullCoverage);
    const uint32_t q2 = VertexForMesh(m, InnerOf(q.neighbour), qs, TessVertex::Flag_FullCoverage);
    if (r1 == kNone || r2 == kNone || q1 == kNone || q2 == kNone) return;
    if (AppendMeshTriangle(m, r1, r2, q1)) AppendMeshTriangle(m, q2, q1, r2);
  }
}

// Joins each outline edge's two outer copies to its two inner copies. Each unmarked band looks up
// the band from the edge's other end by reversed key. For record node 5, neighbour 9, the key is
// (5<<32)|9 and the search is for (9<<32)|5.
void TessellatorCore::ResolveEdgeBands() {
  const uint64_t n = edgeBands_.Size();
  // Each band with its edge's key beside it, so that sorting and searching take no look-up: the
  // sort makes the same moves as it would on the bands alone.
  struct Band {
    uint64_t key;
    uint32_t edge, fringe;
  };
  ArenaBuffer<Band> sorted(work_);
  if (!sorted.Resize(n)) {
    Fail(Status_OutOfMemory);
    return;
  }
  Band* bands = sorted.Data();
  for (uint64_t i = 0; i < n; ++i) {
    const Pair p = edgeBands_[i];
    const OutlineEdge& e = outlineEdges_[p.a];
    bands[i] = {(uint64_t(e.node) << 32) | e.neighbour, p.a, p.b};
  }
  QuickSort(bands, 0, n, [](const Band& p, const Band& q) { return p.key < q.key; });
  for (uint64_t i = 0; i < n && !Failed(); ++i) {
    // Marked bands are far ends. They only ever become the matched partner, never start a search.
    if (bands[i].fringe & kFringeMark) continue;
    const OutlineEdge e = outlineEdges_[bands[i].edge];
    const uint64_t reverse = (uint64_t(e.neighbour) << 32) | e.node;
    const uint64_t lo = LowerBound(bands, 0, n, reverse, [](const Band& b, uint64_t k) { return b.key < k; });
    if (lo >= n || bands[lo].key != reverse) continue;
    const uint32_t s = e.sideStyle & kStyleBits;
    const uint32_t m = MeshForStyle(s);
    if (m == kNone) return;
    const bool first = meshes_[m].Style1 == s;
    const uint16_t inside = first ? 10 : 2, outside = first ? 8 : 0;
    const uint32_t F = VertexForMesh(m, InnerOf(e.node), s, inside);
    const uint32_t O = VertexForMesh(m, InnerOf(e.neighbour), s, inside);
    const uint32_t J = VertexForMesh(m, bands[i].fringe & kFringeIndex, s, outside);
    const uint32_t I = VertexForMesh(m, bands[lo].fringe & kFringeIndex, s, outside);
    if (F == kNone || O == kNone || J == kNone || I == kNone) return;
    // Both bands are marked so neither can form a second quad.
    bands[i].fringe |= kFringeMark;
    bands[lo].fringe |= kFringeMark;
    if (AppendMeshTriangle(m, F, O, J)) AppendMeshTriangle(m, I, J, O);
  }
}

// Each vertex's contacts were pushed together, so a run of equal vertex z forms one fan.
void TessellatorCore::BuildCornerFans() {
  const uint64_t n = contacts_.Size();
  for (uint64_t i = 0; i < n && !Failed();) {
    uint64_t j = i;
    while (j < n && contacts_[j].a == contacts_[i].a) ++j;
    AddCornerFan(contacts_[i].a, i, j);
    i = j;
  }
}

// Closes the corner at z. With three copies and one mesh shared by at least two of their style
// pairs, it emits a single triangle. Otherwise, it emits one triangle per adjacent pair of copies,
// with z itself as the third point.
void TessellatorCore::AddCornerFan(uint32_t z, uint64_t first, uint64_t end) {
  const uint64_t k = end - first;
  auto style = [this](uint32_t v) -> uint32_t { return outVertices_[v].Styles[0]; };
  auto flags = [this](uint32_t v) -> uint16_t { return outVertices_[v].Flags; };
  auto complexBits = [this](uint32_t m) { return (meshes_[m].Flags1 ^ meshes_[m].Flags2) & TessMesh::kComplex; };
  if (k == 3) {
    const uint32_t c[3] = {contacts_[first].b, contacts_[first + 1].b, contacts_[first + 2].b};
    const uint32_t m01 = MeshForStylePair(style(c[0]), style(c[1]));
    const uint32_t m12 = MeshForStylePair(style(c[1]), style(c[2]));
    const uint32_t m20 = MeshForStylePair(style(c[2]), style(c[0]));
    if (m01 == kNone || m12 == kNone || m20 == kNone) return;
    // If all three pairs fall in different meshes, m is kNone and the per-pair fan is used
    // instead.
    const uint32_t m = (m01 == m12 || m01 == m20) ? m01 : (m12 == m20 ? m12 : kNone);
    if (m != kNone) {
      uint32_t v[3];
      for (int i = 0; i < 3; ++i) {
        const uint32_t s = style(c[i]);
        // In a mesh of mixed complexity, a complex copy takes as its second style the next
        // non-complex copy's style, checking the next two.
        if (complexBits(m) && IsComplex(s)) {
          const uint32_t next = style(c[(i + 1) % 3]);
          const uint32_t other = IsComplex(next) ? style(c[(i + 2) % 3]) : next;
          v[i] = VertexForMeshStyles(m, c[i], s, other, uint16_t(flags(c[i]) | TessVertex::Flag_SecondStyle), false);
        } else {
          v[i] = VertexForMesh(m, c[i], s, flags(c[i]));
        }
        if (v[i] == kNone) return;
      }
      AppendMeshTriangle(m, v[0], v[1], v[2]);
      return;
    }
  }
  for (uint64_t i = 0; i < k && !Failed(); ++i) {
    const uint32_t prev = contacts_[first + (i + k - 1) % k].b, cur = contacts_[first + i].b;
    const uint32_t m = MeshForStylePair(style(prev), style(cur));
    if (m == kNone) return;
    const TessMesh mesh = meshes_[m];
    // a is the copy of the mesh's first style, or the previous copy when that style is 0.
    const bool prevFirst = mesh.Style1 == 0 || mesh.Style1 == style(prev);
    const uint32_t a = prevFirst ? prev : cur, b2 = prevFirst ? cur : prev;
    const uint16_t d = flags(a) & 2, o = flags(b2) & 2;
    uint32_t b;
    uint16_t aFlags;
    if (complexBits(m)) {
      b = style(b2);
      aFlags = uint16_t(d | 0x28);
    } else {
      b = style(a);
      aFlags = uint16_t(d | 8);
    }
    const bool mixed = ((mesh.Flags1 | mesh.Flags2) & TessMesh::kComplex) != 0;
    const bool both = d == 2 && o == 2;
    const uint16_t zFlags = mixed ? (both ? 38 : 37) : (both ? 18 : 17);
    const uint32_t J = VertexForMeshStyles(m, a, style(a), b, aFlags, false);
    const uint32_t K = VertexForMesh(m, b2, style(b2), o);
    // The fan's apex is the outline vertex z itself, not a copy.
    const uint32_t M = VertexForMeshStyles(m, z, style(a), mixed ? b : style(b2), zFlags, true);
    if (J == kNone || K == kNone || M == kNone) return;
    AppendMeshTriangle(m, J, K, M);
  }
}

}  // namespace Calyxa::Render
