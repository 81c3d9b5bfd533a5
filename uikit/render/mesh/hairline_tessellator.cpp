/*
 * Turns polyline paths into hairline meshes. Points come in through AddVertex, FinalizePath
 * records each path of two or more points, and Tessellate builds the mesh from all of them.
 * BuildGraph snaps points onto shared scanlines, splits paths into chains running down in y plus
 * horizontal pieces, and sweeps the scanlines, emitting centre vertices where chains start, end,
 * bend, meet horizontals or cross, and joining them with edges. Each edge is stored as two
 * half-edges keyed by direction; TraceFaces sorts them, walks them into contours and surrounds
 * each contour with a fringe of triangles. lastX_, lastY_ and lastVertex_ let consecutive requests
 * for one position reuse one vertex.
 */
#include "uikit/render/mesh/hairline_tessellator.h"

#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/quick_sort.h"
#include "uikit/render/mesh/turn_value.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// Grows with the angle of (dx, dy): 0 along +x, 0.5 along +y, -0.5 along -y, -1 along -x.
float PseudoAngle(float dx, float dy) {
  // Uses the squared cosine, signed by dx, in place of an angle: for (1, 1), q = 4 and c = 0.25,
  // giving 0.25. Exactly along -x it gives -1, and just above -x it approaches 1, so keys run from
  // -1 to 1 around the circle. A zero vector gets 0.
  const float q = 2.0f * (dx * dx + dy * dy);
  if (q == 0.0f) return 0.0f;
  float c = dx * dx / q;
  if (dx < 0.0f) c = -c;
  return dy > 0.0f ? (1.0f - c) - 0.5f : c - 0.5f;
}

// Turns a key by half a circle: 0.25 for (1, 1) becomes -0.75, which is what PseudoAngle gives for
// (-1, -1).
float OppositeKey(float key) {
  float k = key - 1.0f;
  if (k < -1.0f) k += 2.0f;
  return k;
}

}  // namespace

HairlineTessellator::HairlineTessellator(LinearArena* arena)
    : StrokeMeshBase(arena),
      points_(arena),
      paths_(arena),
      order_(arena),
      segments_(arena),
      chains_(arena),
      sortedChains_(arena),
      horizontals_(arena),
      active_(arena),
      snapshot_(arena),
      crossings_(arena),
      halfEdges_(arena),
      contour_(arena) {}

// Only the merge and intersection epsilons are taken here; no other field of the tolerances is
// read.
void HairlineTessellator::SetTolerances(const MeshTolerances& tolerances) {
  YMergeEpsilon = tolerances.Epsilon;
  IntersectionEpsilon = tolerances.IntersectionEpsilon;
}

// Drops input and output alike, unlike Tessellate, which keeps the points and paths it works from.
void HairlineTessellator::Clear() {
  ResetOutput();
  points_.Reset();
  paths_.Reset();
  order_.Reset();
  segments_.Reset();
  chains_.Reset();
  sortedChains_.Reset();
  horizontals_.Reset();
  active_.Reset();
  snapshot_.Reset();
  crossings_.Reset();
  halfEdges_.Reset();
  contour_.Reset();
  pathStart_ = 0;
}

// 0 when no point has been added.
float HairlineTessellator::GetLastX() const { return points_.IsEmpty() ? 0.0f : points_.Back().x; }
float HairlineTessellator::GetLastY() const { return points_.IsEmpty() ? 0.0f : points_.Back().y; }

void HairlineTessellator::AddVertex(float x, float y) {
  // Coordinates that are not finite would poison the sweep's order.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!points_.PushBack(Pt{x, y})) Fail();
}

// Repeats the path's first point so the polyline returns to it; an empty path gets nothing.
void HairlineTessellator::ClosePath() {
  if (points_.Size() > pathStart_) AddVertex(points_[pathStart_].x, points_[pathStart_].y);
}

void HairlineTessellator::FinalizePath(uint32_t, uint32_t, bool, bool) {
  const uint32_t count = uint32_t(points_.Size());
  // A path needs two points to hold a segment; its record keeps the first and last point index,
  // both inclusive. A shorter path's points are dropped, so the next path starts at the same
  // index.
  if (count >= pathStart_ + 2) {
    if (!paths_.PushBack(PathRec{pathStart_, count - 1})) Fail();
    pathStart_ = count;
  } else {
    points_.Shrink(pathStart_);
  }
}

