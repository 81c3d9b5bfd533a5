// Points and rectangles of the root movie to viewport pixels, and moving the view so that a
// rectangle of the movie comes into sight.

#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/view_3d.h"
#include "uikit/render/context/tree_node.h"

#include <cmath>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

float Width(const RectF& r) { return r.x2 - r.x1; }
float Height(const RectF& r) { return r.y2 - r.y1; }

// The root's twips to viewport pixels, through `extra` (when given) before the view matrix.
Matrix2x4 RootToViewport(const MovieImpl& movie, const Matrix2x4* extra) {
  Matrix2x4 view = movie.GetViewMatrix();
  if (extra) view.Prepend(*extra);
  Matrix2x4 world;
  world.SetIdentity();
  if (DisplayObject* root = movie.GetLevelRoot(0)) root->GetWorldMatrix(&world);
  view.Prepend(world);
  return view;
}

}  // namespace

Render::RectF MovieImpl::LocalToViewportRect(const RectF& in, const Matrix2x4* extra) const {
  const Matrix2x4 view = RootToViewport(*this, extra);
  RectF out;
  view.EncloseTransform(&out, RectF{in.x1 * 20, in.y1 * 20, in.x2 * 20, in.y2 * 20});
  return out;
}

void MovieImpl::LocalToViewportPoint(float out[2], const float in[2], const Matrix2x4* extra) const {
  MapPoint(RootToViewport(*this, extra), in[0] * 20, in[1] * 20, &out[0], &out[1]);
}

bool MovieImpl::PathPointToViewport(const char* path, const float in[2], float out[2], const Matrix2x4* extra) {
  // The value gives its reference back when it goes, whatever the answer.
  AS3::HostValue value;
  if (!GetVariable(&value, path) || !value.Interface) return false;
  Matrix2x4 display;
  if (!value.Interface->GetDisplayMatrix(value, &display)) return false;
  // The host's matrices place in pixels; the view maps twips.
  display.M[0][3] *= 20.0f;
  display.M[1][3] *= 20.0f;
  Matrix2x4 view = viewMatrix_;
  for (auto& row : view.M) {
    for (float& v : row) v *= 20.0f;
  }
  if (extra) view.Prepend(*extra);
  view.Prepend(display);
  MapPoint(view, in[0], in[1], &out[0], &out[1]);
  return true;
}

void MovieImpl::FitRectToView(const RectF& frame, const RectF& content, uint32_t flags) {
  if (frame.x2 >= content.x2 && frame.y2 >= content.y2 && content.x1 >= frame.x1 && content.y1 >= frame.y1) return;
  BuildViewMatrix();
  Matrix2x4 inverse;
  inverse.SetInverse(viewMatrix_);
  RectF a;
  inverse.EncloseTransform(&a, frame);
  const RectF b{content.x1 * 20, content.y1 * 20, content.x2 * 20, content.y2 * 20};
  const float rx = Width(a) / Width(b), ry = Height(a) / Height(b);
  float sx = 1, sy = 1;
  if (!(flags & 1)) {
    if (Width(b) > Width(a)) sx = rx;
    if (Height(b) > Height(a)) sy = ry;
  }
  if ((flags & 2) && sx == 1 && sy == 1) {
    const float area = Width(a) * Height(a);
    if (area > 2 * Width(b) * Height(b)) {
      const float m = std::sqrt(Width(b) / Height(b) * area / 2);
      sx = m / Width(b);
      sy = (area / 2) / m / Height(b);
      if (Width(a) < Width(b) * sx) sx = rx;
      if (Height(a) < Height(b) * sy) sy = ry;
    }
  }
  const float s = std::fmin(sx, sy);
  Matrix2x4 scale;
  scale.SetIdentity();
  scale.M[0][0] = s;
  scale.M[1][1] = s;
  scale.M[0][3] = b.x1 - b.x1 * s;
  scale.M[1][3] = b.y1 - b.y1 * s;
  RectF scaled;
  scale.EncloseTransform(&scaled, b);
  // Per axis: no shift when the scaled content fits the frame there; else align the min edges
  // (flag 4) or the centres.
  auto shift = [flags](float lo, float hi, float frameLo, float frameHi) -> float {
    if (lo >= frameLo && hi <= frameHi) return 0;
    if (flags & 4) return lo - frameLo;
    return (lo + hi) / 2 - (frameLo + frameHi) / 2;
  };
  scale.M[0][3] -= shift(scaled.x1, scaled.x2, a.x1, a.x2);
  scale.M[1][3] -= shift(scaled.y1, scaled.y2, a.y1, a.y2);
  viewMatrix_.Prepend(scale);
  if (renderRoot_) renderRoot_->SetMatrix2D(viewMatrix_);
}

}  // namespace Calyxa::Orl
