#include "viewer/camera_display_object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_camera.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/node_display_object.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/viewer_core.h"

namespace {

// Where the far plane was last fitted to the scene, shared by every camera so that switching
// cameras fits it again.
ZnxVector4 gCameraLastPosition(0, 0, 0, 0);
ZnxVector4 gCameraLastLookAt(0, 0, 0, 0);

bool CameraMoved(const ZnxVector4& a, const ZnxVector4& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-6) return true;
  }
  return false;
}

ZnxVector4 CameraNormalized(const ZnxVector4& v) {
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length <= 0.0) return ZnxVector4(0, 0, 0, 0);
  return ZnxVector4(v[0] / length, v[1] / length, v[2] / length, 0);
}

ZnxVector4 CameraCross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
}

// The near plane follows the distance of what is shown instead of staying at one size, which cut
// small models away or, pushed back past it, left them a dot. Outside the scene's bounds it lies
// a quarter of the way to them, so every point of the scene in view lies beyond it; inside
// them, a hundredth of the way to the look-at point. It never comes nearer than the far plane
// allows depths to be told apart.
double FittedNearPlane(const ZnxVector4& position, const ZnxVector4& lookAt, const ZnxVector4& low,
                       const ZnxVector4& high, double farPlane) {
  double outside = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double gap = std::max({low[i] - position[i], 0.0, position[i] - high[i]});
    outside += gap * gap;
  }
  ZnxVector4 view = lookAt - position;
  view[3] = 0.0;
  return std::max({std::sqrt(outside) * 0.25, view.Length() * 0.01, farPlane * 1e-7});
}

}  // namespace

CameraDisplayObject::CameraDisplayObject(ZnxCamera* camera, ViewerCore* core)
    : SceneDisplayObject(camera, core) {}

bool CameraDisplayObject::IsCurrentCamera() const {
  SceneRenderer* renderer = GetRenderer();
  return renderer && GetObject() && renderer->GetCamera() == GetObject();
}

bool CameraDisplayObject::Update(const ZnxTime& time) {
  ZnxCamera* camera = ZnxObjectCast<ZnxCamera>(GetObject());
  if (!camera) return true;
  if (GetInstanceCount() > 0) mPosition = GetInstance(0)->GetWorld().GetTranslation();
  mPosition[3] = 1.0;
  if (!IsCurrentCamera()) return true;
  mLookAt = camera->EvaluateLookAtPosition(time);
  mUp = camera->EvaluateUpDirection(mPosition, mLookAt, time);
  mView.SetLookTargetRightHanded(mPosition, mLookAt, mUp);
  ViewerCore* core = GetViewerCore();
  if (core && (CameraMoved(mPosition, gCameraLastPosition) || CameraMoved(mLookAt, gCameraLastLookAt))) {
    // The far plane reaches the farthest corner of the scene's bounds, at least 1000.
    double farthest = 0.0;
    const ZnxArray<ZnxVector4>& bounds = core->GetSceneBounds();
    ZnxVector4 low(DBL_MAX, DBL_MAX, DBL_MAX, 1.0), high(-DBL_MAX, -DBL_MAX, -DBL_MAX, 1.0);
    for (const ZnxVector4& corner : bounds) {
      ZnxVector4 v = mView.MultiplyNormalize(corner);
      if (-v[2] > farthest) farthest = -v[2];
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], corner[i]);
        high[i] = std::max(high[i], corner[i]);
      }
    }
    const double farPlane = farthest > 1000.0 ? farthest : 1000.0;
    camera->FarPlane.Set(farPlane);
    if (bounds.GetCount() > 0) camera->NearPlane.Set(FittedNearPlane(mPosition, mLookAt, low, high, farPlane));
    gCameraLastPosition = mPosition;
    gCameraLastLookAt = mLookAt;
  }
  SceneRenderer* renderer = GetRenderer();
  const GraphicsViewport& viewport = renderer->GetStartupDesc().viewport;
  int32_t width = static_cast<int32_t>(viewport.width), height = static_cast<int32_t>(viewport.height);
  mProjection = camera->ComputeProjectionMatrix(width, height, width > height);
  if (camera->CameraProjectionType.Get<int32_t>() == ZnxCamera::ePerspective) {
    // The camera's perspective projection gives depths from -1 at the near plane to 1 at the
    // far plane, but the GPU clips to 0..1, as Direct3D does: unchanged, everything nearer than
    // about twice the near plane would be cut away. depth' = (depth + w) / 2 maps one range
    // onto the other.
    for (int row = 0; row < 4; ++row) {
      mProjection.Set(row, 2, (mProjection.Get(row, 2) + mProjection.Get(row, 3)) * 0.5);
    }
  }
  return true;
}

ZnxAffineMatrix CameraDisplayObject::GetOrientation() const {
  ZnxVector4 forward = CameraNormalized(mLookAt - mPosition);
  ZnxVector4 right = CameraNormalized(CameraCross(forward, mUp));
  ZnxVector4 up = CameraNormalized(CameraCross(right, forward));
  ZnxAffineMatrix m;
  m.SetRow(0, forward);
  m.SetRow(1, up);
  m.SetRow(2, right);
  m.SetRow(3, ZnxVector4(0, 0, 0, 1));
  return m;
}

CameraDrawable::CameraDrawable(ZnxCamera* camera, ViewerCore* core) : CameraDisplayObject(camera, core) {
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (renderer) {
    mContext = renderer->GetContext();
    mCbPerUpdateView = renderer->GetPerUpdateViewBuffer();
  }
}

bool CameraDrawable::Update(const ZnxTime& time) {
  if (!CameraDisplayObject::Update(time)) return false;
  if (IsCurrentCamera()) {
    ToFloatMatrix(GetView().Data(), mViewFloats);
    ToFloatMatrix(GetProjection().Data(), mProjectionFloats);
  }
  return true;
}

bool CameraDrawable::Draw() {
  if (!IsCurrentCamera() || !mContext || !mCbPerUpdateView) return true;
  CbPerUpdateView constants{};
  // The SDK composes right to left: the view applies first, then the projection.
  ZnxMatrix viewProjection = GetProjection() * GetView();
  ToFloatMatrixTransposed(GetView().Data(), constants.gViewMatrix);
  ToFloatMatrixTransposed(GetProjection().Data(), constants.gProjMatrix);
  ToFloatMatrixTransposed(viewProjection.Data(), constants.gViewProjMatrix);
  ToFloat4(GetPosition().Data(), constants.gCameraPosition);
  constants.gCameraPosition[3] = 1.0f;
  const GraphicsViewport& viewport = GetRenderer()->GetStartupDesc().viewport;
  constants.gViewportSize[0] = viewport.width * 0.5f;
  constants.gViewportSize[1] = viewport.height * 0.5f;
  WriteBuffer(mCbPerUpdateView, sizeof(constants), &constants, mContext);
  mContext->SetConstantBuffer(GpuStage::kVertex, 0, mCbPerUpdateView);
  return true;
}