uint32_t HairlineTessellator::EmitCentre(float x, float y) {
  // Only a repeat of the last emitted position is reused; earlier vertices at that place are not
  // searched.
  if (x == lastX_ && y == lastY_ && lastVertex_ != kNone) return lastVertex_;
  const uint32_t v = NewVertex(x, y, 1, true);
  lastX_ = x;
  lastY_ = y;
  lastVertex_ = v;
  return v;
}

void HairlineTessellator::AddEdge(uint32_t a, uint32_t b) {
  // Self-edges and edges to no vertex are skipped, so callers may pass a chain's lastVertex before
  // it has one.
  if (a == b || a == kNone || b == kNone || outOfMemory_) return;
  const Vertex& va = vertices_[a];
  const Vertex& vb = vertices_[b];
  const float key = PseudoAngle(vb.x - va.x, vb.y - va.y);
  // Both directions go in, the reverse keyed half a turn away, so each edge can be walked from
  // either end.
  if (!halfEdges_.PushBack(HalfEdge{a, b, key}) || !halfEdges_.PushBack(HalfEdge{b, a, OppositeKey(key)})) Fail();
}

void HairlineTessellator::AddChain(uint32_t firstSeg, uint32_t endSeg) {
  const Segment& s = segments_[firstSeg];
  const Chain c{firstSeg, endSeg, points_[s.from].y, points_[s.from].x, s.dxdy, 0, kNone, kNone};
  // sortedChains_ gets the chain's index, to be ordered later by where the chain starts.
  if (!chains_.PushBack(c) || !sortedChains_.PushBack(uint32_t(chains_.Size() - 1))) Fail();
}

void HairlineTessellator::AddRuns(const PathRec& path) {
  auto dir = [&](uint32_t i) {
    const float dy = points_[i + 1].y - points_[i].y;
    return dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
  };
  // Groups consecutive segments with the same y direction. For points with y 0, 1, 2, 1, segments
  // 0-1 and 1-2 form one chain, and 2-3 rises, so its chain holds the segment from point 3 to
  // point 2. Level segments become horizontal pieces unless their ends coincide.
  uint32_t i = path.first;
  while (i < path.last && !outOfMemory_) {
    const int d = dir(i);
    if (d == 0) {
      const Pt a = points_[i], b = points_[i + 1];
      if (a.x != b.x && !horizontals_.PushBack(Horizontal{std::min(a.x, b.x), std::max(a.x, b.x), a.y, kNone, kNone})) {
        Fail();
      }
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < path.last && dir(j) == d) ++j;
    const uint32_t first = uint32_t(segments_.Size());
    for (uint32_t k = 0; k < j - i; ++k) {
      // Chains run downwards (increasing y): a rising run is walked backwards.
      const uint32_t from = d > 0 ? i + k : j - k, to = d > 0 ? i + k + 1 : j - k - 1;
      const Pt a = points_[from], b = points_[to];
      // The slope is finite because a run never holds a level segment.
      if (!segments_.PushBack(Segment{from, to, (b.x - a.x) / (b.y - a.y)})) Fail();
    }
    if (!outOfMemory_) AddChain(first, uint32_t(segments_.Size()));
    i = j;
  }
}

// An endpoint y returns the stored x without rounding, and a finished chain stays at its bottom
// point for every later y.
float HairlineTessellator::ChainXAt(const Chain& c, float y) const {
  const Segment& s = segments_[c.seg];
  const Pt a = points_[s.from], b = points_[s.to];
  if (y == a.y) return a.x;
  if (y == b.y || (c.flags & Chain_Finished)) return b.x;
  return a.x + (y - a.y) * s.dxdy;
}

