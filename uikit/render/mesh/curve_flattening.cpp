/*
 * Flattens quadratic and cubic Bézier curves into line vertices on a TessBase, starting from its
 * last point. Each piece is split at t = 0.5 by de Casteljau: the first half recurses and the
 * second half loops, so vertices come out in curve order. Only the end point of each accepted
 * piece is added.
 */
#include "uikit/render/mesh/curve_flattening.h"

#include "uikit/render/mesh/tess_base.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

struct P {
  float x, y;
};
P Mid(P a, P b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
P Lerp(P a, P b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Len2(P a) { return Dot(a, a); }

// h is the control point's distance from the chord times the chord length, so h² > |chord|² · d
// means that distance exceeds √d. Splitting stops once it does not, or once depth reaches limit.
void QuadPiece(TessBase* tess, P p1, P p2, P p3, float d, int depth, int limit) {
  for (;;) {
    const float h = std::fabs(Cross(Sub(p3, p1), Sub(p2, p3)));
    if (!(h != 0 && h * h > Len2(Sub(p3, p1)) * d && depth < limit)) break;
    const P p12 = Mid(p1, p2), p23 = Mid(p2, p3), p123 = Mid(p12, p23);
    ++depth;
    QuadPiece(tess, p1, p12, p123, d, depth, limit);
    p1 = p123;
    p2 = p23;
  }
  tess->AddVertex(p3.x, p3.y);
}

// The angle between two directions, folded into [0, π].
float TurnAngle(P a, P b) {
  float angle = std::fabs(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
  if (angle >= 3.1415927f) angle = 6.2831855f - angle;
  return angle;
}

// The flatness test is the same as for quadratics, using the sum of both control distances. It
// also needs the total turn to be under kAngle radians, so a flat-looking piece with a sharp turn
// is still split.
void CubicPiece(TessBase* tess, P p1, P p2, P p3, P p4, float d, int depth, int limit) {
  constexpr float kEpsilon = 1e-10f;
  constexpr float kAngle = 0.25f;
  for (;;) {
    if (depth > limit) return;
    const P p12 = Mid(p1, p2), p23 = Mid(p2, p3), p34 = Mid(p3, p4);
    const P p123 = Mid(p12, p23), p234 = Mid(p23, p34), p1234 = Mid(p123, p234);
    const P dd = Sub(p4, p1);
    const float l = Len2(dd);
    const float d2 = std::fabs(Cross(Sub(p2, p4), dd));
    const float d3 = std::fabs(Cross(Sub(p3, p4), dd));
    bool stop = false;
    // Both control points lie on the chord line. If both project strictly inside the chord, the
    // line already covers the piece.
    if (d2 <= kEpsilon && d3 <= kEpsilon) {
      if (l == 0) {
        stop = Len2(Sub(p2, p1)) < d || Len2(Sub(p3, p4)) < d;
      } else {
        const float t2 = Dot(Sub(p2, p1), dd) / l, t3 = Dot(Sub(p3, p1), dd) / l;
        if (t2 > 0 && t2 < 1 && t3 > 0 && t3 < 1) {
          stop = true;
        } else {
          auto dist = [&](P q, float t) {
            if (t <= 0) return Len2(Sub(q, p1));
            if (t >= 1) return Len2(Sub(q, p4));
            return Len2(Sub(q, P{p1.x + t * dd.x, p1.y + t * dd.y}));
          };
          stop = dist(p2, t2) < d || dist(p3, t3) < d;
        }
      }
    } else if (d2 <= kEpsilon) {
      stop = d3 * d3 <= d * l && TurnAngle(Sub(p3, p2), Sub(p4, p3)) < kAngle;
    } else if (d3 <= kEpsilon) {
      stop = d2 * d2 <= d * l && TurnAngle(Sub(p2, p1), Sub(p3, p2)) < kAngle;
    } else {
      stop = (d2 + d3) * (d2 + d3) <= d * l &&
             TurnAngle(Sub(p2, p1), Sub(p3, p2)) + TurnAngle(Sub(p3, p2), Sub(p4, p3)) < kAngle;
    }
    if (stop) {
      tess->AddVertex(p4.x, p4.y);
      return;
    }
    ++depth;
    CubicPiece(tess, p1, p12, p123, p1234, d, depth, limit);
    p1 = p1234;
    p2 = p234;
    p3 = p34;
  }
}

}  // namespace

void QuadTo(TessBase* tess, const MeshTolerances& tol, float cx, float cy, float ax, float ay) {
  const P p0{tess->GetLastX(), tess->GetLastY()}, c{cx, cy}, a{ax, ay};
  const P dd = Sub(a, p0);
  const float l = Len2(dd);
  const float h = std::fabs(Cross(Sub(c, a), dd));
  const float flat = 0.25f * tol.SecondCurveTolerance;
  // Nearly straight case: the control point is within 0.25 × SecondCurveTolerance of the chord
  // line.
  if (h * h <= flat * flat * l) {
    const float t = l != 0 ? Dot(Sub(c, p0), dd) / l : -1;
    // When the control point projects outside the chord, the curve turns back, so the turning
    // point is added. For p0 = (0, 0), c = (10, 0), a = (5, 0): u = 10 / 15 gives (6.67, 0), which
    // is the curve's furthest point.
    if (!(l != 0 && t >= 0 && t <= 1)) {
      const float sa = std::sqrt(Len2(Sub(c, p0))), sb = std::sqrt(Len2(Sub(a, c)));
      if (sa + sb != 0) {
        const float u = sa / (sa + sb);
        const P q = Lerp(Lerp(p0, c, u), Lerp(c, a, u), u);
        tess->AddVertex(q.x, q.y);
      }
    }
    tess->AddVertex(a.x, a.y);
    return;
  }
  // d is the squared distance limit: with CurveTolerance 1 it is 0.0625, which is 0.25 px.
  const float d = (0.25f * tol.CurveTolerance) * (0.25f * tol.CurveTolerance);
  QuadPiece(tess, p0, c, a, d, 0, tol.MaxSubdivisionDepth);
}

void CubicTo(TessBase* tess, const MeshTolerances& tol, float c1x, float c1y, float c2x, float c2y, float ax,
             float ay) {
  const float d = (0.25f * tol.CurveTolerance) * (0.25f * tol.CurveTolerance);
  CubicPiece(tess, P{tess->GetLastX(), tess->GetLastY()}, P{c1x, c1y}, P{c2x, c2y}, P{ax, ay}, d, 0,
             tol.MaxSubdivisionDepth);
}

}  // namespace Calyxa::Render
