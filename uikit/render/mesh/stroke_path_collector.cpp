/*
 * Gathers the points of stroke paths, chains paths that meet end to start, and cuts them into
 * dashes. AddPoint, QuadTo and CubicTo append points tagged with a kind, and FinalizePath records
 * each path of two or more points. ConnectPaths joins those input paths into outPoints_ and
 * outPaths_. ApplyDashes flattens that output back into the input and lets Dasher walk each path
 * into dash records. TransformOutput, Translate and SnapToPixels then adjust the output points.
 * Any failed push sets outOfMemory_ and refuses further points until Clear, which also frees the
 * whole arena.
 */
#include "uikit/render/mesh/stroke_path_collector.h"

#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/mesh/quick_sort.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

constexpr float kDashTinySegment = 1e-10f;
// Length given to an open path's last point, which has no following segment.
constexpr float kDashEndLength = 1e10f;

float DashDistance(const StrokePoint& a, const StrokePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool CollectorSamePoint(const StrokePoint& a, const StrokePoint& b) { return a.x == b.x && a.y == b.y; }

// Orders by x, then y; the sort and the later binary search both use it, so they agree.
bool CollectorSortLess(float ax, float ay, float bx, float by) { return ax < bx || (ax == bx && ay < by); }

}  // namespace

bool Dasher::Init(const float* lengths, uint32_t lengthCount, float phase, StrokePointArray* points, uint32_t first,
                  uint32_t* count, bool closed, double* budget) {
  lengths_ = lengths;
  lengthCount_ = lengthCount;
  points_ = points;
  first_ = first;
  closed_ = closed;
  dash_ = 0;
  consumed_ = 0;
  done_ = false;
  count_ = 0;
  StrokePointArray& p = *points;

  // Zero-length segments go; every kept point learns its segment's length. The path's last
  // point always stays last.
  uint32_t n = *count;
  if (n == 0) return false;
  uint32_t kept = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const float d = DashDistance(p[first + i], p[first + i + 1]);
    // The negated test also drops segments whose length is NaN.
    if (!(d >= kDashTinySegment)) continue;
    p[first + kept] = p[first + i];
    p[first + kept].len = d;
    ++kept;
  }
  // Example: A, A, B skips the zero segment, keeps A with length |AB|, and puts B last, so n
  // becomes 2.
  p[first + kept] = p[first + n - 1];
  p[first + kept].len = kDashEndLength;
  n = kept + 1;
  // A closed path's last point takes the closing segment. If that point repeats the first, it is
  // dropped, and the new last point measures the closing segment instead.
  if (closed && n > 2) {
    const float d = DashDistance(p[first + n - 1], p[first]);
    if (d > kDashTinySegment) {
      p[first + n - 1].len = d;
    } else {
      --n;
      p[first + n - 1].len = DashDistance(p[first + n - 1], p[first]);
    }
  }
  *count = n;
  count_ = n;

  double total = 0;
  // Negative lengths count as zero.
  for (uint32_t i = 0; i < lengthCount; ++i) total += lengths[i] > 0 ? lengths[i] : 0;
  double pathLength = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) pathLength += p[first + i].len;
  if (closed && n > 2) pathLength += p[first + n - 1].len;
  // A pattern that never moves along the path, or one with more dashes than anything could
  // show, would walk for ever or fill the arena.
  const double dashes = lengthCount ? pathLength / total * lengthCount + lengthCount : 0;
  if (lengthCount < 2 || lengthCount > kMaxLengths || !(total > kMinPatternLength) || !(dashes <= *budget)) {
    done_ = true;
    return false;
  }
  *budget -= dashes;

  // The phase, taken modulo the pattern, is consumed from dash 0 on.
  double rest = std::fmod(double(phase), total);
  // fmod keeps the phase's sign, so a negative remainder is moved into [0, total), e.g. phase -3
  // with total 10 gives 7; NaN becomes 0.
  if (!(rest >= 0)) rest = rest < 0 ? rest + total : 0;
  // Example: lengths {4, 6} with rest 7 pass dash 0 and stop 3 units into dash 1.
  while (rest > 0) {
    const float len = lengths[dash_] > 0 ? lengths[dash_] : 0;
    if (rest <= len) {
      consumed_ = float(rest);
      break;
    }
    rest -= len;
    dash_ = (dash_ + 1) % lengthCount;
  }
  return true;
}