uint32_t HairlineTessellator::ChainVertexAt(Chain& c, float y) {
  const float x = ChainXAt(c, y);
  // A crossing's second chain lands on the first one's vertex.
  const float tolerance = std::max(YMergeEpsilon * std::fabs(x), 1e-5f * (1.0f + std::fabs(x)));
  if (y == lastY_ && lastVertex_ != kNone && std::fabs(x - lastX_) <= tolerance) return lastVertex_;
  return EmitCentre(x, y);
}

// For each horizontal piece on this scanline spanning the chain's x, the chain's scan vertex is
// joined to the rightmost vertex found on the piece so far. Chains are visited in increasing top
// x, so the vertices along a piece are linked left to right, and left keeps the first.
void HairlineTessellator::ConnectHorizontals(Chain& c, float y, uint64_t hFirst, uint64_t hEnd) {
  if (hFirst == hEnd) return;
  const float x = ChainXAt(c, y);
  for (uint64_t h = hFirst; h < hEnd; ++h) {
    Horizontal& piece = horizontals_[h];
    if (!(x >= piece.minX && x <= piece.maxX)) continue;
    if (c.scanVertex == kNone) c.scanVertex = EmitCentre(x, y);
    if (piece.right == kNone) {
      piece.left = piece.right = c.scanVertex;
    } else if (piece.right != c.scanVertex) {
      AddEdge(piece.right, c.scanVertex);
      piece.right = c.scanVertex;
    }
  }
}

