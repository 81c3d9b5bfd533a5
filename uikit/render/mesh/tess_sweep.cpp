// The tessellator's sweep: the input vertices are sorted into scan lines, every path is cut into
// chains that are monotone in y, and the beams between neighbouring scan lines are walked from
// the top down with the chains crossing each beam kept in left-to-right order. Crossings inside
// a beam become events of their own, and at every event the fill rule tells which style lies
// between two neighbouring chains; the piece builder takes it from there.

#include "uikit/render/mesh/quick_sort.h"
#include "uikit/render/mesh/tessellator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Calyxa::Render {

namespace {
constexpr unsigned kBeamNewChains = 1;
constexpr unsigned kBeamChainsEnded = 2;
}  // namespace

uint32_t TessellatorCore::LowerVertex(const Chain& chain) const {
  return uint32_t(int64_t(segments_[chain.curSeg].vertex) + chain.dir);
}

float TessellatorCore::SegmentXAt(uint32_t seg, const Chain& chain, float y) const {
  const uint32_t u = segments_[seg].vertex;
  const Point upper = vertices_[u];
  const Point lower = vertices_[uint32_t(int64_t(u) + chain.dir)];
  if (y >= lower.y) return lower.x;
  if (y <= upper.y) return upper.x;
  const float x = upper.x + (y - upper.y) * segments_[seg].slope;
  // Rounding never takes the point off its segment's span, nor does an overflow (coordinates
  // near the float range) make it NaN.
  const float lo = upper.x < lower.x ? upper.x : lower.x;
  const float hi = upper.x < lower.x ? lower.x : upper.x;
  return !(x >= lo) ? lo : (x > hi ? hi : x);
}

void TessellatorCore::Monotonize() {
  if (vertices_.IsEmpty() || paths_.IsEmpty()) return;
  if (!styleCounters_.Resize(uint64_t(largestStyle_) + 1) || !countedStyles_.Resize(uint64_t(largestStyle_) + 1) ||
      !countedPlace_.Resize(uint64_t(largestStyle_) + 1)) {
    Fail(Status_OutOfMemory);
    return;
  }
  countedCount_ = 0;
  if (!BuildScanLines()) return;
  for (uint64_t i = 0; i < paths_.Size() && !Failed(); ++i) BuildChains(paths_[i]);
  if (Failed() || chains_.IsEmpty()) return;
  if (!sortedChains_.Resize(chains_.Size())) {
    Fail(Status_OutOfMemory);
    return;
  }
  for (uint64_t i = 0; i < chains_.Size(); ++i) sortedChains_[i] = &chains_[i];
  // Until the sweep reaches a chain, its x bottom holds the slope of its first segment.
  QuickSort(sortedChains_, 0, sortedChains_.Size(), [](const Chain* a, const Chain* b) {
    if (a->yTop != b->yTop) return a->yTop < b->yTop;
    if (a->xTop != b->xTop) return a->xTop < b->xTop;
    return a->xBottom < b->xBottom;
  });

  const uint64_t chainCount = sortedChains_.Size();
  uint64_t c = 0;
  float d = vertices_[scanLines_[0]].y;
  for (uint64_t line = 0; line < scanLines_.Size() && !Failed(); ++line) {
    const float e = line + 1 < scanLines_.Size() ? vertices_[scanLines_[line + 1]].y : d;
    uint64_t j = c;
    while (j < chainCount && !(sortedChains_[j]->yTop > d)) ++j;
    const unsigned f = ProcessScanBeam(d, e, c, j - c);
    if (Failed()) return;
    if (!intersections_.IsEmpty()) {
      SweepIntersections(d, e, f);
    } else {
      if (f) ComputeStyles(active_);
      EmitEvent(active_, d);
    }
    if (f & kBeamChainsEnded) {
      uint64_t kept = 0;
      for (uint64_t i = 0; i < active_.Size(); ++i) {
        if (!(active_[i]->flags & Chain_Ended)) active_[kept++] = active_[i];
      }
      active_.Shrink(kept);
    }
    c = j;
    d = e;
  }
}

bool TessellatorCore::BuildScanLines() {
  // The vertices by y, each with its y beside it so that comparing takes no look-up: the sort
  // makes the same moves as it would on the indices alone.
  struct Entry {
    float y;
    uint32_t vertex;
  };
  ArenaBuffer<Entry> order(work_);
  const uint64_t n = vertices_.Size();
  if (!order.Resize(n)) {
    Fail(Status_OutOfMemory);
    return false;
  }
  Entry* entries = order.Data();
  for (uint64_t i = 0; i < n; ++i) entries[i] = {vertices_[i].y, uint32_t(i)};
  QuickSort(entries, 0, n, [](const Entry& a, const Entry& b) { return a.y < b.y; });
  float last = -1e30f;
  for (uint64_t i = 0; i < n; ++i) {
    Point& v = vertices_[entries[i].vertex];
    // Within the epsilon a vertex joins the line above it, and keeps that y from here on.
    if (v.y - last > std::fabs(v.y) * epsilon_) {
      if (!scanLines_.PushBack(entries[i].vertex)) {
        Fail(Status_OutOfMemory);
        return false;
      }
      last = v.y;
    } else {
      v.y = last;
    }
  }
  return true;
}

