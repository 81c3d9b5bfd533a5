/*
 * Builds an anti-aliased triangle mesh for a stroked polyline. Points collected by AddVertex and
 * ClosePath are stroked in FinalizePath. ComputeWidths derives each side's solid and fringe
 * widths, then StrokeOpen or StrokeClosed walks the points. Each step calls ComputeJoin one vertex
 * ahead and EmitJoin for the vertex behind it, and open paths get CapAt at both ends. Every strip
 * extends from cur_, whose four vertex indices (solid and outer on each side) all emitting methods
 * share. Side 1 lies at minus the normal and side 2 at plus.
 */
#include "uikit/render/mesh/anti_aliased_stroker.h"

#include "uikit/render/hal/hal_types.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

constexpr float kPi = 3.14159265358979f;
// Cross-section indices before the first section of a closed path is known: patched at the end.
constexpr uint32_t kPlaceS1 = 0xFFFFFFFCu, kPlaceS2 = 0xFFFFFFFDu, kPlaceA1 = 0xFFFFFFFEu, kPlaceA2 = 0xFFFFFFFFu;

struct V2 {
  float x, y;
};
inline V2 Add(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 Sub(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 Mul(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline float Len(V2 a) { return std::hypot(a.x, a.y); }
// A zero denominator counts as 1.
inline float Nz(float d) { return d == 0.0f ? 1.0f : d; }
// The unit normal of the segment p -> q of length `len`: side 1 lies at p - w n.
inline V2 NormalOf(V2 p, V2 q, float len) { return {(q.y - p.y) / len, (p.x - q.x) / len}; }

// The crossing of the lines a1-a2 and b1-b2; false when they are parallel within `eps`.
bool IntersectLines(V2 a1, V2 a2, V2 b1, V2 b2, float eps, V2* out) {
  const V2 da = Sub(a2, a1), db = Sub(b2, b1);
  const float cross = Cross(da, db);
  // A NaN cross product also fails the >= test, so it counts as parallel.
  if (!(std::fabs(cross) >= eps) || cross == 0.0f) return false;
  const float t = Cross(Sub(b1, a1), db) / cross;
  *out = Add(a1, Mul(da, t));
  // t is the position along a1-a2, so the result is a1 + t·(a2 − a1); a non-finite result is
  // refused.
  return std::isfinite(out->x) && std::isfinite(out->y);
}

// Whether the segments p1-p2 and q1-q2 cross; parallel ones (within `eps`) count as crossing.
bool SegmentsOverlap(V2 p1, V2 p2, V2 q1, V2 q2, float eps) {
  const V2 dp = Sub(p2, p1), dq = Sub(q2, q1);
  const float cross = Cross(dp, dq);
  // Near-parallel segments count as crossing, which makes the caller treat the joins as
  // overlapping.
  if (std::fabs(cross) < eps) return true;
  const V2 w = Sub(q1, p1);
  const float t = Cross(w, dq) / cross, u = Cross(w, dp) / cross;
  // t and u are the positions along each segment; both lying in [0, 1] means the crossing is on
  // both segments.
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

}  // namespace

void AntiAliasedStroker::SetTolerances(const MeshTolerances& tolerances) {
  CurveTolerance = tolerances.CurveTolerance;
  IntersectionEpsilon = tolerances.IntersectionEpsilon;
}

void AntiAliasedStroker::Clear() {
  ResetOutput();
  path_.Reset();
  closed_ = false;
}

// Returns 0 for an empty path.
float AntiAliasedStroker::GetLastX() const { return path_.GetCount() ? path_[path_.GetCount() - 1].x : 0.0f; }
float AntiAliasedStroker::GetLastY() const { return path_.GetCount() ? path_[path_.GetCount() - 1].y : 0.0f; }

void AntiAliasedStroker::AddVertex(float x, float y) { path_.AddVertex(x, y); }

void AntiAliasedStroker::ClosePath() {
  // Marks the path as closed explicitly; when this flag is unset, FinalizePath asks the path
  // itself.
  path_.CheckClosed();
  closed_ = true;
}

void AntiAliasedStroker::ComputeWidths() {
  Widths& w = w_;
  // Negative widths count as 0. w1o and w2o are each side's outer distance (solid plus fringe); r1
  // and r2 are the solid share of it, or 1 when the side has no width.
  w.w1s = std::max(SolidWidth1, 0.0f);
  w.w2s = std::max(SolidWidth2, 0.0f);
  w.aa1w = std::max(AAWidth1, 0.0f);
  w.aa2w = std::max(AAWidth2, 0.0f);
  w.w1o = w.w1s + w.aa1w;
  w.w2o = w.w2s + w.aa2w;
  w.r1 = w.w1o == 0.0f ? 1.0f : w.w1s / w.w1o;
  w.r2 = w.w2o == 0.0f ? 1.0f : w.w2s / w.w2o;
  w.ms = (w.w1s + w.w2s) * 0.5f;
  w.mo = (w.w1o + w.w2o) * 0.5f;
  w.solid1 = w.w1s > 0.0f;
  w.solid2 = w.w2s > 0.0f;
  w.aa1 = w.aa1w > 0.0f;
  w.aa2 = w.aa2w > 0.0f;
  // With no solid width and one style, side 2 reuses side 1's solid vertex, so a fringe-only line
  // meets along one centre line.
  w.twoSided = w.solid1 || w.solid2 || Style1 != Style2;
  // widthRatio is the narrower outer width over the wider, or 1 when both are 0: w1o = 3 and w2o =
  // 1 give 1/3. The narrow side's join point is then the wide side's, scaled through the vertex.
  w.side2Wider = w.w1o < w.w2o;
  if (w.side2Wider) {
    w.widthRatio = w.w1o / w.w2o;
  } else {
    w.widthRatio = w.w1o == 0.0f ? 1.0f : w.w2o / w.w1o;
  }
}

AntiAliasedStroker::SegOffsets AntiAliasedStroker::OffsetsOf(Vec n) const {
  // Scales the segment normal by the four widths. Side 1 subtracts these offsets from a point and
  // side 2 adds them.
  return SegOffsets{{n.x * w_.w1s, n.y * w_.w1s}, {n.x * w_.w1o, n.y * w_.w1o}, {n.x * w_.w2s, n.y * w_.w2s},
                    {n.x * w_.w2o, n.y * w_.w2o}};
}

unsigned AntiAliasedStroker::ArcSteps(float sweep, float radius) const {
  // A non-positive or NaN sweep takes one step.
  if (!(sweep > 0.0f)) return 1;
  const float tolerance = CurveTolerance;
  // step is the half-angle for which an arc of this radius sags e·r/(r + e), under e =
  // tolerance/4, below its chord. For radius 10 and tolerance 1, step ≈ 0.2213, so a half turn
  // takes floor(π/0.4426) + 1 = 8 steps.
  const float step = std::acos(radius / (radius + tolerance * 0.25f));
  // A zero step, as with zero tolerance or an infinite radius, falls back to the maximum.
  if (!(step > 0.0f)) return kMaxArcSteps;
  const float count = std::floor(sweep / (2.0f * step)) + 1.0f;
  if (!(count < float(kMaxArcSteps))) return kMaxArcSteps;
  return unsigned(count);
}

AntiAliasedStroker::Section AntiAliasedStroker::NewSection(Vec s1, Vec a1, Vec s2, Vec a2) {
  const uint16_t st1 = uint16_t(Style1), st2 = uint16_t(Style2);
  Section s;
  // Solid vertices are created with true and fringe ones with false. A side with no fringe reuses
  // its solid index, and a one-sided stroke reuses side 1's solid for side 2, so all four slots
  // always hold an index.
  s.s1 = NewVertex(s1.x, s1.y, st1, true);
  s.a1 = w_.aa1 ? NewVertex(a1.x, a1.y, st1, false) : s.s1;
  s.s2 = w_.twoSided ? NewVertex(s2.x, s2.y, st2, true) : s.s1;
  s.a2 = w_.aa2 ? NewVertex(a2.x, a2.y, st2, false) : s.s2;
  return s;
}

AntiAliasedStroker::Section AntiAliasedStroker::MakeSection(Vec v, Vec n) {
  const V2 p{v.x, v.y}, nn{n.x, n.y};
  const V2 s1 = Sub(p, Mul(nn, w_.w1s)), a1 = Sub(p, Mul(nn, w_.w1o));
  const V2 s2 = Add(p, Mul(nn, w_.w2s)), a2 = Add(p, Mul(nn, w_.w2o));
  return NewSection({s1.x, s1.y}, {a1.x, a1.y}, {s2.x, s2.y}, {a2.x, a2.y});
}

void AntiAliasedStroker::StripAdvance(const Section& n) {
  Section& c = cur_;
  if (w_.solid1 || w_.solid2) {
    // Each active band between cur_ and n is a quad split into two triangles: the solid band spans
    // both sides' solid vertices, and each fringe band runs from a side's solid vertex to its
    // outer one. That makes at most six triangles.
    AddTriangle(c.s1, n.s2, n.s1);
    AddTriangle(c.s1, c.s2, n.s2);
  }
  if (w_.aa1) {
    AddTriangle(c.a1, c.s1, n.s1);
    AddTriangle(c.a1, n.s1, n.a1);
  }
  if (w_.aa2) {
    AddTriangle(c.s2, n.a2, n.s2);
    AddTriangle(c.s2, c.a2, n.a2);
  }
  // n becomes the section the next step starts from.
  c = n;
}

// Draws the same bands as StripAdvance, split along the other diagonal; LimitedJoin and RoundJoin
// use it when side 2 is the outer side of the turn.
void AntiAliasedStroker::MirroredStripAdvance(const Section& n) {
  Section& c = cur_;
  if (w_.solid1 || w_.solid2) {
    AddTriangle(c.s2, n.s2, n.s1);
    AddTriangle(c.s2, n.s1, c.s1);
  }
  if (w_.aa2) {
    AddTriangle(c.a2, n.s2, c.s2);
    AddTriangle(c.a2, n.a2, n.s2);
  }
  if (w_.aa1) {
    AddTriangle(c.s1, n.s1, n.a1);
    AddTriangle(c.s1, n.a1, c.a1);
  }
  c = n;
}

void AntiAliasedStroker::RestartInner(Vec v, bool side1Outer) {
  // Used after a join whose inner side stopped at the incoming offset instead of the inner miter
  // point. The inner side restarts from new vertices at the outgoing segment's offsets, seg_[1],
  // so the next strip follows the outgoing edge.
  const SegOffsets& out = seg_[1];
  if (side1Outer) {
    if (w_.twoSided) cur_.s2 = NewVertex(v.x + out.s2.x, v.y + out.s2.y, uint16_t(Style2), true);
    cur_.a2 = w_.aa2 ? NewVertex(v.x + out.o2.x, v.y + out.o2.y, uint16_t(Style2), false) : cur_.s2;
  } else {
    cur_.s1 = NewVertex(v.x - out.s1.x, v.y - out.s1.y, uint16_t(Style1), true);
    cur_.a1 = w_.aa1 ? NewVertex(v.x - out.o1.x, v.y - out.o1.y, uint16_t(Style1), false) : cur_.s1;
    // A one-sided stroke keeps side 2 aliased to the new side-1 vertex.
    if (!w_.twoSided) cur_.s2 = cur_.s1;
  }
}

void AntiAliasedStroker::ComputeJoin(Vec a, Vec b, Vec c, float lenBC, float lenC) {
  // Slots 0 to 2 form a sliding window. After the shift, slot 1 holds vertex A and the segment
  // leaving it, and slot 0 holds the one before; slot 2 is then filled for B and segment B→C. This
  // lets A's join be checked against B's before A is emitted.
  for (unsigned i = 0; i < 2; ++i) {
    seg_[i] = seg_[i + 1];
    join_[i] = join_[i + 1];
    turn_[i] = turn_[i + 1];
    fallback1_[i] = fallback1_[i + 1];
    fallback2_[i] = fallback2_[i + 1];
  }
  overlap_[0] = overlap_[1];
  const V2 A{a.x, a.y}, B{b.x, b.y}, C{c.x, c.y};
  const V2 n = NormalOf(B, C, lenBC);
  seg_[2] = OffsetsOf({n.x, n.y});

  // Chord distances of the current vertex A.
  const SegOffsets& in = seg_[0];
  const SegOffsets& out = seg_[1];
  if (w_.side2Wider) {
    // The chord distance is the length of the mean of the two outer offsets: width 2 with a
    // right-angle turn gives |(1, 1)| ≈ 1.414. The wider side is measured and the narrower scaled
    // by widthRatio; solid distances scale by r1 and r2.
    m2o_ = Len(Mul(Add({in.o2.x, in.o2.y}, {out.o2.x, out.o2.y}), 0.5f));
    m1o_ = m2o_ * w_.widthRatio;
  } else {
    m1o_ = Len(Mul(Add({in.o1.x, in.o1.y}, {out.o1.x, out.o1.y}), 0.5f));
    m2o_ = m1o_ * w_.widthRatio;
  }
  m1s_ = m1o_ * w_.r1;
  m2s_ = m2o_ * w_.r2;

  // The join points of B, from the offset lines of its wider side.
  const float sign = w_.side2Wider ? 1.0f : -1.0f;
  const Vec offInW = w_.side2Wider ? out.o2 : out.o1;
  const Vec offOutW = w_.side2Wider ? seg_[2].o2 : seg_[2].o1;
  const V2 offIn = Mul({offInW.x, offInW.y}, sign), offOut = Mul({offOutW.x, offOutW.y}, sign);
  // The parallel tolerance grows with the segment lengths.
  const float eps = IntersectionEpsilon * (lenBC + lenC);
  // turn is (C − B) × (B − A). turn_ = 1 marks side 1 as the outer side at B; the join methods
  // read this flag to choose the side that gets the miter.
  const float turn = (C.x - B.x) * (B.y - A.y) - (B.x - A.x) * (C.y - B.y);
  turn_[2] = turn > 0.0f ? 1 : 0;
  JoinRecord& jr = join_[2];
  const float lambda = MiterLimit;
  V2 p;
  if (IntersectLines(Add(A, offIn), Add(B, offIn), Add(B, offOut), Add(C, offOut), eps, &p)) {
    const V2 d = Sub(p, B);
    const float dist = Len(d);
    // The narrow side's join point mirrors the wide one through B, scaled by widthRatio, and its
    // distance scales the same way.
    const V2 other = Sub(B, Mul(d, w_.widthRatio));
    if (w_.side2Wider) {
      jr.j2 = {p.x, p.y};
      jr.j1 = {other.x, other.y};
      jr.d2 = dist;
      jr.d1 = dist * w_.widthRatio;
    } else {
      jr.j1 = {p.x, p.y};
      jr.j2 = {other.x, other.y};
      jr.d1 = dist;
      jr.d2 = dist * w_.widthRatio;
    }
    fallback1_[2] = fallback2_[2] = 0;
  } else {
    // When the offset lines are parallel, the side of each segment that e lies on decides between
    // a straight continuation and a reversal.
    const V2 e = Add(B, offIn);
    const float s1 = Cross(Sub(C, B), Sub(e, C)), s2 = Cross(Sub(B, A), Sub(e, B));
    const V2 in1{out.o1.x, out.o1.y}, in2{out.o2.x, out.o2.y};
    if ((s1 > 0.0f) == (s2 > 0.0f) && (s1 < 0.0f) == (s2 < 0.0f)) {
      // Straight on.
      const V2 j1 = Sub(B, in1), j2 = Add(B, in2);
      jr.j1 = {j1.x, j1.y};
      jr.j2 = {j2.x, j2.y};
      // Straight on, the join points are the plain offsets, and the distances sit exactly at the
      // miter limit, which MiterJoin's strict > test still accepts.
      jr.d1 = w_.w1o * lambda;
      jr.d2 = w_.w2o * lambda;
      fallback1_[2] = fallback2_[2] = 0;
    } else {
      // The path turns back on itself.
      const V2 f = Mul(Sub(B, Mul(Add(A, C), 0.5f)), 1024.0f);
      const V2 far = Add(B, f);
      if (turn_[2] == 1) {
        const V2 j2 = Add(B, in2);
        jr.j2 = {j2.x, j2.y};
        jr.d2 = w_.w2o * lambda;
        fallback2_[2] = 1;
        jr.j1 = {far.x, far.y};
        jr.d1 = Len(f);
        fallback1_[2] = 0;
      } else {
        const V2 j1 = Sub(B, in1);
        jr.j1 = {j1.x, j1.y};
        jr.d1 = w_.w1o * lambda;
        fallback1_[2] = 1;
        jr.j2 = {far.x, far.y};
        jr.d2 = Len(f);
        fallback2_[2] = 0;
      }
    }
  }

  // Whether the joins of A and B overlap.
  const int innerFallback = turn_[1] == 1 ? fallback2_[1] : fallback1_[1];
  if (innerFallback) {
    overlap_[1] = 1;
  } else {
    const JoinRecord& ja = join_[1];
    overlap_[1] = SegmentsOverlap({ja.j1.x, ja.j1.y}, {ja.j2.x, ja.j2.y}, {jr.j1.x, jr.j1.y}, {jr.j2.x, jr.j2.y}, eps)
                      ? 1
                      : 0;
  }

  // Solid join points of A.
  const JoinRecord& ja = join_[1];
  // A's solid join points lie on the lines from A to its outer join points, r1 or r2 of the way
  // along.
  j1s_ = {A.x + (ja.j1.x - A.x) * w_.r1, A.y + (ja.j1.y - A.y) * w_.r1};
  j2s_ = {A.x + (ja.j2.x - A.x) * w_.r2, A.y + (ja.j2.y - A.y) * w_.r2};
  d1s_ = ja.d1 * w_.r1;
  d2s_ = ja.d2 * w_.r2;
}

void AntiAliasedStroker::EmitJoin(Vec v) {
  // Miter and clipped-miter joins share MiterJoin; every other kind goes through LimitedJoin as a
  // bevel.
  switch (JoinKind) {
    case Join_MiterClip:
    case Join_Miter:
      MiterJoin(v, JoinKind);
      break;
    case Join_Round:
      RoundJoin(v);
      break;
    default:
      LimitedJoin(v, Join_Bevel);
      break;
  }
}

void AntiAliasedStroker::MiterJoin(Vec v, int code) {
  // clean means neither pair of neighbouring joins overlaps, so the inner side may use the inner
  // miter point. Otherwise the inner side uses the incoming offset and is restarted after the
  // strip.
  const bool clean = !overlap_[0] && !overlap_[1];
  const SegOffsets& in = seg_[0];
  const JoinRecord& j = join_[1];
  const float lambda = MiterLimit;
  if (turn_[1] == 1) {
    // A miter longer than the outer width times MiterLimit becomes a limited join with the same
    // code, so Join_Miter bevels and Join_MiterClip clips.
    if (j.d1 > w_.w1o * lambda) return LimitedJoin(v, code);
    const Vec x2 = clean ? j.j2 : Vec{v.x + in.o2.x, v.y + in.o2.y};
    // One section carries the whole join: the outer side sits at its solid and outer miter points,
    // and the inner side at x2 and the point r2 of the way to it.
    StripAdvance(NewSection(j1s_, j.j1, {v.x + (x2.x - v.x) * w_.r2, v.y + (x2.y - v.y) * w_.r2}, x2));
  } else {
    if (j.d2 > w_.w2o * lambda) return LimitedJoin(v, code);
    const Vec x1 = clean ? j.j1 : Vec{v.x - in.o1.x, v.y - in.o1.y};
    StripAdvance(NewSection({v.x + (x1.x - v.x) * w_.r1, v.y + (x1.y - v.y) * w_.r1}, x1, j2s_, j.j2));
  }
  if (!clean) RestartInner(v, turn_[1] == 1);
}

void AntiAliasedStroker::LimitedJoin(Vec v, int code) {
  const bool clean = !overlap_[0] && !overlap_[1];
  const SegOffsets& in = seg_[0];
  const SegOffsets& out = seg_[1];
  const JoinRecord& j = join_[1];
  const float lambda = MiterLimit;
  // side1 is true when side 1 is the outer side; the measures below are taken from that side.
  const bool side1 = turn_[1] == 1;
  // The outer side's measures.
  const float ws = side1 ? w_.w1s : w_.w2s, wo = side1 ? w_.w1o : w_.w2o, aaw = side1 ? w_.aa1w : w_.aa2w;
  const float ms = side1 ? m1s_ : m2s_, mo = side1 ? m1o_ : m2o_, d = side1 ? j.d1 : j.d2, ds = side1 ? d1s_ : d2s_;
  float g, h;
  // g and h are the fractions of the way from the incoming edge's solid and outer points toward
  // the miter points. A bevel keeps g = 0 and places the fringe by h: with ms + aaw = 2, mo = 1.5
  // and d = 3, h = 0.5/1.5 ≈ 0.33. A clipped miter moves both points by amounts set from the miter
  // limit, and Nz turns a zero denominator, as when d equals mo, into 1.
  if (code != Join_MiterClip) {
    g = 0.0f;
    h = (ms + aaw - mo) / Nz(d - mo);
  } else {
    g = (ws * lambda - ms + std::min(ds - ms, wo * lambda - aaw - ms)) / Nz(2.0f * (ds - ms));
    h = (ws * lambda - mo + aaw + wo * lambda - mo) / Nz(2.0f * (d - mo));
  }
  // Points of the outer side: incoming and outgoing edges, solid and outer.
  const float sg = side1 ? -1.0f : 1.0f;
  const Vec inS = side1 ? in.s1 : in.s2, inO = side1 ? in.o1 : in.o2;
  const Vec outS = side1 ? out.s1 : out.s2, outO = side1 ? out.o1 : out.o2;
  const V2 I{v.x + sg * inS.x, v.y + sg * inS.y}, Io{v.x + sg * inO.x, v.y + sg * inO.y};
  const V2 O{v.x + sg * outS.x, v.y + sg * outS.y}, Oo{v.x + sg * outO.x, v.y + sg * outO.y};
  const V2 js = side1 ? V2{j1s_.x, j1s_.y} : V2{j2s_.x, j2s_.y};
  const V2 jo = side1 ? V2{j.j1.x, j.j1.y} : V2{j.j2.x, j.j2.y};
  const V2 newS = Add(I, Mul(Sub(js, I), g)), newA = Add(Io, Mul(Sub(jo, Io), h));
  const float tolerance = CurveTolerance;
  if (side1) {
    const Vec x2 = clean ? j.j2 : Vec{v.x + in.o2.x, v.y + in.o2.y};
    StripAdvance(NewSection({newS.x, newS.y}, {newA.x, newA.y},
                            {v.x + (x2.x - v.x) * w_.r2, v.y + (x2.y - v.y) * w_.r2}, x2));
    if (!clean) RestartInner(v, true);
    // When the outer width exceeds the chord distance by more than a sixteenth of the tolerance, a
    // second outer point closes the bevel with a fan. It is taken from the outgoing edge with the
    // same g and h; a straight continuation, where the two distances match, adds nothing.
    if (w_.w1o - m1o_ > tolerance * 0.25f * 0.25f) {
      const V2 fp = Add(O, Mul(Sub(js, O), g)), rp = Add(Oo, Mul(Sub(jo, Oo), h));
      const uint32_t f = w_.twoSided ? NewVertex(fp.x, fp.y, uint16_t(Style1), true) : cur_.s1;
      const uint32_t r = w_.aa1 ? NewVertex(rp.x, rp.y, uint16_t(Style1), false) : f;
      if (w_.solid1) AddTriangle(cur_.s2, f, cur_.s1);
      if (w_.aa1) {
        AddTriangle(cur_.s1, f, cur_.a1);
        AddTriangle(cur_.a1, f, r);
      }
      // The new points become cur_'s side-1 vertices, so the next strip starts at the outgoing
      // edge.
      cur_.s1 = f;
      cur_.a1 = r;
      if (!w_.twoSided) cur_.s2 = f;
    }
  } else {
    const Vec x1 = clean ? j.j1 : Vec{v.x - in.o1.x, v.y - in.o1.y};
    MirroredStripAdvance(NewSection({v.x + (x1.x - v.x) * w_.r1, v.y + (x1.y - v.y) * w_.r1}, x1, {newS.x, newS.y},
                                    {newA.x, newA.y}));
    if (!clean) RestartInner(v, false);
    // Mirrors the side-1 case; tolerance / 16 is the same threshold as tolerance * 0.25 * 0.25
    // above.
    if (w_.w2o - m2o_ > tolerance / 16.0f) {
      const V2 fp = Add(O, Mul(Sub(js, O), g)), rp = Add(Oo, Mul(Sub(jo, Oo), h));
      const uint32_t f = w_.twoSided ? NewVertex(fp.x, fp.y, uint16_t(Style2), true) : cur_.s2;
      const uint32_t r = w_.aa2 ? NewVertex(rp.x, rp.y, uint16_t(Style2), false) : f;
      if (w_.solid2) AddTriangle(cur_.s1, cur_.s2, f);
      if (w_.aa2) {
        AddTriangle(cur_.s2, cur_.a2, f);
        AddTriangle(cur_.a2, r, f);
      }
      cur_.s2 = f;
      cur_.a2 = r;
    }
  }
}

void AntiAliasedStroker::RoundJoin(Vec v) {
  const bool clean = !overlap_[0] && !overlap_[1];
  const SegOffsets& in = seg_[0];
  const SegOffsets& out = seg_[1];
  const JoinRecord& j = join_[1];
  const float tolerance = CurveTolerance;
  if (turn_[1] == 1) {
    // When an eighth of the tolerance exceeds twice w2s less m2o_, a clipped miter is drawn
    // instead of an arc.
    if (tolerance * 0.125f > 2.0f * w_.w2s - m2o_) return MiterJoin(v, Join_MiterClip);
    const Vec x2 = clean ? j.j2 : Vec{v.x + in.o2.x, v.y + in.o2.y};
    // The strip first reaches the incoming edge's offsets on side 1, and the arc turns from there.
    StripAdvance(NewSection({v.x - in.s1.x, v.y - in.s1.y}, {v.x - in.o1.x, v.y - in.o1.y},
                            {v.x + (x2.x - v.x) * w_.r2, v.y + (x2.y - v.y) * w_.r2}, x2));
    if (!clean) RestartInner(v, true);
    const float a0 = std::atan2(-in.o1.y, -in.o1.x);
    float a1 = std::atan2(-out.o1.y, -out.o1.x);
    // The arc runs toward decreasing angle from the incoming offset to the outgoing one, so a1 is
    // moved below a0: a0 = −3.0 and a1 = 3.0 give a sweep of 2π − 6.0 ≈ 0.283.
    if (a0 < a1) a1 -= 2.0f * kPi;
    const float sweep = a0 - a1;
    const unsigned count = ArcSteps(sweep, w_.w1o);
    const float step = sweep / float(count);
    float theta = a0 - step;
    // Starting one step in, the last of the count points lands on the outgoing angle. Each point
    // is fanned from the inner solid vertex cur_.s2 and joined to the previous one by a fringe
    // quad.
    for (unsigned k = 0; k < count; ++k, theta -= step) {
      const float cs = std::cos(theta), sn = std::sin(theta);
      const uint32_t f =
          w_.twoSided ? NewVertex(v.x + w_.w1s * cs, v.y + w_.w1s * sn, uint16_t(Style1), true) : cur_.s1;
      const uint32_t r = w_.aa1 ? NewVertex(v.x + w_.w1o * cs, v.y + w_.w1o * sn, uint16_t(Style1), false) : f;
      if (w_.solid1) AddTriangle(cur_.s2, f, cur_.s1);
      if (w_.aa1) {
        AddTriangle(cur_.s1, f, cur_.a1);
        AddTriangle(cur_.a1, f, r);
      }
      cur_.s1 = f;
      cur_.a1 = r;
      if (!w_.twoSided) cur_.s2 = f;
    }
  } else {
    // Mirrors the branch above for side 2 as the outer side, turning toward increasing angle.
    if (tolerance * 0.125f > 2.0f * w_.w1s - m1o_) return MiterJoin(v, Join_MiterClip);
    const Vec x1 = clean ? j.j1 : Vec{v.x - in.o1.x, v.y - in.o1.y};
    MirroredStripAdvance(NewSection({v.x + (x1.x - v.x) * w_.r1, v.y + (x1.y - v.y) * w_.r1}, x1,
                                    {v.x + in.s2.x, v.y + in.s2.y}, {v.x + in.o2.x, v.y + in.o2.y}));
    if (!clean) RestartInner(v, false);
    const float a0 = std::atan2(in.o2.y, in.o2.x);
    float a1 = std::atan2(out.o2.y, out.o2.x);
    if (a0 > a1) a1 += 2.0f * kPi;
    const float sweep = a1 - a0;
    const unsigned count = ArcSteps(sweep, w_.w2o);
    const float step = sweep / float(count);
    float theta = a0 + step;
    for (unsigned k = 0; k < count; ++k, theta += step) {
      const float cs = std::cos(theta), sn = std::sin(theta);
      const uint32_t f =
          w_.twoSided ? NewVertex(v.x + w_.w2s * cs, v.y + w_.w2s * sn, uint16_t(Style2), true) : cur_.s2;
      const uint32_t r = w_.aa2 ? NewVertex(v.x + w_.w2o * cs, v.y + w_.w2o * sn, uint16_t(Style2), false) : f;
      if (w_.solid2) AddTriangle(cur_.s1, cur_.s2, f);
      if (w_.aa2) {
        AddTriangle(cur_.s2, cur_.a2, f);
        AddTriangle(cur_.a2, r, f);
      }
      cur_.s2 = f;
      cur_.a2 = r;
    }
  }
}

void AntiAliasedStroker::CapAt(Vec v, Vec q, bool start) {
  const V2 V{v.x, v.y}, Q{q.x, q.y};
  // n is the end segment's normal as seen from v. At the end, v→q runs backward, so n flips and
  // the side at −n is side 2. d and b are this near side's solid and outer widths, and c and a the
  // far side's.
  const float len = Len(Sub(Q, V));
  const V2 n = NormalOf(V, Q, len);
  // The near side is side 1 at the start and side 2 at the end.
  const float d = start ? w_.w1s : w_.w2s, b = start ? w_.w1o : w_.w2o;
  const float c = start ? w_.w2s : w_.w1s, a = start ? w_.w2o : w_.w1o;
  const bool nearAA = start ? w_.aa1 : w_.aa2, farAA = start ? w_.aa2 : w_.aa1;
  const bool anyAA = w_.aa1 || w_.aa2, anySolid = w_.solid1 || w_.solid2;
  const uint16_t st1 = uint16_t(Style1), st2 = uint16_t(Style2);
  if ((start ? StartCap : EndCap) == Cap_Round) {
    const float radius = w_.mo;
    const unsigned count = ArcSteps(kPi, radius);
    const float step = kPi / float(count);
    const float theta0 = std::atan2(-n.y, -n.x);
    if (start) {
      const V2 s = Sub(V, Mul(n, d)), o = Sub(V, Mul(n, b));
      // At the start the fan opens from one near-side vertex, aliased into both sides of cur_; at
      // the end cur_ collapses onto its side-2 vertices.
      cur_.s1 = cur_.s2 = NewVertex(s.x, s.y, st1, true);
      cur_.a1 = cur_.a2 = anyAA ? NewVertex(o.x, o.y, st1, false) : cur_.s1;
    } else {
      cur_.s1 = cur_.s2;
      cur_.a1 = cur_.a2;
    }
    // The fan turns about the near solid vertex, which stays S1 at the start and S2 at the end.
    uint32_t& pivot = start ? cur_.s1 : cur_.s2;
    uint32_t& moving = start ? cur_.s2 : cur_.s1;
    uint32_t& movingA = start ? cur_.a2 : cur_.a1;
    const uint16_t style = start ? st2 : st1;
    for (unsigned k = 1; k <= count; ++k) {
      const float theta = theta0 + step * float(k), cs = std::cos(theta), sn = std::sin(theta);
      // The arc centre shifts along n by (c − d)/2 and its radius is the mean width, so it spans
      // −d to +c: with d = 1 and c = 3, the centre moves 1 toward +n and the radius is 2. The
      // outer arc does the same with b, a and mo.
      const V2 hp = Add(Add(V, Mul(n, (c - d) * 0.5f)), {w_.ms * cs, w_.ms * sn});
      const V2 ip = Add(Add(V, Mul(n, (a - b) * 0.5f)), {radius * cs, radius * sn});
      const uint32_t h = w_.twoSided ? NewVertex(hp.x, hp.y, style, true) : cur_.s1;
      const uint32_t i = anyAA ? NewVertex(ip.x, ip.y, style, false) : h;
      // Each step adds a solid triangle at the pivot and a fringe quad from the moving edge to its
      // new arc points.
      if (anySolid) AddTriangle(start ? pivot : moving, start ? moving : h, start ? h : pivot);
      if (anyAA) {
        AddTriangle(moving, movingA, i);
        AddTriangle(moving, i, h);
      }
      moving = h;
      movingA = i;
    }
    return;
  }
  // Square and butt caps close the end with fringe only. Four points at the section's offsets are
  // pushed outward along the path by e, the mean of the two sides' fringe widths.
  const V2 u = Mul(Sub(V, Q), 1.0f / len);
  const V2 e = Mul(u, ((a - c) + (b - d)) * 0.5f);
  uint32_t vv = kNoVertex, r = kNoVertex, t = kNoVertex, uu = kNoVertex;
  if (anyAA) {
    const V2 pv = Add(Sub(V, Mul(n, d)), e), pr = Add(Add(V, Mul(n, c)), e);
    const V2 pt = Add(Sub(V, Mul(n, b)), e), pu = Add(Add(V, Mul(n, a)), e);
    vv = NewVertex(pv.x, pv.y, st1, false);
    r = w_.twoSided ? NewVertex(pr.x, pr.y, st2, false) : vv;
    t = nearAA ? NewVertex(pt.x, pt.y, st1, false) : vv;
    uu = farAA ? NewVertex(pu.x, pu.y, st2, false) : r;
  }
  if (start) {
    // At the start a fresh section is built; at the end the last section is swapped so that s1 is
    // the near side, matching vv and t.
    cur_ = MakeSection(v, {n.x, n.y});
  } else {
    std::swap(cur_.s1, cur_.s2);
    std::swap(cur_.a1, cur_.a2);
  }
  if (anyAA && anySolid) {
    AddTriangle(vv, r, cur_.s1);
    AddTriangle(cur_.s1, r, cur_.s2);
  }
  if (nearAA) {
    AddTriangle(cur_.s1, cur_.a1, t);
    AddTriangle(cur_.s1, t, vv);
  }
  if (farAA) {
    AddTriangle(cur_.s2, uu, cur_.a2);
    AddTriangle(cur_.s2, r, uu);
  }
}

void AntiAliasedStroker::StrokeOpen(uint32_t n) {
  // Square caps lengthen the line at each end by the mean solid width.
  const float h = w_.ms;
  if (StartCap == Cap_Square && h > 0.0f) {
    StrokePath::Point& p0 = path_[0];
    const StrokePath::Point& p1 = path_[1];
    // The end point moves back along the segment by h: with p0 = (0, 0), p1 = (10, 0), len 10 and
    // h = 1, k = 0.1, so p0 becomes (−1, 0) with len 11. CapAt then draws it as a butt cap.
    const float k = h / p0.len;
    p0.x -= (p1.x - p0.x) * k;
    p0.y -= (p1.y - p0.y) * k;
    p0.len += h;
  }
  if (EndCap == Cap_Square && h > 0.0f) {
    StrokePath::Point& pl = path_[n - 1];
    StrokePath::Point& pp = path_[n - 2];
    const float k = h / pp.len;
    pl.x += (pl.x - pp.x) * k;
    pl.y += (pl.y - pp.y) * k;
    pp.len += h;
  }
  // Either kind of start cap leaves cur_ as the section at point 0.
  CapAt(Point(0), Point(1), true);
  if (n > 2) {
    const V2 p0{path_[0].x, path_[0].y};
    const V2 n0 = NormalOf(p0, {path_[1].x, path_[1].y}, path_[0].len);
    seg_[2] = OffsetsOf({n0.x, n0.y});
    // Slot 2 is primed with the first segment and a plain perpendicular join at point 0. The first
    // ComputeJoin then shifts these into slot 1 and computes point 1's join without emitting
    // anything.
    const V2 j1 = Sub(p0, Mul(n0, w_.w1o)), j2 = Add(p0, Mul(n0, w_.w2o));
    join_[2] = JoinRecord{{j1.x, j1.y}, {j2.x, j2.y}, w_.w1o, w_.w2o};
    turn_[2] = fallback1_[2] = fallback2_[2] = 0;
    overlap_[1] = 0;
    ComputeJoin(Point(0), Point(1), Point(2), path_[1].len, path_[2].len);
    // Each call computes the join one vertex ahead and then emits the join at i, covering points 1
    // to n − 3.
    for (uint32_t i = 1; i + 2 < n; ++i) {
      ComputeJoin(Point(i), Point(i + 1), Point(i + 2), path_[i + 1].len, path_[i + 2].len);
      EmitJoin(Point(i));
    }
    const Vec last = Point(n - 1), before = Point(n - 2);
    // The last segment is extended straight to a made-up point x, so point n − 1 gets a
    // straight-on record and point n − 2's join can be emitted.
    const Vec x{2.0f * last.x - before.x, 2.0f * last.y - before.y};
    const float lastLen = path_[n - 2].len;
    ComputeJoin(before, last, x, lastLen, lastLen);
    EmitJoin(before);
  }
  const V2 pl{path_[n - 1].x, path_[n - 1].y}, pp{path_[n - 2].x, path_[n - 2].y};
  const V2 nl = NormalOf(pp, pl, Len(Sub(pl, pp)));
  // The final strip reaches a square section at the last point, which the end cap then closes.
  StripAdvance(MakeSection(Point(n - 1), {nl.x, nl.y}));
  CapAt(Point(n - 1), Point(n - 2), false);
}

void AntiAliasedStroker::StrokeClosed(uint32_t n) {
  // No section exists before the first join, so the first strip starts from placeholder indices.
  cur_ = Section{kPlaceS1, kPlaceA1, kPlaceS2, kPlaceA2};
  // The two priming calls fill the window across the wrap for vertices n − 1 and 0, so the first
  // emitted join, at point 0, has its incoming segment and its neighbour's join.
  ComputeJoin(Point(n - 2), Point(n - 1), Point(0), path_[n - 1].len, path_[0].len);
  ComputeJoin(Point(n - 1), Point(0), Point(1), path_[0].len, path_[1].len);
  const uint64_t first = triangles_.Size();
  // i − 1 runs over vertices 0 to n − 1, and b and c wrap past the end.
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t b = i % n, c = (i + 1) % n;
    ComputeJoin(Point(i - 1), Point(b), Point(c), path_[b].len, path_[c].len);
    EmitJoin(Point(i - 1));
  }
  // The first join strip started from the section the last join ends with.
  for (uint64_t t = first; t < first + 6 && t < triangles_.Size(); ++t) {
    // Only the first strip can hold placeholders, and StripAdvance and MirroredStripAdvance emit
    // at most six triangles.
    for (uint32_t& index : triangles_[t].v) {
      if (index == kPlaceS1) index = cur_.s1;
      if (index == kPlaceS2) index = cur_.s2;
      if (index == kPlaceA1) index = cur_.a1;
      if (index == kPlaceA2) index = cur_.a2;
    }
  }
}

void AntiAliasedStroker::FinalizePath(uint32_t, uint32_t, bool, bool) {
  // An explicit ClosePath takes precedence; otherwise the path is asked whether its ends close it.
  if (!closed_) closed_ = path_.CheckClosed();
  ComputeWidths();
  // Infinite or NaN widths or miter limit skip stroking; the path is still cleared below.
  const bool finite = std::isfinite(w_.w1o) && std::isfinite(w_.w2o) && std::isfinite(MiterLimit);
  // The window and cur_ are reset so nothing from the previous path carries over.
  for (auto& s : seg_) s = SegOffsets{};
  for (auto& j : join_) j = JoinRecord{};
  for (int i = 0; i < 3; ++i) turn_[i] = fallback1_[i] = fallback2_[i] = 0;
  overlap_[0] = overlap_[1] = 0;
  cur_ = Section{kPlaceS1, kPlaceA1, kPlaceS2, kPlaceA2};
  const uint32_t n = path_.GetCount();
  if (finite && !outOfMemory_) {
    // A closed path needs at least 3 points and an open one at least 2; fewer produce no
    // triangles.
    if (closed_) {
      if (n > 2) StrokeClosed(n);
    } else if (n >= 2) {
      StrokeOpen(n);
    }
  }
  // The points and the closed flag are always dropped, so the next path starts empty.
  path_.Clear();
  closed_ = false;
}

}  // namespace Calyxa::Render