void HairlineTessellator::BuildGraph() {
  // Scanlines: points within the relative epsilon of the previous scanline join it.
  const uint64_t pointCount = points_.Size();
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (!order_.PushBack(i)) return Fail();
  }
  QuickSort(order_, 0, pointCount, [this](uint32_t a, uint32_t b) { return points_[a].y < points_[b].y; });
  ArrayPaged<float, 16, 16> scan(arena_);
  float b = -1e30f;
  for (uint64_t k = 0; k < pointCount; ++k) {
    Pt& p = points_[order_[k]];
    // Snapping compares with the first y of the current scanline, so a cluster cannot creep: with
    // epsilon 0.001, y 100, 100.05 and 100.12 give 100, 100 and a new scanline at 100.12. At y 0
    // only equal values merge.
    if (p.y - b > std::fabs(p.y) * YMergeEpsilon) {
      b = p.y;
      if (!scan.PushBack(b)) return Fail();
    } else {
      p.y = b;
    }
  }
  // Runs are split after snapping, so segments made level by it become horizontal pieces.
  for (uint64_t i = 0; i < paths_.Size(); ++i) AddRuns(paths_[i]);
  if (outOfMemory_) return;
  QuickSort(horizontals_, 0, horizontals_.Size(), [](const Horizontal& a, const Horizontal& c) { return a.y < c.y; });
  // Chains are ordered by start y, then top x, then bottom x, so they enter the sweep in order.
  QuickSort(sortedChains_, 0, sortedChains_.Size(), [this](uint32_t a, uint32_t c) {
    const Chain& ca = chains_[a];
    const Chain& cb = chains_[c];
    if (ca.startY != cb.startY) return ca.startY < cb.startY;
    if (ca.xTop != cb.xTop) return ca.xTop < cb.xTop;
    return ca.xBot < cb.xBot;
  });

  uint64_t nextChain = 0, hCursor = 0;
  for (uint64_t s = 0; s < scan.Size() && !outOfMemory_; ++s) {
    const float y0 = scan[s];
    // The last scanline has no band below it, so both x values are taken at y0.
    const float y1 = s + 1 < scan.Size() ? scan[s + 1] : y0;
    // Update the active chains, then merge in those that start here.
    for (uint64_t k = 0; k < active_.Size(); ++k) {
      Chain& c = chains_[active_[k]];
      c.flags &= ~uint32_t(Chain_Entered);
      c.scanVertex = kNone;
      const Segment& seg = segments_[c.seg];
      // A chain whose segment ends on this scanline moves to its next segment, or is marked
      // finished when it has none; in both cases it counts as entered here.
      if (points_[seg.to].y == y0) {
        if (c.seg + 1 < c.segEnd) {
          ++c.seg;
          c.flags |= Chain_Entered;
        } else {
          c.flags |= Chain_Finished | Chain_Entered;
        }
      }
      c.xTop = ChainXAt(c, y0);
      c.xBot = ChainXAt(c, y1);
    }
    while (nextChain < sortedChains_.Size() && chains_[sortedChains_[nextChain]].startY == y0) {
      Chain& c = chains_[sortedChains_[nextChain]];
      c.flags = Chain_Entered;
      c.scanVertex = kNone;
      c.xTop = ChainXAt(c, y0);
      c.xBot = ChainXAt(c, y1);
      if (!active_.PushBack(sortedChains_[nextChain])) return Fail();
      ++nextChain;
    }
    // active_ was left in the bottom order of the previous band, which is this band's top order
    // for carried chains, so the insertion sort has little to move; ties on top x go by bottom x.
    InsertionSort(active_, 0, active_.Size(), [this](uint32_t a, uint32_t c) {
      const Chain& ca = chains_[a];
      const Chain& cb = chains_[c];
      return ca.xTop < cb.xTop || (ca.xTop == cb.xTop && ca.xBot < cb.xBot);
    });
    // The list as it stands is visited at y0; the unfinished chains are then put in their order
    // at y1, every exchange of neighbours being a crossing inside the band.
    snapshot_.Clear();
    for (uint64_t k = 0; k < active_.Size(); ++k) {
      if (!snapshot_.PushBack(active_[k])) return Fail();
    }
    uint64_t kept = 0;
    for (uint64_t k = 0; k < active_.Size(); ++k) {
      // Finished chains leave the active list but stay in the snapshot, so their end vertex is
      // still emitted on this scanline.
      if (!(chains_[active_[k]].flags & Chain_Finished)) active_[kept++] = active_[k];
    }
    active_.Shrink(kept);
    crossings_.Clear();
    for (uint64_t i = 1; i < active_.Size(); ++i) {
      // Each exchange finds where the two straight pieces meet, from the gap at y0 over the change
      // in the gap. For y0 = 0, y1 = 10, a from x 0 to 10 and c from 10 to 0: t = -20 and y = 0 +
      // (0 - 10) * 10 / -20 = 5. The result is clamped into the band, and order keeps the finding
      // sequence for ties.
      for (uint64_t j = i; j > 0 && chains_[active_[j]].xBot < chains_[active_[j - 1]].xBot; --j) {
        const Chain& a = chains_[active_[j - 1]];
        const Chain& c = chains_[active_[j]];
        const float t = (c.xBot - c.xTop) - (a.xBot - a.xTop);
        float y = t == 0.0f ? y0 : (a.xTop - c.xTop) * (y1 - y0) / t + y0;
        y = std::min(std::max(y, y0), y1);
        const uint32_t order = uint32_t(crossings_.Size());
        if (!crossings_.PushBack(Crossing{active_[j - 1], active_[j], y, order})) return Fail();
        std::swap(active_[j], active_[j - 1]);
      }
    }
    // Horizontal pieces of this scanline.
    while (hCursor < horizontals_.Size() && horizontals_[hCursor].y < y0) ++hCursor;
    // Pieces on scanlines already passed were skipped just above; hEnd closes the range of pieces
    // on this one.
    uint64_t hEnd = hCursor;
    while (hEnd < horizontals_.Size() && horizontals_[hEnd].y == y0) ++hEnd;
    for (uint64_t k = 0; k < snapshot_.Size(); ++k) {
      Chain& c = chains_[snapshot_[k]];
      const Segment& seg = segments_[c.seg];
      // A finished chain gets a vertex at its end point and an entered one at its new segment's
      // start, when that point lies on this scanline; otherwise the chain passes through without a
      // vertex.
      if (c.flags & Chain_Finished) {
        if (points_[seg.to].y == y0) c.scanVertex = EmitCentre(points_[seg.to].x, y0);
      } else if (c.flags & Chain_Entered) {
        if (points_[seg.from].y == y0) c.scanVertex = EmitCentre(points_[seg.from].x, y0);
      }
      ConnectHorizontals(c, y0, hCursor, hEnd);
      // A chain's first vertex gets no edge, because its lastVertex is still none, which AddEdge
      // ignores.
      if (c.scanVertex != kNone && c.scanVertex != c.lastVertex) {
        AddEdge(c.lastVertex, c.scanVertex);
        c.lastVertex = c.scanVertex;
      }
    }
    for (uint64_t h = hCursor; h < hEnd; ++h) {
      Horizontal& piece = horizontals_[h];
      // A piece no chain touched becomes one edge; otherwise each end is joined to the outermost
      // chain vertex when that vertex is not already at the end.
      if (piece.left == kNone) {
        const uint32_t a = EmitCentre(piece.minX, y0);
        AddEdge(a, EmitCentre(piece.maxX, y0));
        continue;
      }
      if (vertices_[piece.left].x != piece.minX) AddEdge(EmitCentre(piece.minX, y0), piece.left);
      if (vertices_[piece.right].x != piece.maxX) AddEdge(piece.right, EmitCentre(piece.maxX, y0));
    }
    hCursor = hEnd;
    // Crossings inside the band, in the order of their y so that every chain walks down.
    SortCrossings();
    for (uint64_t k = 0; k < crossings_.Size(); ++k) {
      const Crossing cr = crossings_[k];
      // Crossings clamped to the top of the band are skipped, and the test also drops a NaN y.
      if (!(cr.y > y0)) continue;
      for (uint32_t chainIndex : {cr.a, cr.b}) {
        Chain& c = chains_[chainIndex];
        // Each of the two chains gets a vertex at the crossing and an edge to it from its previous
        // vertex.
        const uint32_t v = ChainVertexAt(c, cr.y);
        if (v != c.lastVertex) {
          AddEdge(c.lastVertex, v);
          c.lastVertex = v;
        }
      }
    }
  }
}

