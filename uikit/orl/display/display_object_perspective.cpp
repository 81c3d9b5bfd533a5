// A display object's perspective (field of view, focal length, projection centre) and the view
// and projection matrices its node gets from them; points and bounds through 3D transforms.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/view_3d.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/point_unprojector.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <cmath>
#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::Matrix3x4;
using Render::Matrix4x4;
using Render::RectF;

struct PerspectiveData {
  double FieldOfView = 0;  // 0: not set
  double FocalLength = 0;  // 0: not set
  float CenterX = NAN, CenterY = NAN;
  // The eye matrix as given, over stage twips; the node holds it adjusted to the screen.
  Matrix3x4 View{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
};

namespace {

constexpr int kPerspectiveMaxWalk = 4096;

bool IsIdentityProjection(const Matrix4x4& m) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (m.M[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

}  // namespace

PerspectiveData* DisplayObject::EnsurePerspective() {
  if (perspective_) return perspective_;
  void* memory = GlobalHeap->Alloc(sizeof(PerspectiveData));
  if (memory) perspective_ = new (memory) PerspectiveData();
  return perspective_;
}

void DisplayObject::FreePerspective() {
  if (!perspective_) return;
  perspective_->~PerspectiveData();
  GlobalHeap->Free(perspective_);
  perspective_ = nullptr;
}

double DisplayObject::GetFieldOfView() const { return perspective_ ? perspective_->FieldOfView : 0; }
double DisplayObject::GetFocalLength() const { return perspective_ ? perspective_->FocalLength : 0; }

void DisplayObject::GetProjectionCenter(float* x, float* y) const {
  const bool set = perspective_ && !std::isnan(perspective_->CenterX) && !std::isnan(perspective_->CenterY);
  *x = set ? perspective_->CenterX : 0;
  *y = set ? perspective_->CenterY : 0;
}

void DisplayObject::SetFieldOfView(double degrees) {
  if (std::isnan(degrees)) return;
  if (std::isinf(degrees)) degrees = 0;
  PerspectiveData* p = EnsurePerspective();
  if (!p || p->FieldOfView == degrees) return;
  p->FieldOfView = degrees;
  UpdatePerspective();
}

void DisplayObject::SetFocalLength(double twips) {
  if (std::isnan(twips)) return;
  if (std::isinf(twips)) twips = 0;
  PerspectiveData* p = EnsurePerspective();
  if (!p || p->FocalLength == twips) return;
  p->FocalLength = twips;
  UpdatePerspective();
}

void DisplayObject::SetProjectionCenter(float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return;
  if (std::isinf(x)) x = 0;
  if (std::isinf(y)) y = 0;
  PerspectiveData* p = EnsurePerspective();
  if (!p || (p->CenterX == x && p->CenterY == y)) return;
  p->CenterX = x;
  p->CenterY = y;
  UpdatePerspective();
}

void DisplayObject::UpdatePerspective() {
  MovieImpl* movie = GetMovieImpl();
  const PerspectiveData* p = perspective_;
  if (!movie || !p || (p->FieldOfView == 0 && p->FocalLength == 0)) return;
  const RectF frame = movie->GetVisibleFrame();
  if (frame.x2 - frame.x1 == 0 && frame.y2 - frame.y1 == 0) return;
  float cx = (frame.x1 + frame.x2) / 2, cy = (frame.y1 + frame.y2) / 2;
  if (!std::isnan(p->CenterX) && !std::isnan(p->CenterY)) {
    cx = p->CenterX;
    cy = p->CenterY;
    const DisplayObject* parent = GetParent();
    bool parentCentreSet = false;
    if (parent && parent->perspective_) {
      parentCentreSet = !std::isnan(parent->perspective_->CenterX) && !std::isnan(parent->perspective_->CenterY);
    }
    if (geom_ && (!Is3D() || parentCentreSet)) {
      // The centre is given in the object's own space.
      Matrix2x4 world;
      GetWorldMatrix(&world);
      MapPoint(world, p->CenterX, p->CenterY, &cx, &cy);
    }
  }
  const double fieldOfView = p->FieldOfView != 0 ? p->FieldOfView : kDefaultFieldOfView;
  Matrix3x4 eye;
  Matrix4x4 projection;
  eye.SetIdentity();
  projection.SetIdentity();
  SetupView3D(&eye, &projection, frame, cx, cy, float(fieldOfView), float(p->FocalLength), false);
  SetViewMatrix3D(eye);
  SetProjectionMatrix3D(projection);
}

// ---------------------------------------------------------------------------------------------
// 3D points

void DisplayObject::GetWorldMatrix3D(Matrix3x4* out) const {
  *out = GetMatrix3D();
  int steps = 0;
  for (const DisplayObject* p = GetParent(); p && steps < kPerspectiveMaxWalk; p = p->GetParent(), ++steps) {
    Matrix3x4 product;
    product.SetProduct(p->GetMatrix3D(), *out);
    *out = product;
  }
}

namespace {

// The state of the first node from `object` up (only its own without `inherit`) that has one.
uintptr_t FindNodeState(const DisplayObject* object, unsigned state, bool inherit) {
  int steps = 0;
  for (const DisplayObject* o = object; o && steps < kPerspectiveMaxWalk; o = inherit ? o->GetParent() : nullptr, ++steps) {
    const Render::TreeNode* node = o->PeekRenderNode();
    const auto* data = node ? static_cast<const Render::TreeNodeData*>(node->GetData()) : nullptr;
    if (const uintptr_t value = data ? data->GetStateValue(state) : 0) return value;
  }
  return 0;
}

// The projection and view a 3D object is seen through: its own or an ancestor's, else the
// movie's. False when there is no projection (the plane is then seen straight on).
bool FindProjection(const DisplayObject* object, Matrix4x4* projection, Matrix3x4* view) {
  MovieImpl* movie = object->GetMovieImpl();
  if (!object->GetProjectionMatrix3D(projection, true)) {
    if (!movie) return false;
    *projection = movie->GetView3DBlock().Projection;
  }
  if (!object->GetViewMatrix3D(view, true)) {
    if (movie) {
      *view = movie->GetView3DBlock().View;
    } else {
      view->SetIdentity();
    }
  }
  return !IsIdentityProjection(*projection);
}

}  // namespace

bool DisplayObject::GetCamera3D(Matrix3x4* view, Matrix4x4* projection) const {
  return FindProjection(this, projection, view);
}

bool DisplayObject::GetProjectionMatrix3D(Matrix4x4* out, bool inherit) const {
  const uintptr_t value = FindNodeState(this, Render::State_ProjectionMatrix, inherit);
  if (value) *out = reinterpret_cast<const Render::Matrix4x4State*>(value)->M;
  return value != 0;
}

bool DisplayObject::GetViewMatrix3D(Matrix3x4* out, bool inherit) const {
  // The node's matrix is adjusted to the screen; callers work in stage twips and get the one
  // that was given.
  int steps = 0;
  for (const DisplayObject* o = this; o && steps < kPerspectiveMaxWalk; o = inherit ? o->GetParent() : nullptr, ++steps) {
    const uintptr_t value = FindNodeState(o, Render::State_ViewMatrix, false);
    if (!value) continue;
    *out = o->perspective_ ? o->perspective_->View : reinterpret_cast<const Render::Matrix3x4State*>(value)->M;
    return true;
  }
  return false;
}

void DisplayObject::SetViewMatrix3D(const Matrix3x4& m) {
  Render::TreeNode* node = GetRenderNode();
  if (!node) return;
  if (PerspectiveData* p = EnsurePerspective()) p->View = m;
  node->SetViewMatrix(ScreenViewMatrix(m));
}

Matrix3x4 DisplayObject::ScreenViewMatrix(const Matrix3x4& m) const {
  // The renderer hands the view 3D points already taken to viewport pixels by the movie's view
  // matrix: they go back to stage twips, m × T(x1, y1) × S(frame width / viewport width, frame
  // height / viewport height), before m sees them.
  MovieImpl* movie = GetMovieImpl();
  if (!movie) return m;
  MovieViewport viewport;
  movie->GetViewport(&viewport);
  const RectF frame = movie->GetVisibleFrame();
  const float sx = (frame.x2 - frame.x1) / float(viewport.Width);
  const float sy = (frame.y2 - frame.y1) / float(viewport.Height);
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return m;
  Matrix3x4 screen{{{sx, 0, 0, frame.x1}, {0, sy, 0, frame.y1}, {0, 0, 1, 0}}};
  Matrix3x4 out;
  out.SetProduct(m, screen);
  return out;
}

bool DisplayObject::LocalToGlobal3D(float x, float y, float* ox, float* oy) const {
  Matrix3x4 world;
  GetWorldMatrix3D(&world);
  const float wx = world.M[0][0] * x + world.M[0][1] * y + world.M[0][3];
  const float wy = world.M[1][0] * x + world.M[1][1] * y + world.M[1][3];
  const float wz = world.M[2][0] * x + world.M[2][1] * y + world.M[2][3];
  MovieImpl* movie = GetMovieImpl();
  Matrix4x4 projection;
  Matrix3x4 v;
  if (!movie || !FindProjection(this, &projection, &v)) {
    // No projection: the plane is seen straight on.
    *ox = wx;
    *oy = wy;
    return true;
  }
  const float ex = v.M[0][0] * wx + v.M[0][1] * wy + v.M[0][2] * wz + v.M[0][3];
  const float ey = v.M[1][0] * wx + v.M[1][1] * wy + v.M[1][2] * wz + v.M[1][3];
  const float ez = v.M[2][0] * wx + v.M[2][1] * wy + v.M[2][2] * wz + v.M[2][3];
  float clip[4];
  projection.Transform(clip, ex, ey, ez, 1);
  if (clip[3] == 0) return false;
  const RectF frame = movie->GetVisibleFrame();
  const float ndcX = clip[0] / clip[3], ndcY = clip[1] / clip[3];
  *ox = frame.x1 + (ndcX + 1) * (frame.x2 - frame.x1) * 0.5f;
  *oy = frame.y1 + (1 - ndcY) * (frame.y2 - frame.y1) * 0.5f;
  return std::isfinite(*ox) && std::isfinite(*oy);
}

bool DisplayObject::GlobalToLocalPoint(float x, float y, float* ox, float* oy, float* oz) const {
  *oz = 0;
  // A flat tree is drawn without the perspective its root holds: its points map in 2D.
  if (!Is3DInHierarchy(true)) return GlobalToLocal(x, y, ox, oy);
  return GlobalToLocal3D(x, y, ox, oy);
}

bool DisplayObject::GlobalToLocal3D(float x, float y, float* ox, float* oy) const {
  Matrix3x4 world;
  GetWorldMatrix3D(&world);
  MovieImpl* movie = GetMovieImpl();
  Matrix4x4 projection;
  Matrix3x4 view;
  if (!movie || !FindProjection(this, &projection, &view)) {
    // Straight on: the point of the object's z = 0 plane that lands on (x, y).
    const double a = world.M[0][0], b = world.M[0][1], c = world.M[1][0], d = world.M[1][1];
    const double det = a * d - b * c;
    if (det == 0) return false;
    const double rx = double(x) - world.M[0][3], ry = double(y) - world.M[1][3];
    *ox = float((d * rx - b * ry) / det);
    *oy = float((a * ry - c * rx) / det);
    return std::isfinite(*ox) && std::isfinite(*oy);
  }
  Render::PointUnprojector unprojector;
  const RectF frame = movie->GetVisibleFrame();
  const float w = frame.x2 - frame.x1, h = frame.y2 - frame.y1;
  if (w == 0 || h == 0) return false;
  unprojector.ScreenX = (x - frame.x1) / w * 2 - 1;
  unprojector.ScreenY = -((y - frame.y1) / h * 2 - 1);
  unprojector.Projection = projection;
  unprojector.View = view;
  unprojector.World = world;
  if (!unprojector.GetLocalPoint(ox, oy)) return false;
  return std::isfinite(*ox) && std::isfinite(*oy);
}

void DisplayObject::GetProjectedBounds(RectF* out) const {
  Matrix2x4 identity;
  identity.SetIdentity();
  RectF local;
  GetBounds(&local, identity);
  float corners[2][2] = {{local.x1, local.y1}, {local.x2, local.y2}};
  for (auto& corner : corners) {
    float gx = corner[0], gy = corner[1];
    LocalToGlobal(corner[0], corner[1], &gx, &gy);
    if (const DisplayObject* parent = GetParent()) {
      float px = gx, py = gy;
      if (parent->GlobalToLocal(gx, gy, &px, &py)) gx = px, gy = py;
    }
    corner[0] = gx;
    corner[1] = gy;
  }
  *out = RectF{corners[0][0], corners[0][1], corners[1][0], corners[1][1]};
}

}  // namespace Calyxa::Orl
