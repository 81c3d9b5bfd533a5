#pragma once
// Gathers the centre lines of one line style's strokes, joins paths that meet, dashes and snaps
// them, before the outline stroker outlines them. Its points live in pages of a workspace arena.
//
// StrokePath is the polyline the strokers walk.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/tess_outline_base.h"

#include <cmath>
#include <cstdint>

namespace Calyxa::Render {

struct MeshTolerances;

// A polyline whose points each keep the length of the segment to the next point. Points that
// repeat their predecessor, or are not finite, are dropped as they come.
class StrokePath {
 public:
  struct Point {
    float x, y;
    // Length of the segment to the next point (of the closing segment for the last point of a
    // closed path); 0 until known.
    float len;
  };

  explicit StrokePath(LinearArena* arena = nullptr) : points_(arena) {}

  void SetArena(LinearArena* arena) { points_.SetArena(arena); }
  uint32_t GetCount() const { return uint32_t(points_.Size()); }
  Point& operator[](uint32_t i) { return points_[i]; }
  const Point& operator[](uint32_t i) const { return points_[i]; }

  // False when the point was dropped (or memory ran out).
  bool AddVertex(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (!points_.IsEmpty()) {
      Point& last = points_.Back();
      const float d = std::hypot(x - last.x, y - last.y);
      if (!(d > 0.0f)) return false;
      last.len = d;
    }
    return points_.PushBack(Point{x, y, 0.0f});
  }
  // Stores the closing length in the last point; a last point on the first is dropped first.
  // True when the path then has more than two points.
  bool CheckClosed() {
    if (points_.Size() < 2) return false;
    const Point& first = points_[0];
    Point& last = points_.Back();
    const float d = std::hypot(first.x - last.x, first.y - last.y);
    last.len = d;
    if (d == 0.0f) {
      points_.PopBack();
      Point& newLast = points_.Back();
      newLast.len = std::hypot(first.x - newLast.x, first.y - newLast.y);
      return points_.Size() > 2;
    }
    return false;
  }
  void Clear() { points_.Clear(); }
  // After the arena was released or rewound.
  void Reset() { points_.Reset(); }

 private:
  ArrayPaged<Point, 16, 16> points_;
};

// A point of the collector's paths: kind 1 a line end point, 2 a quadratic control or end
// point, 3 a cubic control or end point; the first point of a path is of kind 1. `len` is the
// dasher's: the length of the segment to the next point.
struct StrokePoint {
  float x, y, len;
  uint8_t kind;
  uint8_t spare[3];
};

struct StrokePathRecord {
  static constexpr uint32_t kCountMask = 0x0FFFFFFFu;
  static constexpr uint32_t kClosed = 1u << 29;
  static constexpr uint32_t kUsed = 1u << 30;
  uint32_t first;
  uint32_t countFlags;
  uint32_t Count() const { return countFlags & kCountMask; }
  bool Closed() const { return (countFlags & kClosed) != 0; }
};

// A line style's dashes: lengths alternating on and off, starting with on, and the distance into
// the pattern at which each path starts.
struct DashPattern {
  static constexpr uint32_t kMaxLengths = 16;
  float lengths[kMaxLengths];
  float phase;
  uint32_t count;
};

using StrokePointArray = ArrayPaged<StrokePoint, 16, 16>;

// Walks one path along a dash pattern, giving the points where dashes start and end.
class Dasher {
 public:
  enum Result : int { Result_Move = 0, Result_Line = 1 };
  // A pattern whose lengths add up to this or less does not move along the path.
  static constexpr float kMinPatternLength = 1e-4f;
  // More dashes than this in one ApplyDashes are not drawn one by one (see Init).
  static constexpr double kMaxDashes = 1e6;
  // An odd pattern repeats once (see ApplyDashes), so a walk takes up to twice a pattern's lengths.
  static constexpr uint32_t kMaxLengths = 2 * DashPattern::kMaxLengths;

  // Drops the path's zero-length segments in place (`count` follows) and stores each point's
  // segment length. The phase is taken modulo the pattern's length. False, and Walk gives
  // nothing, for a pattern that cannot advance: fewer than two lengths (or more than
  // kMaxLengths), lengths adding up to kMinPatternLength or less, or more dashes on the path than *budget; otherwise the path's
  // dashes are taken from *budget.
  bool Init(const float* lengths, uint32_t lengthCount, float phase, StrokePointArray* points, uint32_t first,
            uint32_t* count, bool closed, double* budget);
  // Gives every point in order to `emit(result, x, y)`: Result_Move starts a dash (or a gap)
  // there, Result_Line draws to it. An emit that answers false stops the walk, and Walk answers
  // false. A path walks once.
  template <typename Emit>
  bool Walk(Emit&& emit);