void HairlineTessellator::SortCrossings() {
  // In order of y, crossings at one y in the order they were found: the stable order an insertion
  // sort gives, in n log n (a band can hold thousands of crossings, which insertion took quadratic
  // time over). A crossing whose y is NaN (from an overflowing slope) compares with nothing, so
  // an insertion sort leaves it in place and sorts the runs between such crossings on their own;
  // so does this.
  const uint64_t n = crossings_.Size();
  uint64_t first = 0;
  for (uint64_t i = 0; i <= n; ++i) {
    if (i < n && !std::isnan(crossings_[i].y)) continue;
    QuickSort(crossings_, first, i, [](const Crossing& a, const Crossing& c) {
      return a.y < c.y || (a.y == c.y && a.order < c.order);
    });
    first = i + 1;
  }
}

// Needs halfEdges_ sorted by origin, as TraceFaces leaves it; the visited bit is masked so marked
// edges still sort by their origin.
uint64_t HairlineTessellator::FindFirstFrom(uint32_t vertex) const {
  return LowerBound(halfEdges_, 0, halfEdges_.Size(), vertex,
                    [](const HalfEdge& e, uint32_t v) { return (e.from & ~kVisited) < v; });
}

void HairlineTessellator::TraceContour(uint64_t start) {
  contour_.Clear();
  const uint64_t total = halfEdges_.Size();
  uint64_t h = start;
  // Every step visits a half-edge: a walk can never take more steps than there are.
  for (uint64_t steps = 0; steps <= total; ++steps) {
    HalfEdge& he = halfEdges_[h];
    const uint32_t from = he.from & ~kVisited;
    // Consecutive vertices at the same coordinates are kept once in the contour.
    const bool samePlace = !contour_.IsEmpty() && vertices_[contour_.Back()].x == vertices_[from].x &&
                           vertices_[contour_.Back()].y == vertices_[from].y;
    if (!samePlace && !contour_.PushBack(from)) return Fail();
    // The visited bit lives in from, which is why every read of from masks it.
    he.from |= kVisited;
    const uint32_t to = he.to;
    const uint64_t lo = FindFirstFrom(to);
    uint64_t hi = lo;
    while (hi < total && (halfEdges_[hi].from & ~kVisited) == to) ++hi;
    const uint64_t count = hi - lo;
    uint64_t next;
    // A vertex with no way out ends the walk.
    if (count == 0) {
      break;
    } else if (count == 1) {
      next = lo;
    } else if (count == 2) {
      const HalfEdge& e0 = halfEdges_[lo];
      const HalfEdge& e1 = halfEdges_[lo + 1];
      // With two ways out to one vertex, the walk takes the first unless it is visited; otherwise
      // it takes the one that does not lead straight back to from.
      if (e0.to == e1.to) {
        next = (e0.from & kVisited) ? lo + 1 : lo;
      } else {
        next = e0.to == from ? lo + 1 : lo;
      }
    } else {
      // With more ways out, it finds the edge leading back to from and tries the others in key
      // order after it, wrapping round; it takes the first that is the start or unvisited, and
      // stops when none is.
      uint64_t back = lo;
      while (back < hi && halfEdges_[back].to != from) ++back;
      if (back == hi) back = lo;
      next = hi;
      for (uint64_t k = 1; k < count; ++k) {
        const uint64_t cand = lo + (back - lo + k) % count;
        if (cand == start || !(halfEdges_[cand].from & kVisited)) {
          next = cand;
          break;
        }
      }
      if (next == hi) break;
    }
    // Reaching the start closes the contour; reaching an edge already visited ends it.
    if (next == start) break;
    if (halfEdges_[next].from & kVisited) break;
    h = next;
  }
  // A closing vertex equal to the first is dropped, so each corner appears once.
  if (contour_.Size() >= 2) {
    const Vertex& first = vertices_[contour_[0]];
    const Vertex& last = vertices_[contour_.Back()];
    if (first.x == last.x && first.y == last.y) contour_.PopBack();
  }
}

