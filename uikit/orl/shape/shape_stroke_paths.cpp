/*
 * Turns a shape's stroked paths into point polylines for an outline stroker.
 * CollectStrokePolylines walks a copy of a ShapePathState through ReadPathInfo and ReadEdge. It
 * maps each point through the transformer, flattens curves with FlattenEdgeInto into as many
 * pieces as CurvePieces picks from their bend, and marks paths that end where they start as
 * closed. ConfigureStroker turns a stroke style's flag bits into the stroker's joins, caps and
 * miter limit.
 */
#include "uikit/orl/shape/shape_stroke_paths.h"

#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/render/mesh/outline_stroker.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl {

namespace {

// Pieces a curve is cut into: its deviation from the chord falls under the tolerance.
int CurvePieces(float bend, float tolerance) {
  const float t = tolerance > 0 ? tolerance : 1.0f;
  // Bend 64 with tolerance 1 gives ceil(sqrt(16)) = 4 pieces; a zero bend or a NaN gives 1, and
  // tolerances of 0 or less count as 1.
  const float n = std::ceil(std::sqrt(std::fabs(bend) / (4 * t)));
  return n >= 1 && n <= 256 ? int(n) : n > 256 ? 256 : 1;
}

}  // namespace

void FlattenEdgeInto(StrokePolyline* p, int kind, const float* c, float tolerance) {
  std::vector<float>& xy = p->Points;
  // The edge starts at the polyline's last point, so Points must already hold the path's start.
  const float x0 = xy[xy.size() - 2], y0 = xy.back();
  if (kind == ShapeData::Edge_Line) {
    xy.insert(xy.end(), {c[0], c[1]});
    return;
  }
  float bend;
  if (kind == ShapeData::Edge_Curve) {
    // The bend is the second difference |P0 − 2C + P2|; a cubic uses 1.5 times the larger of its
    // two.
    bend = std::hypot(x0 - 2 * c[0] + c[2], y0 - 2 * c[1] + c[3]);
  } else {
    bend = 1.5f * std::max(std::hypot(x0 - 2 * c[0] + c[2], y0 - 2 * c[1] + c[3]),
                           std::hypot(c[0] - 2 * c[2] + c[4], c[1] - 2 * c[3] + c[5]));
  }
  const int n = CurvePieces(bend, tolerance);
  // Samples run to t = 1, where the weights give the endpoint exactly, so the closed-path test
  // below can compare floats for equality.
  for (int i = 1; i <= n; ++i) {
    const float t = float(i) / float(n), u = 1 - t;
    if (kind == ShapeData::Edge_Curve) {
      xy.push_back(u * u * x0 + 2 * u * t * c[0] + t * t * c[2]);
      xy.push_back(u * u * y0 + 2 * u * t * c[1] + t * t * c[3]);
    } else {
      const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      xy.push_back(w0 * x0 + w1 * c[0] + w2 * c[2] + w3 * c[4]);
      xy.push_back(w0 * y0 + w1 * c[1] + w2 * c[3] + w3 * c[5]);
    }
  }
}

std::vector<StrokePolyline> CollectStrokePolylines(const ShapeData& shape, const ShapePathState& position,
                                                   uint32_t lineStyle, bool oneLayer, const PointTransformer& map,
                                                   float tolerance) {
  std::vector<StrokePolyline> paths;
  // The walk runs on a copy, so the caller's position does not move.
  ShapePathState state = position;
  float start[2], c[6];
  uint32_t styles[3];
  for (bool first = true;; first = false) {
    const int r = shape.ReadPathInfo(&state, start, styles);
    // With oneLayer, only the first record may begin new styles; a later one ends the layer.
    if (r == ShapeData::Path_End || (oneLayer && r == ShapeData::Path_NewStyles && !first)) break;
    if (styles[2] == 0 || (lineStyle != 0 && styles[2] != lineStyle)) {
      shape.SkipPathData(&state);
      continue;
    }
    StrokePolyline p;
    p.LineStyle = styles[2];
    map.Transform(&start[0], &start[1]);
    p.Points = {start[0], start[1]};
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      const int n = kind == ShapeData::Edge_Cubic ? 3 : kind == ShapeData::Edge_Curve ? 2 : 1;
      for (int i = 0; i < n; ++i) map.Transform(&c[2 * i], &c[2 * i + 1]);
      FlattenEdgeInto(&p, kind, c, tolerance);
    }
    const size_t n = p.Points.size();
    // Fewer than four floats means the path had no edges.
    if (n < 4) continue;
    if (n > 4 && p.Points[0] == p.Points[n - 2] && p.Points[1] == p.Points[n - 1]) {
      p.Closed = true;
      p.Points.resize(n - 2);
    }
    paths.push_back(std::move(p));
  }
  return paths;
}

bool HasCapsOrJoins(const StrokeStyle& line) {
  return (line.Flags & (StrokeStyle::Flag_JoinMask | StrokeStyle::Flag_StartCapMask)) != 0;
}

void ConfigureStroker(Render::OutlineStroker* stroker, const StrokeStyle& line, float halfWidth,
                      const Render::MeshTolerances& tolerances) {
  using Render::OutlineStroker;
  stroker->Clear();
  stroker->SetTolerances(tolerances);
  stroker->SetHalfWidth(std::max(halfWidth, 0.0f));
  // Join code 1 bevels and 2 miters; any other code joins round, and cap codes map the same way
  // with butt and square.
  const uint32_t join = (line.Flags & StrokeStyle::Flag_JoinMask) >> 4;
  stroker->SetLineJoin(join == 1 ? OutlineStroker::Join_Bevel : join == 2 ? OutlineStroker::Join_Miter : OutlineStroker::Join_Round);
  auto cap = [](uint32_t code) {
    return code == 1 ? OutlineStroker::Cap_Butt : code == 2 ? OutlineStroker::Cap_Square : OutlineStroker::Cap_Round;
  };
  stroker->SetCaps(cap((line.Flags & StrokeStyle::Flag_StartCapMask) >> 6), cap((line.Flags & StrokeStyle::Flag_EndCapMask) >> 8));
  stroker->SetMiterLimit(line.MiterLimit >= 1 ? line.MiterLimit : 1.0f);
}

}  // namespace Calyxa::Orl