 private:
  const float* lengths_ = nullptr;
  uint32_t lengthCount_ = 0;
  uint32_t dash_ = 0;
  float consumed_ = 0;
  StrokePointArray* points_ = nullptr;
  uint32_t first_ = 0, count_ = 0;
  bool closed_ = false;
  bool done_ = false;
};

template <typename Emit>
bool Dasher::Walk(Emit&& emit) {
  if (done_ || lengthCount_ < 2 || count_ < 2) return true;
  done_ = true;
  // A fine pattern gives up to kMaxDashes points: the walk keeps its state in locals, and
  // gives every point from one place so that `emit` can be inlined there.
  float lengths[kMaxLengths];
  const uint32_t lengthCount = lengthCount_;
  for (uint32_t i = 0; i < lengthCount; ++i) lengths[i] = lengths_[i] > 0 ? lengths_[i] : 0;
  const StrokePointArray& p = *points_;
  const uint32_t count = count_;
  const bool closed = closed_;
  uint32_t dash = dash_;
  float consumed = consumed_;
  uint32_t to = 1;
  StrokePoint a = p[first_], b = p[first_ + 1];
  float remaining = a.len;
  int code = Result_Move;
  float x = a.x, y = a.y;
  bool segmentEnds = false;
  for (;;) {
    if (!emit(code, x, y)) return false;
    if (segmentEnds) {
      // On to the next segment, the closing one last.
      if (to == 0 || (!closed && to + 1 >= count) || (closed && count <= 2 && to + 1 >= count)) return true;
      to = to + 1 < count ? to + 1 : 0;
      a = b;
      b = p[first_ + to];
      remaining = a.len;
    }
    const float r = lengths[dash] - consumed;
    code = (dash & 1) ? Result_Move : Result_Line;
    segmentEnds = !(remaining > r);
    if (segmentEnds) {
      // The segment ends inside the dash.
      consumed += remaining;
      x = b.x;
      y = b.y;
    } else {
      // The dash ends inside the segment.
      const float back = remaining - r;
      remaining = back;
      consumed = 0;
      dash = dash + 1 < lengthCount ? dash + 1 : 0;
      x = b.x - (b.x - a.x) * back / a.len;
      y = b.y - (b.y - a.y) * back / a.len;
    }
  }
}

// Moves the collector's output points in place.
class StrokePointTransformer {
 public:
  virtual ~StrokePointTransformer() = default;
  virtual void TransformPoint(float* x, float* y) = 0;
};

// Collects the centre lines of one line style's strokes through the tessellator's input
// interface: AddVertex and FinalizePath (whose first argument is the closed flag), plus QuadTo and
// CubicTo. ConnectPaths chains paths that meet end to start into the output; ApplyDashes cuts the
// output into dashes; TransformOutput, Translate and SnapToPixels move it. The collector makes no
// meshes: the mesh queries answer nothing.
class StrokePathCollector : public TessOutlineBase {
 public:
  explicit StrokePathCollector(LinearArena* arena)
      : arena_(arena), inPoints_(arena), inPaths_(arena), outPoints_(arena), outPaths_(arena), sort_(arena) {}
  StrokePathCollector(const StrokePathCollector&) = delete;
  StrokePathCollector& operator=(const StrokePathCollector&) = delete;

  LinearArena* GetArena() const { return arena_; }

  // Empties every array and frees the arena's blocks.
  void Clear() override;
  float GetLastX() const override { return inPoints_.IsEmpty() ? 0.0f : inPoints_.Back().x; }
  float GetLastY() const override { return inPoints_.IsEmpty() ? 0.0f : inPoints_.Back().y; }
  void AddVertex(float x, float y) override { AddPoint(x, y, 1); }
  void ClosePath() override {}
  void FinalizePath(uint32_t closed, uint32_t, bool, bool) override;

  // A point that starts a path where the previous path ended reopens that path instead.
  void AddPoint(float x, float y, uint8_t kind);
  void QuadTo(float cx, float cy, float x, float y);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);

  void ConnectPaths();
  // Curves are flattened at the tolerances divided by `scale`. No pattern, or one that cannot
  // advance (see Dasher::Init), leaves a path whole.
  void ApplyDashes(const DashPattern& pattern, const MeshTolerances& tolerances, float scale);
  void TransformOutput(StrokePointTransformer* transformer);
  void Translate(float dx, float dy);
  // Paths with a vertical segment get their x, paths with a horizontal one their y, rounded to
  // whole pixels (halves away from zero) and then moved by the offset.
  void SnapToPixels(float offsetX, float offsetY);

  uint32_t GetInputPathCount() const { return uint32_t(inPaths_.Size()); }
  const StrokePathRecord& GetInputPath(uint32_t i) const { return inPaths_[i]; }
  const StrokePoint& GetInputPoint(uint32_t i) const { return inPoints_[i]; }
  uint32_t GetOutputPathCount() const { return uint32_t(outPaths_.Size()); }
  const StrokePathRecord& GetOutputPath(uint32_t i) const { return outPaths_[i]; }
  const StrokePoint& GetOutputPoint(uint32_t i) const { return outPoints_[i]; }
  // True when the arena ran dry (or a path outgrew its count): the output is incomplete.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  struct SortEntry {
    float x, y;
    uint32_t path;
  };
  bool Push(StrokePointArray* points, const StrokePoint& p);
  void FlattenOutputIntoInput(const MeshTolerances& tolerances);

  LinearArena* arena_;
  StrokePointArray inPoints_;
  ArrayPaged<StrokePathRecord, 16, 16> inPaths_;
  StrokePointArray outPoints_;
  ArrayPaged<StrokePathRecord, 16, 16> outPaths_;
  ArrayPaged<SortEntry, 16, 16> sort_;
  uint32_t pathStart_ = 0;
  // While ApplyDashes flattens: a path that starts where the last one ended stays separate.
  bool noReopen_ = false;
  bool outOfMemory_ = false;
};

}  // namespace Calyxa::Render