// For each contour vertex C between P and N, pin and pout are C offset by w along the normals of
// the incoming and outgoing edges. Each corner gets one or two fringe vertices, chosen from e, the
// cross product kk and the distance to where the offset lines cross; consecutive corners are
// joined by two triangles spanning the centre edge and its fringe.
void HairlineTessellator::EmitFringe(float w) {
  const uint64_t m = contour_.Size();
  if (m < 2) return;
  const float aw = std::fabs(w);
  uint32_t firstOfFirst = kNone, lastOfPrev = kNone, prevCentre = kNone;
  for (uint64_t k = 0; k < m && !outOfMemory_; ++k) {
    // The loop starts at the last contour vertex, so that corner's fringe is made first and joined
    // back to after the loop.
    const uint64_t ci = (m - 1 + k) % m;
    const uint32_t cv = contour_[ci];
    const Vertex& P = vertices_[contour_[(ci + m - 1) % m]];
    const Vertex& C = vertices_[cv];
    const Vertex& N = vertices_[contour_[(ci + 1) % m]];
    const float cx = C.x, cy = C.y;
    float lin = std::hypot(cx - P.x, cy - P.y), lout = std::hypot(N.x - cx, N.y - cy);
    // Zero-length edges get a tiny length so the divisions below stay finite.
    if (!(lin > 0.0f)) lin = 1e-6f;
    if (!(lout > 0.0f)) lout = 1e-6f;
    const float e = TurnValue(P.x, P.y, cx, cy, N.x, N.y, lin, lout);
    const float inX = (cx - P.x) / lin, inY = (cy - P.y) / lin, outX = (N.x - cx) / lout, outY = (N.y - cy) / lout;
    const float pinX = cx + w * (P.y - cy) / lin, pinY = cy + w * (cx - P.x) / lin;
    const float poutX = cx + w * (cy - N.y) / lout, poutY = cy + w * (N.x - cx) / lout;
    uint32_t first, last;
    // A small e gives one vertex on the normal of the longer edge, the outgoing one on a tie.
    if (std::fabs(e) < 0.125f) {
      first = last = lin <= lout ? NewVertex(poutX, poutY, 1, false) : NewVertex(pinX, pinY, 1, false);
    } else {
      const float kk = (N.y - cy) * (cx - P.x) - (N.x - cx) * (cy - P.y);
      // When kk is small against the summed edge length, the fringe is pushed |w| along each edge
      // and the gap at C is filled with a triangle.
      if ((lin + lout) * IntersectionEpsilon > std::fabs(kk)) {
        first = NewVertex(pinX + aw * inX, pinY + aw * inY, 1, false);
        last = NewVertex(poutX - aw * outX, poutY - aw * outY, 1, false);
        AddTriangle(cv, first, last);
      } else {
        // The crossing of the two offset lines.
        const float denom = inX * outY - inY * outX;
        const float t = denom != 0.0f ? ((poutX - pinX) * outY - (poutY - pinY) * outX) / denom : 0.0f;
        const float xx = pinX + inX * t, xy = pinY + inY * t;
        const float l = std::hypot(xx - cx, xy - cy);
        // The crossing of the offset lines becomes the single fringe vertex only when it is near:
        // beyond min(lin, lout) / e for positive e the plain offset points are used, and beyond
        // -4w for other e both are pushed 2|w| along the edges with a filling triangle.
        if (e > 0.0f && l > std::min(lin, lout) / e) {
          first = NewVertex(pinX, pinY, 1, false);
          last = NewVertex(poutX, poutY, 1, false);
        } else if (e <= 0.0f && l > -4.0f * w) {
          first = NewVertex(pinX + 2.0f * aw * inX, pinY + 2.0f * aw * inY, 1, false);
          last = NewVertex(poutX - 2.0f * aw * outX, poutY - 2.0f * aw * outY, 1, false);
          AddTriangle(cv, first, last);
        } else {
          first = last = NewVertex(xx, xy, 1, false);
        }
      }
    }
    if (k == 0) {
      firstOfFirst = first;
    } else {
      AddTriangle(prevCentre, lastOfPrev, first);
      AddTriangle(prevCentre, first, cv);
    }
    prevCentre = cv;
    lastOfPrev = last;
  }
  // Joins the last corner's fringe back to the first one made, which belongs to contour_[m - 1].
  const uint32_t firstCentre = contour_[m - 1];
  AddTriangle(prevCentre, lastOfPrev, firstOfFirst);
  AddTriangle(prevCentre, firstOfFirst, firstCentre);
}