void TessellatorCore::BuildChains(const PathRecord& path) {
  const uint32_t first = path.first, last = path.last;
  auto y = [this](uint32_t i) { return vertices_[i].y; };
  // Runs downwards in path order.
  for (uint32_t a = first; a < last;) {
    if ((a == first || y(a) <= y(a - 1)) && y(a) < y(a + 1)) {
      uint32_t e = a + 1;
      while (e < last && y(e + 1) > y(e)) ++e;
      AddChain(a, e - a, +1, path.left, path.right);
      a = e;
    } else {
      ++a;
    }
  }
  // Runs downwards against path order.
  for (uint32_t e = last; e > first;) {
    if (y(e) < y(e - 1) && (e == last || y(e) <= y(e + 1))) {
      uint32_t k = e - 1;
      while (k > first && y(k - 1) > y(k)) --k;
      AddChain(e, e - k, -1, path.left, path.right);
      e = k;
    } else {
      --e;
    }
  }
}

void TessellatorCore::AddChain(uint32_t a, uint32_t n, int dir, uint32_t left, uint32_t right) {
  if (Failed()) return;
  const uint64_t firstSeg = segments_.Size();
  for (uint32_t k = 0; k < n; ++k) {
    const Point p = vertices_[a];
    const Point q = vertices_[uint32_t(int64_t(a) + dir)];
    if (!segments_.PushBack(Segment{a, (q.x - p.x) / (q.y - p.y)})) {
      Fail(Status_OutOfMemory);
      return;
    }
    a = uint32_t(int64_t(a) + dir);
  }
  Chain* chain = chains_.Push();
  if (!chain) {
    Fail(Status_OutOfMemory);
    return;
  }
  const Point top = vertices_[segments_[firstSeg].vertex];
  *chain = Chain{uint32_t(firstSeg), uint32_t(segments_.Size() - 1), top.y, top.x, segments_[firstSeg].slope,
                 int16_t(dir), 0, uint16_t(left), uint16_t(right), 0, 0, -1, 0, kNone, kNone};
}

