// Point tests for the host (HitTest) and the search for the object under a mouse.

#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

// The one call into the display objects' mouse-target search: 1 found (target may be null), 2
// nothing under the point, 3 something under it that takes no mouse input.
int SearchTopMost(DisplayObject* object, float x, float y, uint32_t controller, bool testAll, const DisplayObject* ignore,
                  DisplayObject** target) {
  TopMostResult result;
  result.Controller = controller;
  result.TestAll = testAll;
  result.Ignore = ignore;
  const int code = object->FindTopMostEntityAt(x, y, &result);
  *target = code == TopMost_Found ? result.Target : nullptr;
  return code;
}

// The main timeline's own projection and view matrices, where it has them (the view over stage
// twips, as it was given).
void CopyRootMatrices(const DisplayObject* main, View3DBlock* block) {
  if (!main) return;
  Render::Matrix4x4 projection;
  if (main->GetProjectionMatrix3D(&projection, false)) block->Projection = projection;
  Render::Matrix3x4 view;
  if (main->GetViewMatrix3D(&view, false)) block->View = view;
}

}  // namespace

void MovieImpl::StoreDevicePoint(float x, float y) {
  const float width = visibleFrame_.x2 - visibleFrame_.x1;
  const float height = visibleFrame_.y2 - visibleFrame_.y1;
  view3D_.NdcX = width != 0 ? (x - viewOffsetX_ * 20) / width * 2 - 1 : 0;
  view3D_.NdcY = height != 0 ? -((y - viewOffsetY_ * 20) / height * 2 - 1) : 0;
}

bool MovieImpl::HitTest(float x, float y, int32_t kind, uint32_t controller) {
  float p[2];
  viewMatrix_.TransformByInverse(p, x, y);
  StoreDevicePoint(p[0], p[1]);
  for (size_t level = levels_.GetSize(); level-- > 0;) {
    DisplayObject* root = levels_[level].Root;
    Matrix2x4 identity;
    identity.SetIdentity();
    RectF bounds;
    root->GetBounds(&bounds, identity);
    float local[2];
    if (!root->GlobalToLocal(p[0], p[1], &local[0], &local[1])) continue;
    const bool inside = local[0] >= bounds.x1 && local[0] <= bounds.x2 && local[1] >= bounds.y1 && local[1] <= bounds.y2;
    if (!inside && !root->Is3D()) continue;
    if (kind == 0 || kind == 1 || kind == 3) {
      if (root->HitTestLocalPoint(local[0], local[1], unsigned(kind))) return true;
      continue;
    }
    if (kind != 2) continue;
    const bool version1 = scriptRoot_ && scriptRoot_->GetScriptVersion() == 1;
    DisplayObject* target = nullptr;
    if (SearchTopMost(root, p[0], p[1], controller, !version1, nullptr, &target) != 1 || !target) continue;
    if (version1) return true;
    // The first of the target and its ancestors that takes mouse input answers; the walk is
    // bounded for trees built by scripts.
    int guard = 0;
    for (DisplayObject* o = target; o && guard < 4096; o = o->GetParent(), ++guard) {
      if (!scriptRoot_ || scriptRoot_->TakesMouseInput(o)) return true;
    }
  }
  return false;
}

DisplayObject* MovieImpl::FindTopMostEntity(float x, float y, uint32_t controller, bool testAll,
                                            const DisplayObject* ignore) {
  StoreDevicePoint(x, y);
  view3D_ = View3DBlock{view3D_.NdcX, view3D_.NdcY};
  if (scriptRoot_) CopyRootMatrices(scriptRoot_->GetMainTimeline(), &view3D_);
  for (size_t i = topmostObjects_.GetSize(); i-- > 0;) {
    DisplayObject* object = topmostObjects_[i];
    // The search maps the movie point into the object itself, as it does for the levels.
    if (!object->GetParent()) continue;
    DisplayObject* target = nullptr;
    if (SearchTopMost(object, x, y, controller, testAll, ignore, &target) == 1) {
      if (target) return target;
      break;
    }
  }
  for (size_t level = levels_.GetSize(); level-- > 0;) {
    DisplayObject* target = nullptr;
    if (SearchTopMost(levels_[level].Root, x, y, controller, testAll, ignore, &target) == 1) return target;
  }
  return nullptr;
}

}  // namespace Calyxa::Orl