void HairlineTessellator::TraceFaces() {
  const uint64_t n = halfEdges_.Size();
  // Sorted by origin then key, so each vertex's ways out lie together in angle order, as
  // FindFirstFrom and TraceContour need; no visited bit is set yet.
  QuickSort(halfEdges_, 0, n, [](const HalfEdge& a, const HalfEdge& b) {
    return a.from < b.from || (a.from == b.from && a.key < b.key);
  });
  uint64_t kept = 0;
  // Edges added twice between one pair of vertices have equal keys, sort next to each other and
  // are kept once.
  for (uint64_t i = 0; i < n; ++i) {
    if (kept && halfEdges_[kept - 1].from == halfEdges_[i].from && halfEdges_[kept - 1].to == halfEdges_[i].to) continue;
    halfEdges_[kept++] = halfEdges_[i];
  }
  halfEdges_.Shrink(kept);
  // Each edge is stored both ways, so a lone segment a-b traces as the contour a, b and gets a
  // fringe around it.
  for (uint64_t i = 0; i < kept && !outOfMemory_; ++i) {
    if (halfEdges_[i].from & kVisited) continue;
    TraceContour(i);
    // A width that is not finite would put every fringe vertex at infinity.
    EmitFringe(std::isfinite(FringeWidth) ? -FringeWidth : -0.5f);
  }
}

// Points and paths are kept; everything derived from them is rebuilt. Bounds start empty with min
// above max, and the last-vertex sentinel keeps the first EmitCentre from reusing anything.
void HairlineTessellator::Tessellate() {
  if (outOfMemory_) return;
  vertices_.Clear();
  triangles_.Clear();
  halfEdges_.Clear();
  order_.Clear();
  segments_.Clear();
  chains_.Clear();
  sortedChains_.Clear();
  horizontals_.Clear();
  active_.Clear();
  bounds_ = RectF{1e30f, 1e30f, -1e30f, -1e30f};
  lastX_ = lastY_ = -1e30f;
  lastVertex_ = kNone;
  BuildGraph();
  // Fewer than two half-edges means no edge was made, so there is nothing to trace.
  if (outOfMemory_ || halfEdges_.Size() < 2) return;
  TraceFaces();
}

}  // namespace Calyxa::Render