unsigned TessellatorCore::ProcessScanBeam(float a, float b, uint64_t s, uint64_t n) {
  moving_.Clear();
  unsigned result = n > 0 ? kBeamNewChains : 0;
  for (uint64_t i = 0; i < active_.Size(); ++i) {
    Chain& chain = *active_[i];
    chain.flags &= uint16_t(~Chain_OnLine);
    const uint32_t v = LowerVertex(chain);
    if (vertices_[v].y != a) {
      chain.xTop = chain.xBottom;
    } else if (chain.curSeg < chain.lastSeg) {
      ++chain.curSeg;
      chain.xTop = vertices_[segments_[chain.curSeg].vertex].x;
      chain.flags |= Chain_OnLine;
    } else {
      chain.flags |= Chain_Ended | Chain_OnLine;
      chain.xTop = chain.xBottom;
      result |= kBeamChainsEnded;
      continue;
    }
    chain.xBottom = SegmentXAt(chain.curSeg, chain, b);
    if (!moving_.PushBack(uint32_t(i))) {
      Fail(Status_OutOfMemory);
      return result;
    }
  }
  if (n) {
    for (uint64_t k = s; k < s + n; ++k) {
      Chain& chain = *sortedChains_[k];
      chain.flags = Chain_OnLine;
      chain.xTop = vertices_[segments_[chain.curSeg].vertex].x;
      chain.xBottom = SegmentXAt(chain.curSeg, chain, b);
    }
    // The new chains (in order among themselves) merge into the active list from the back.
    working_.Clear();
    if (!working_.Resize(active_.Size() + n)) {
      Fail(Status_OutOfMemory);
      return result;
    }
    uint64_t i = active_.Size(), k = s + n, out = working_.Size();
    while (k > s) {
      const Chain* fresh = sortedChains_[k - 1];
      if (i > 0) {
        const Chain* old = active_[i - 1];
        const bool freshFirst = fresh->xTop < old->xTop || (fresh->xTop == old->xTop && fresh->xBottom <= old->xBottom);
        if (freshFirst) {
          working_[--out] = active_[--i];
          continue;
        }
      }
      working_[--out] = sortedChains_[--k];
    }
    while (i > 0) working_[--out] = active_[--i];
    std::swap(active_, working_);
    moving_.Clear();
    for (uint64_t m = 0; m < active_.Size(); ++m) {
      if (!(active_[m]->flags & Chain_Ended) && !moving_.PushBack(uint32_t(m))) {
        Fail(Status_OutOfMemory);
        return result;
      }
    }
  }
  intersections_.Clear();
  // Crossings: the chains are put in order of their x at the bottom; every swap is a crossing.
  bool snapshot = false;
  for (uint64_t m = 1; m < moving_.Size(); ++m) {
    for (uint64_t k = m; k > 0; --k) {
      Chain*& left = active_[moving_[k - 1]];
      Chain*& right = active_[moving_[k]];
      if (!(right->xBottom < left->xBottom)) break;
      if (!snapshot) {
        SnapshotActive();
        snapshot = true;
        if (Failed()) return result;
      }
      RecordCrossing(left, right, a, b);
      if (Failed()) return result;
      std::swap(left, right);
    }
  }
  if (intersections_.Size() < 2) return result;
  // By y, crossings at one y in the order they were found. A band can hold thousands of crossings
  // (many overlapping strokes), which an insertion sort took quadratic time over; the order of
  // detection as the second key gives the stable order in n log n. No y is NaN: RecordCrossing
  // clamps it to the band.
  QuickSort(intersections_, 0, intersections_.Size(), [](const Intersection& p, const Intersection& q) {
    return p.y < q.y || (p.y == q.y && p.order < q.order);
  });
  // Crossings closer in y than the rounding of their computation are one event: several chains
  // through one point must be reordered together, not pair by pair in an order rounding picked.
  // With the epsilon on, closer than that too.
  const float apart = (b - a) * 1e-5f;
  float p = a;
  for (uint64_t i = 0; i < intersections_.Size(); ++i) {
    Intersection& x = intersections_[i];
    if ((snap_ && std::fabs(p) * epsilon_ > x.y - p) || x.y - p <= apart) x.y = p;
    p = x.y;
  }
  return result;
}

void TessellatorCore::RecordCrossing(Chain* A, Chain* B, float a, float b) {
  const float l = (B->xBottom - B->xTop) - (A->xBottom - A->xTop);
  float m = l != 0.0f ? a + (A->xTop - B->xTop) * (b - a) / l : a;
  if (!(m > a)) m = a;  // also catches a NaN from a vanishing l
  if (m > b) m = b;
  const uint32_t order = uint32_t(intersections_.Size());
  if (!intersections_.PushBack(Intersection{uint32_t(A->snapPos), uint32_t(B->snapPos), m, order})) Fail(Status_OutOfMemory);
}

void TessellatorCore::SnapshotActive() {
  working_.Clear();
  positionMap_.Clear();
  if (!working_.Resize(active_.Size()) || !positionMap_.Resize(active_.Size())) {
    Fail(Status_OutOfMemory);
    return;
  }
  for (uint64_t i = 0; i < active_.Size(); ++i) {
    working_[i] = active_[i];
    positionMap_[i] = uint32_t(i);
    active_[i]->snapPos = int32_t(i);
  }
}