bool StrokePathCollector::Push(StrokePointArray* points, const StrokePoint& p) {
  if (outOfMemory_) return false;
  if (!points->PushBack(p)) {
    outOfMemory_ = true;
    return false;
  }
  return true;
}

void StrokePathCollector::Clear() {
  inPoints_.Reset();
  inPaths_.Reset();
  outPoints_.Reset();
  outPaths_.Reset();
  sort_.Reset();
  pathStart_ = 0;
  outOfMemory_ = false;
  if (arena_) arena_->FreeAll();
}


void StrokePathCollector::AddPoint(float x, float y, uint8_t kind) {
  const uint32_t count = uint32_t(inPoints_.Size());
  // A path that starts exactly where the last finished path ended reopens that path. Its record is
  // popped and pathStart_ moves back, so the shared point is not stored twice.
  if (!noReopen_ && pathStart_ == count && count > 0 && !inPaths_.IsEmpty()) {
    const StrokePoint& last = inPoints_.Back();
    if (last.x == x && last.y == y) {
      // The previous path goes on from here.
      pathStart_ = inPaths_.Back().first;
      inPaths_.PopBack();
      return;
    }
  }
  Push(&inPoints_, StrokePoint{x, y, 0.0f, kind, {0, 0, 0}});
}

// Both points carry kind 2; flattening reads a kind-2 point as the control point and the point
// after it as the end.
void StrokePathCollector::QuadTo(float cx, float cy, float x, float y) {
  AddPoint(cx, cy, 2);
  AddPoint(x, y, 2);
}

void StrokePathCollector::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  AddPoint(c1x, c1y, 3);
  AddPoint(c2x, c2y, 3);
  AddPoint(x, y, 3);
}

void StrokePathCollector::FinalizePath(uint32_t closed, uint32_t, bool, bool) {
  const uint32_t count = uint32_t(inPoints_.Size());
  // Paths longer than the count bits can hold are refused like a failed allocation.
  const uint32_t n = count - pathStart_;
  if (n >= 2 && !outOfMemory_) {
    if (n > StrokePathRecord::kCountMask) {
      outOfMemory_ = true;
    } else if (!inPaths_.PushBack({pathStart_, n | (closed ? StrokePathRecord::kClosed : 0)})) {
      outOfMemory_ = true;
    }
  }
  // A lone point makes no path.
  if (n < 2) inPoints_.Shrink(pathStart_);
  pathStart_ = uint32_t(inPoints_.Size());
}

