/*
 * Decides whether quadratic and cubic edges cross the ray from a point towards -x, and
 * approximates cubics by quadratics. CubicToQuads first splits a cubic at its inflections.
 * ApproximateCubic then halves each piece recursively until one quadratic fits within 0.5 % of the
 * piece's control-polygon length or the depth reaches 16, appending quadratics to a QuadList in
 * path order. CubicCrossing runs QuadCrossing over that chain. QuadCrossing cuts a quadratic at
 * its y extremum into halves monotonic in y, and MonotonicCrossing solves each half for the
 * parameter at the point's height.
 */
#include "uikit/render/mesh/path_hit_test.h"

#include <cstring>

namespace Calyxa::Render {

namespace {

constexpr unsigned kMaxCubicDepth = 16;

OutlinePoint Lerp(OutlinePoint a, OutlinePoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

float Length(OutlinePoint a, OutlinePoint b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The crossing test of a curve monotonic in y, s.y <= e.y.
bool MonotonicCrossing(OutlinePoint s, OutlinePoint c, OutlinePoint e, OutlinePoint p) {
  // Half-open in y, like FillHitTest: a point level with the lower end counts and one level with
  // the upper end does not, so a shared end point is counted once.
  if (!(s.y <= p.y && p.y < e.y)) return false;
  const float m = (c.y - s.y) * (p.x - c.x) - (p.y - c.y) * (c.x - s.x);
  const float r = (e.y - s.y) * (p.x - e.x) - (e.x - s.x) * (p.y - e.y);
  const float o = (e.y - c.y) * (p.x - e.x) - (p.y - e.y) * (e.x - c.x);
  // m, r and o are positive when the point lies on the +x side of the edges s to c, s to e and c
  // to e; the curve stays inside that triangle, so all three positive means the curve passes left
  // of the point, and none means it passes right.
  const int positive = (m > 0) + (r > 0) + (o > 0);
  if (positive == 3) return true;
  if (positive == 0) return false;
  float u;
  const float k = s.y - 2 * c.y + e.y;
  if (k != 0) {
    const float q = c.y * c.y - (e.y - p.y) * s.y - 2 * p.y * c.y + e.y * p.y;
    // The root of k u² + 2(c - s) u + (s - p) = 0 in y; for example, s = 0, c = 10, e = 10 and p =
    // 7.5 give k = -10, q = 25 and u = (5 + 0 - 10) / -10 = 0.5. A slightly negative q from
    // rounding is taken as 0.
    u = ((q > 0 ? std::sqrt(q) : 0.0f) + s.y - c.y) / k;
  } else if (e.y != s.y) {
    u = (p.y - s.y) / (e.y - s.y);
  } else {
    u = -1;
  }
  const OutlinePoint a = Lerp(s, c, u), b = Lerp(c, e, u);
  // The curve's x at u, found by de Casteljau; the ray towards -x is crossed when the point lies
  // to the right of it.
  return p.x > Lerp(a, b, u).x;
}

bool OrderedCrossing(OutlinePoint s, OutlinePoint c, OutlinePoint e, OutlinePoint p) {
  return s.y <= e.y ? MonotonicCrossing(s, c, e, p) : MonotonicCrossing(e, c, s, p);
}

bool ApproximateCubic(const OutlinePoint c[4], QuadList* out, unsigned depth) {
  // e, the allowed error, is 0.5 % of the length of the control polygon.
  const float e = 0.005f * (Length(c[0], c[1]) + Length(c[1], c[2]) + Length(c[2], c[3]));
  const float t1x = c[1].x - c[0].x, t1y = c[1].y - c[0].y;
  const float t2x = c[3].x - c[2].x, t2y = c[3].y - c[2].y;
  const float cross = t2x * t1y - t2y * t1x;
  OutlinePoint control;
  // Nearly parallel end tangents have no usable intersection, so the control point is taken as the
  // middle of p1 and p2.
  if (std::fabs(cross) < e) {
    control = Lerp(c[1], c[2], 0.5f);
  } else {
    // Where the line p0->p1 meets the line p3->p2.
    const float s = ((c[3].x - c[0].x) * t2y - (c[3].y - c[0].y) * t2x) / (t1x * t2y - t1y * t2x);
    control = {c[0].x + s * t1x, c[0].y + s * t1y};
  }
  OutlinePoint halves[2][4];
  SplitCubic(c, 0.5f, halves[0], halves[1]);
  const OutlinePoint quadMid{(c[0].x + 2 * control.x + c[3].x) * 0.25f, (c[0].y + 2 * control.y + c[3].y) * 0.25f};
  const float dq = PointLineDistance(c[0], c[3], quadMid);
  const float dc = PointLineDistance(c[0], c[3], halves[1][0]);
  const float d3 = PointLineDistance(halves[0][2], halves[1][1], quadMid);
  // The first term compares the distances of the quadratic's midpoint and the cubic's midpoint
  // halves[1][0] from the chord; the second is the quadratic midpoint's distance from the cubic's
  // tangent at t = 0.5. A straight cubic from (0,0) to (3,3) gives an error of 0 and one
  // quadratic.
  const float error = std::fabs(std::fabs(dq) - std::fabs(dc)) + std::fabs(d3);
  // A piece with no extent (e = 0) or no finite error would never pass: it is taken as it is.
  if (e > error || !(e > 0) || !(error == error) || depth >= kMaxCubicDepth) {
    return out->PushBack({control, c[3]});
  }
  // The first half goes first so the quadratics stay in path order; && stops at the first refused
  // push.
  return ApproximateCubic(halves[0], out, depth + 1) && ApproximateCubic(halves[1], out, depth + 1);
}

}  // namespace

QuadList::~QuadList() {
  // Only a heap block is freed, on the same heap that PushBack allocates from.
  if (data_ != inline_) (heap_ ? heap_ : GlobalHeap)->Free(data_);
}

bool QuadList::PushBack(const QuadCurve& q) {
  if (size_ == capacity_) {
    // Keeps the doubled byte size below 2^32.
    if (capacity_ > 0x7FFFFFFFu / sizeof(QuadCurve)) return false;
    MemoryHeap* heap = heap_ ? heap_ : GlobalHeap;
    auto* block = static_cast<QuadCurve*>(heap->Alloc(size_t(capacity_) * 2 * sizeof(QuadCurve)));
    if (!block) return false;
    // The contents are carried over, and the old block is freed only when it came from the heap.
    std::memcpy(block, data_, size_t(size_) * sizeof(QuadCurve));
    if (data_ != inline_) heap->Free(data_);
    data_ = block;
    capacity_ *= 2;
  }
  data_[size_++] = q;
  return true;
}

void SplitCubic(const OutlinePoint c[4], float t, OutlinePoint first[4], OutlinePoint second[4]) {
  const OutlinePoint a = Lerp(c[0], c[1], t), b = Lerp(c[1], c[2], t), d = Lerp(c[2], c[3], t);
  const OutlinePoint ab = Lerp(a, b, t), bd = Lerp(b, d, t);
  const OutlinePoint m = Lerp(ab, bd, t);
  const OutlinePoint p0 = c[0], p3 = c[3];  // either output may be the input
  first[0] = p0, first[1] = a, first[2] = ab, first[3] = m;
  second[0] = m, second[1] = bd, second[2] = d, second[3] = p3;
}

bool QuadCrossing(bool parity, OutlinePoint start, OutlinePoint control, OutlinePoint end, OutlinePoint point) {
  if (start.y > end.y) {
    const OutlinePoint t = start;
    start = end;
    end = t;
  }
  if (start.y <= control.y && control.y <= end.y) return parity != MonotonicCrossing(start, control, end, point);
  // Split at the y extremum into two halves monotonic in y.
  const float divisor = 2 * control.y - start.y - end.y;
  // t is where the derivative of y is zero; for example, (0,0), (5,10), (10,0) give t = 10 / 20 =
  // 0.5 and mid (5, 5).
  const float t = divisor != 0 ? (control.y - start.y) / divisor : -1.0f;
  const OutlinePoint c1 = Lerp(start, control, t), c2 = Lerp(control, end, t);
  const OutlinePoint mid = Lerp(c1, c2, t);
  // Each half may run either way in y, so OrderedCrossing orients it first.
  if (OrderedCrossing(start, c1, mid, point)) parity = !parity;
  if (OrderedCrossing(mid, c2, end, point)) parity = !parity;
  return parity;
}

bool CubicCrossing(bool parity, OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3, OutlinePoint point) {
  QuadList quads;
  // Each quadratic starts where the previous one ended, and the first starts at p0.
  CubicToQuads(p0, p1, p2, p3, &quads);
  OutlinePoint from = p0;
  for (uint32_t i = 0; i < quads.GetSize(); ++i) {
    parity = QuadCrossing(parity, from, quads[i].Control, quads[i].End, point);
    from = quads[i].End;
  }
  return parity;
}

bool CubicToQuads(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3, QuadList* out) {
  // Split where the curve's inflections lie, so each piece bends one way.
  const float ax = 3 * p0.x - 6 * p1.x + 3 * p2.x, ay = 3 * p0.y - 6 * p1.y + 3 * p2.y;
  const float bx = 3 * p1.x - p0.x - 3 * p2.x + p3.x, by = 3 * p1.y - p0.y - 3 * p2.y + p3.y;
  const float d = ax * by - ay * bx;
  float splits[2];
  int count = 0;
  const float cx = 3 * (p1.x - p0.x), cy = 3 * (p1.y - p0.y);
  const float linear = cx * by - cy * bx;
  if (d == 0 && linear != 0) {
    // The inflection equation loses its square term (a curve symmetric about its middle, such as
    // an S whose x runs evenly): its one root still splits the curve.
    const float t = -(cx * ay - cy * ax) / (3 * linear);
    // For the S curve (0,0), (10,20), (20,-20), (30,0): d = 0, linear = 3600, and t = 5400 / 10800
    // = 0.5.
    if (t > 0 && t < 1) splits[count++] = t;
  } else if (d != 0) {
    // The inflection parameters are the roots of 3d t² + 3·linear·t + (cx·ay - cy·ax) = 0, that is
    // v ± w; they are sorted, and only roots strictly inside (0, 1) split the curve.
    const float v = (cx * by - cy * bx) * -0.5f / d;
    const float radicand = v * v - (cx * ay - cy * ax) / (3 * d);
    if (radicand >= 0) {
      const float w = std::sqrt(radicand);
      const float lo = v - w < v + w ? v - w : v + w, hi = v - w < v + w ? v + w : v - w;
      for (float t : {lo, hi}) {
        if (t > 0 && t < 1) splits[count++] = t;
      }
    }
  }
  OutlinePoint piece[4] = {p0, p1, p2, p3};
  OutlinePoint first[4], rest[4];
  if (count == 0) return ApproximateCubic(piece, out, 0);
  SplitCubic(piece, splits[0], first, rest);
  if (!ApproximateCubic(first, out, 0)) return false;
  if (count == 2) {
    // The second root is rescaled into the remainder; for example, splits at 0.25 and 0.75 give
    // (0.75 - 0.25) / 0.75 = 2/3.
    SplitCubic(rest, (splits[1] - splits[0]) / (1 - splits[0]), first, rest);
    if (!ApproximateCubic(first, out, 0)) return false;
  }
  return ApproximateCubic(rest, out, 0);
}

}  // namespace Calyxa::Render