void TessellatorCore::ApplyIntersections(uint64_t from, uint64_t to, float below) {
  if (from >= to) return;
  const float y = below;
  uint64_t lo = UINT64_MAX, hi = 0;
  for (uint64_t n = from; n < to; ++n) {
    const Intersection& x = intersections_[n];
    const uint32_t i = positionMap_[x.a], k = positionMap_[x.b];
    working_[i]->flags |= Chain_Crossed;
    working_[k]->flags |= Chain_Crossed;
    std::swap(working_[i], working_[k]);
    std::swap(positionMap_[x.a], positionMap_[x.b]);
    lo = std::min<uint64_t>(lo, std::min(i, k));
    hi = std::max<uint64_t>(hi, std::max(i, k));
  }
  // Where several chains cross at one point, or rounding puts crossings of neighbours out of
  // order, the swaps alone can leave the span in a wrong order: the span is put in order of x
  // halfway to the next event, where no two chains cross, and then of x at the beam's bottom.
  // Chains ended on the top line keep their places; the others are put in order among
  // themselves by insertion. They are taken out first, each with its x at y: a span can hold
  // thousands of ended chains (the ends of many dashes), which were walked past again for every
  // chain, and each comparison computed both x's anew.
  spanChains_.Clear();
  for (uint64_t i = lo; i <= hi; ++i) {
    Chain* const chain = working_[i];
    if (chain->flags & Chain_Ended) continue;
    if (!spanChains_.PushBack(SpanChain{chain, SegmentXAt(chain->curSeg, *chain, y)})) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  const uint64_t count = spanChains_.Size();
  for (uint64_t i = 1; i < count; ++i) {
    for (uint64_t k = i; k > 0; --k) {
      const SpanChain q = spanChains_[k], p = spanChains_[k - 1];
      if (!(q.x < p.x || (q.x == p.x && q.chain->xBottom < p.chain->xBottom))) break;
      spanChains_[k] = p;
      spanChains_[k - 1] = q;
    }
  }
  // Back into the places of the chains that had not ended, which are still those.
  for (uint64_t i = lo, j = 0; i <= hi; ++i) {
    if (!(working_[i]->flags & Chain_Ended)) working_[i] = spanChains_[j++].chain;
  }
  for (uint64_t i = lo; i <= hi; ++i) positionMap_[uint32_t(working_[i]->snapPos)] = uint32_t(i);
  spanLo_ = lo;
  spanHi_ = hi;
}

void TessellatorCore::SweepIntersections(float a, float b, unsigned c) {
  const uint64_t n = intersections_.Size();
  uint64_t i = 0;
  while (i < n && intersections_[i].y == a) ++i;
  if (i) {
    ApplyIntersections(0, i, (a + (i < n ? intersections_[i].y : b)) * 0.5f);
    c = 1;
  }
  float d = i < n ? intersections_[i].y : intersections_[n - 1].y;
  if (c) ComputeStyles(working_);
  const bool topEmitted = i < n;
  // The beam's first line is walked in full; after it, each crossing line only where its
  // crossings moved chains (unless the beam's styles are too many to follow that way).
  bool first = true, spans = false;
  while (i < n && !Failed()) {
    d = intersections_[i].y;
    uint64_t j = i;
    while (j < n && intersections_[j].y == d) ++j;
    if (spans) {
      EmitCrossingLine(a);
    } else {
      ComputeStyles(working_);
      EmitEvent(working_, a);
      if (first && !walkEveryCrossingLine_ && !Failed()) spans = BeginCrossingLines();
    }
    first = false;
    ApplyIntersections(i, j, (d + (j < n ? intersections_[j].y : b)) * 0.5f);
    if (spans && !Failed()) UpdateCrossingSpan(spanLo_, spanHi_);
    a = d;
    i = j;
  }
  if (spans && !Failed()) EndCrossingLines();
  // After every crossing the active list's order is the working copy's.
  ComputeStyles(active_);
  // The top line's event is due in any case; a last crossing on the bottom line is left to the
  // next beam's top.
  if (b > d || !topEmitted) EmitEvent(active_, d);
}

void TessellatorCore::ComputeStyles(ChainList& list) {
  for (uint32_t i = 0; i < countedCount_; ++i) {
    styleCounters_[countedStyles_[i]] = 0;
    countedPlace_[countedStyles_[i]] = 0;
  }
  countedCount_ = 0;
  uint32_t visible = 0;
  const bool evenOdd = fillRule_ == FillRule_EvenOdd;
  // Keeps the list of styles with a non-zero counter, so that the largest is found without a
  // walk over every style number.
  auto change = [&](uint16_t style, int32_t delta) {
    if (style == 0) return;
    int32_t& counter = styleCounters_[style];
    const bool was = counter != 0;
    counter = evenOdd ? (counter ^ 1) : counter + delta;
    const bool is = counter != 0;
    if (!was && is) {
      countedStyles_[countedCount_] = style;
      countedPlace_[style] = ++countedCount_;
      if (style > visible) visible = style;
    } else if (was && !is) {
      const uint32_t place = countedPlace_[style] - 1;
      const uint16_t moved = countedStyles_[--countedCount_];
      countedStyles_[place] = moved;
      countedPlace_[moved] = place + 1;
      countedPlace_[style] = 0;
      if (style == visible) {
        visible = 0;
        for (uint32_t k = 0; k < countedCount_; ++k) visible = countedStyles_[k] > visible ? countedStyles_[k] : visible;
      }
    }
  };
  uint32_t s = 0;
  for (uint64_t i = 0; i < list.Size(); ++i) {
    Chain& chain = *list[i];
    chain.flags &= uint16_t(~Chain_Visible);
    if (chain.flags & Chain_Ended) continue;
    change(chain.leftStyle, chain.dir);
    change(chain.rightStyle, -chain.dir);
    chain.styleLeft = uint16_t(s);
    chain.styleRight = uint16_t(visible);
    if (s != visible) chain.flags |= Chain_Visible;
    s = visible;
  }
}

}  // namespace Calyxa::Render