// Input closed flags are not carried over: an output path counts as closed only when its first and
// last points coincide.
void StrokePathCollector::ConnectPaths() {
  outPoints_.Clear();
  outPaths_.Clear();
  sort_.Clear();
  const uint32_t paths = uint32_t(inPaths_.Size());
  for (uint32_t i = 0; i < paths; ++i) {
    const StrokePoint& p = inPoints_[inPaths_[i].first];
    if (!sort_.PushBack({p.x, p.y, i})) {
      outOfMemory_ = true;
      return;
    }
  }
  QuickSort(sort_, 0, sort_.Size(), [](const SortEntry& a, const SortEntry& b) { return CollectorSortLess(a.x, a.y, b.x, b.y); });
  // Chains start from unused paths in sorted order. Example: P1 (0,0)→(1,0) and P2 (1,0)→(2,0)
  // sort P1 first, and P1 continues into P2. That gives one open output path of 3 points, and P2
  // is then skipped as used.
  for (uint32_t s = 0; s < paths; ++s) {
    uint32_t path = sort_[s].path;
    if (inPaths_[path].countFlags & StrokePathRecord::kUsed) continue;
    const uint32_t outFirst = uint32_t(outPoints_.Size());
    bool firstPath = true;
    for (;;) {
      StrokePathRecord& rec = inPaths_[path];
      rec.countFlags |= StrokePathRecord::kUsed;
      // A continuation's first point equals the previous end, so it is skipped.
      for (uint32_t i = firstPath ? 0 : 1; i < rec.Count(); ++i) {
        if (!Push(&outPoints_, inPoints_[rec.first + i])) return;
      }
      firstPath = false;
      const StrokePoint end = outPoints_.Back();
      // The chain returned to its start point and forms a closed loop.
      if (CollectorSamePoint(outPoints_[outFirst], end)) break;
      // The first sorted entry not below the end point, then the first unused one equal to it.
      uint64_t lo = 0, hi = sort_.Size();
      while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (CollectorSortLess(sort_[mid].x, sort_[mid].y, end.x, end.y)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      uint32_t next = UINT32_MAX;
      for (uint64_t k = lo; k < sort_.Size() && sort_[k].x == end.x && sort_[k].y == end.y; ++k) {
        if (!(inPaths_[sort_[k].path].countFlags & StrokePathRecord::kUsed)) {
          next = sort_[k].path;
          break;
        }
      }
      if (next == UINT32_MAX) break;
      path = next;
    }
    const uint32_t count = uint32_t(outPoints_.Size()) - outFirst;
    const bool closed = CollectorSamePoint(outPoints_[outFirst], outPoints_.Back());
    if (count > StrokePathRecord::kCountMask ||
        !outPaths_.PushBack({outFirst, count | (closed ? StrokePathRecord::kClosed : 0)})) {
      outOfMemory_ = true;
      return;
    }
  }
}

void StrokePathCollector::FlattenOutputIntoInput(const MeshTolerances& tolerances) {
  inPoints_.Clear();
  inPaths_.Clear();
  pathStart_ = 0;
  // Stops AddPoint from merging consecutive rebuilt paths that share an endpoint.
  noReopen_ = true;
  for (uint64_t k = 0; k < outPaths_.Size(); ++k) {
    const StrokePathRecord rec = outPaths_[k];
    const uint32_t n = rec.Count();
    // Indices wrap modulo n, so a curve's trailing points past the last index are read from the
    // path's start.
    auto at = [&](uint32_t i) -> const StrokePoint& { return outPoints_[rec.first + i % n]; };
    for (uint32_t i = 0; i < n;) {
      const StrokePoint& p = at(i);
      // A kind-tagged point at index 0 has no start point before it and is taken as a plain
      // vertex.
      if (p.kind == 2 && i > 0) {
        Render::QuadTo(this, tolerances, p.x, p.y, at(i + 1).x, at(i + 1).y);
        i += 2;
      } else if (p.kind == 3 && i > 0) {
        Render::CubicTo(this, tolerances, p.x, p.y, at(i + 1).x, at(i + 1).y, at(i + 2).x, at(i + 2).y);
        i += 3;
      } else {
        AddVertex(p.x, p.y);
        ++i;
      }
    }
    FinalizePath(rec.Closed() ? 1 : 0, 0, false, false);
  }
  noReopen_ = false;
}

void StrokePathCollector::ApplyDashes(const DashPattern& pattern, const MeshTolerances& tolerances, float scale) {
  MeshTolerances tol = tolerances;
  // Tolerances are divided by the scale: at scale 2 they halve, so curves flatten finer.
  if (scale > 0 && std::isfinite(scale)) {
    tol.CurveTolerance /= scale;
    tol.SecondCurveTolerance /= scale;
  }
  FlattenOutputIntoInput(tol);
  outPoints_.Clear();
  outPaths_.Clear();
  // An odd count repeats once, so that on and off alternate through every repetition.
  float lengths[2 * DashPattern::kMaxLengths];
  const uint32_t count = pattern.count < DashPattern::kMaxLengths ? pattern.count : DashPattern::kMaxLengths;
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) lengths[used++] = pattern.lengths[i];
  // Example: {5} becomes {5, 5}, which also meets Dasher's need for at least two lengths; {1, 2,
  // 3} becomes six lengths.
  if (count & 1) {
    for (uint32_t i = 0; i < count; ++i) lengths[used++] = pattern.lengths[i];
  }
  double budget = Dasher::kMaxDashes;
  for (uint64_t k = 0; k < inPaths_.Size(); ++k) {
    StrokePathRecord rec = inPaths_[k];
    uint32_t n = rec.Count();
    Dasher dasher;
    // Init compacts this path's points in place in inPoints_ and updates n to the kept count.
    if (!dasher.Init(lengths, used, pattern.phase, &inPoints_, rec.first, &n, rec.Closed(), &budget)) {
      // No pattern, or one that cannot advance along this path: it is drawn whole.
      const uint32_t outFirst = uint32_t(outPoints_.Size());
      for (uint32_t i = 0; i < n; ++i) {
        if (!Push(&outPoints_, inPoints_[rec.first + i])) return;
      }
      // The path keeps the input's closed bit.
      if (!outPaths_.PushBack({outFirst, n | (rec.countFlags & StrokePathRecord::kClosed)})) outOfMemory_ = true;
      continue;
    }
    // A fine pattern gives up to kMaxDashes points: they go straight into the output pages,
    // the open dash's record is counted where it lies (elements of a paged array never move),
    // and the walk keeps to the arrays, off the collector itself.
    StrokePointArray& points = outPoints_;
    ArrayPaged<StrokePathRecord, 16, 16>& records = outPaths_;
    bool failed = outOfMemory_;
    StrokePathRecord* open = nullptr;
    const bool walked = dasher.Walk([&](int r, float x, float y) {
      // The walk starts with a move, so a dash is open from the first point on.
      if (r == Dasher::Result_Move) {
        open = records.Push();
        if (!open) {
          failed = true;
          return false;
        }
        *open = {uint32_t(points.Size()), 0};
      }
      StrokePoint* point = failed ? nullptr : points.Push();
      if (!point) {
        failed = true;
        return false;
      }
      *point = StrokePoint{x, y, 0.0f, 1, {0, 0, 0}};
      // Each dash record counts only its points and never carries the closed bit.
      ++open->countFlags;
      return true;
    });
    outOfMemory_ = failed;
    // Once the walk stops short, no further path is dashed.
    if (!walked) return;
  }
}

void StrokePathCollector::TransformOutput(StrokePointTransformer* transformer) {
  // Touches every stored point, including any that no record references; Translate only moves
  // points reached through records.
  for (uint64_t i = 0; i < outPoints_.Size(); ++i) transformer->TransformPoint(&outPoints_[i].x, &outPoints_[i].y);
}

void StrokePathCollector::Translate(float dx, float dy) {
  for (uint64_t k = 0; k < outPaths_.Size(); ++k) {
    const StrokePathRecord& rec = outPaths_[k];
    for (uint32_t i = 0; i < rec.Count(); ++i) {
      outPoints_[rec.first + i].x += dx;
      outPoints_[rec.first + i].y += dy;
    }
  }
}

// Within a path, any exactly vertical segment rounds every x, and any horizontal segment rounds
// every y, before the offset is added. Example: x 10.3 with offset 0.5 becomes 10.5.
void StrokePathCollector::SnapToPixels(float offsetX, float offsetY) {
  for (uint64_t k = 0; k < outPaths_.Size(); ++k) {
    const StrokePathRecord& rec = outPaths_[k];
    const uint32_t n = rec.Count();
    if (n == 0) continue;
    bool vertical = false, horizontal = false;
    // A closed path's walk starts with its closing segment.
    uint32_t prev = rec.Closed() ? n - 1 : 0;
    for (uint32_t i = rec.Closed() ? 0 : 1; i < n; prev = i++) {
      const StrokePoint& a = outPoints_[rec.first + prev];
      const StrokePoint& b = outPoints_[rec.first + i];
      if (a.x == b.x && a.y != b.y) vertical = true;
      if (a.y == b.y && a.x != b.x) horizontal = true;
    }
    for (uint32_t i = 0; i < n; ++i) {
      StrokePoint& p = outPoints_[rec.first + i];
      if (vertical) p.x = std::round(p.x) + offsetX;
      if (horizontal) p.y = std::round(p.y) + offsetY;
    }
  }
}

}  // namespace Calyxa::Render
