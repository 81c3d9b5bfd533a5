/*
 * Turns an SDK light into the data the renderer uses. LightDisplayObject fills a LightRecord from
 * the light's properties at construction, and each Update makes its position and direction follow
 * the first instance's world matrix. Only spot lights are marked to cast shadows. For those, the
 * first IsValid calls the virtual CreateShadowMap, which does nothing in the base class;
 * LightDrawable overrides it to make a depth-only ShadowMapTarget. In render pass 1, Draw binds
 * and clears that target, and LightDrawable then uploads the light's view and projection as the
 * per-update-view constants. ShadowMapTarget creates its GPU objects on its first IsValid and
 * rebuilds its perspective on each Update.
 */
#include "viewer/light_display_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_light.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/node_display_object.h"
#include "viewer/scene_constant_buffers.h"

namespace {

constexpr double kLightPi = 3.14159265358979323846;
// Below this the shadow projection's cotangent overflows; a cone that narrow lights nothing
// visible anyway.
constexpr float kLightMinimumFieldOfView = 1e-3f;

// Copies all four components, w included.
void LightCopyVector(const ZnxVector4& v, double* out) {
  for (int i = 0; i < 4; ++i) out[i] = v[i];
}

}  // namespace

// Maps SDK light types to the record's codes: directional to 2, spot to 1, and point or any
// unknown value to 0.
int32_t LightRecordType(int32_t lightType) {
  switch (lightType) {
    case ZnxLight::eDirectional: return 2;
    case ZnxLight::eSpot: return 1;
    default: return 0;
  }
}

// Decay values 1 to 3 pass through as floats; any other value means no attenuation.
float LightRecordAttenuation(int32_t decayType) {
  return decayType >= 1 && decayType <= 3 ? static_cast<float>(decayType) : 0.0f;
}

void LightRecordCone(double innerDegrees, double outerDegrees, float* hotspot, float* falloff) {
  // NaN limits to 90 as well.
  double inner = !(innerDegrees <= 90.0) ? 90.0 : innerDegrees;
  double outer = !(outerDegrees <= 90.0) ? 90.0 : outerDegrees;
  // Halves the angle and converts it to radians: an inner angle of 40 degrees gives 20 degrees,
  // about 0.349.
  float h = static_cast<float>(inner * 0.5 * kLightPi / 180.0);
  float f = static_cast<float>(outer * 0.5 * kLightPi / 180.0);
  // Inner 90 and outer 30 give 45 and 15 degrees, which are swapped so the falloff is never below
  // the hotspot.
  if (f < h) std::swap(h, f);
  *hotspot = h;
  *falloff = f;
}

// ---- shadow map target ----

ShadowMapTarget::ShadowMapTarget(ViewerCore* core, bool hasColor, bool hasDepth, int32_t width, int32_t height,
                                 float fieldOfView)
    : SceneDisplayObject(nullptr, core), mHasColor(hasColor), mHasDepth(hasDepth), mWidth(width), mHeight(height),
      mFieldOfView(std::max(fieldOfView, kLightMinimumFieldOfView)) {
  // Device and context are set only under a D3D11SceneRenderer. Otherwise they stay null, so
  // CreateObjects and Draw return false.
  if (D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer())) {
    mDevice = &renderer->GetDevice();
    mContext = renderer->GetContext();
  }
}

ShadowMapTarget::~ShadowMapTarget() {
  GpuRelease(mTarget);
  GpuRelease(mColor);
  GpuRelease(mDepth);
}

// Either texture may stay null when its flag is off; the render target is built from whichever
// exist. A failure partway can leave some objects made, and IsValid releases them.
bool ShadowMapTarget::CreateObjects() const {
  if (!mDevice || !mDevice->IsCreated() || mWidth < 1 || mHeight < 1) return false;
  if (mHasColor && !mDevice->CreateTexture2D(GpuFormat::kRgba8, mWidth, mHeight, 0, nullptr, &mColor)) return false;
  if (mHasDepth && !mDevice->CreateTexture2D(GpuFormat::kDepth32F, mWidth, mHeight, 1, nullptr, &mDepth)) return false;
  return mDevice->CreateRenderTarget(mColor, mDepth, &mTarget);
}

bool ShadowMapTarget::IsValid() const {
  if (!SceneDisplayObject::IsValid()) return false;
  // mCreated is set before the attempt, so a failed creation is never retried and later calls
  // return false.
  if (!mCreated) {
    mCreated = true;
    if (!CreateObjects()) {
      GpuRelease(mTarget);
      GpuRelease(mColor);
      GpuRelease(mDepth);
    }
  }
  return mTarget != nullptr;
}

bool ShadowMapTarget::Update(const ZnxTime&) {
  const double nearPlane = 1.0, farPlane = 1000.0;
  // Guards against division by zero when the height is zero.
  const double aspect = double(mWidth) / double(mHeight > 0 ? mHeight : 1);
  // c is the cotangent of half the field of view; the constructor's 1e-3 floor keeps the sine
  // non-zero. At 90 degrees c = 1.
  const double c = std::cos(mFieldOfView / 2.0) / std::sin(mFieldOfView / 2.0);
  const double f = farPlane / (nearPlane - farPlane);
  ZnxMatrix p;
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) p.Set(r, k, 0.0);
  }
  p.Set(0, 0, c / aspect);
  p.Set(1, 1, c);
  p.Set(2, 2, f);
  p.Set(2, 3, -1.0);
  // Right-handed, row-vector perspective with depth from 0 to 1. At z = -1, clip z is -f + f = 0,
  // giving depth 0. At z = -1000, clip z is 1000 and w is 1000, giving depth 1. Here f is about
  // -1.001.
  p.Set(3, 2, f * nearPlane);
  mProjection = p;
  return true;
}

bool ShadowMapTarget::Draw() {
  if (!mContext || !mTarget) return false;
  mContext->SetRenderTarget(mTarget);
  mContext->SetViewport(GpuViewport{0.0f, 0.0f, float(mWidth), float(mHeight), 0.0f, 1.0f});
  if (mColor) mContext->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Depth is cleared to 1, the far value, and colour to transparent black; stencil is left
  // untouched.
  mContext->ClearDepthStencil(true, 1.0f, false, 0);
  return true;
}

// ---- light display object ----

LightDisplayObject::LightDisplayObject(ZnxObject* object, ViewerCore* core) : SceneDisplayObject(object, core) {
  ZnxLight* light = ZnxObjectCast<ZnxLight>(object);
  if (!light) return;
  // The record is built once here; Update does not reread these properties.
  mRecord.enabled = light->CastLightOnObject.Get<bool>();
  mRecord.type = LightRecordType(light->LightType.Get<int32_t>());
  ZnxVector3 color = light->Color.Get<ZnxVector3>();
  mRecord.color[0] = color[0], mRecord.color[1] = color[1], mRecord.color[2] = color[2], mRecord.color[3] = 1.0;
  // Scales intensity by 0.01, so 250 becomes 2.5.
  mRecord.intensity = static_cast<float>(light->Intensity.Get<double>() * 0.01);
  mRecord.attenuation = LightRecordAttenuation(light->DecayType.Get<int32_t>());
  LightRecordCone(light->InnerAngle.Get<double>(), light->OuterAngle.Get<double>(), &mRecord.hotspot, &mRecord.falloff);
  // Only spot lights (type 1) are marked to cast shadows.
  mRecord.castsShadows = mRecord.type == 1;
}

LightDisplayObject::~LightDisplayObject() { ZnxDelete(mShadowMap); }

bool LightDisplayObject::ShadowsApply() const {
  SceneRenderer* renderer = GetRenderer();
  // All four conditions must hold. A failed shadow map leaves mShadowMap null, which turns shadows
  // off for this light.
  return renderer && renderer->IsShadowsActive() && mRecord.castsShadows && mShadowMap;
}

bool LightDisplayObject::IsValid() const {
  if (!SceneDisplayObject::IsValid()) return false;
  // The map is tried once. The field of view is the full outer angle: an outer angle of 60 degrees
  // gives a falloff of 30 and a view of 60 degrees. Without a renderer the size defaults to 1024.
  // IsValid returns true even when no map is made.
  if (mRecord.castsShadows && !mShadowMapTried) {
    mShadowMapTried = true;
    SceneRenderer* renderer = GetRenderer();
    int32_t size = renderer ? renderer->GetViewOptions().ShadowMapSize : 1024;
    const_cast<LightDisplayObject*>(this)->CreateShadowMap(size, 2.0f * mRecord.falloff);
  }
  return true;
}

bool LightDisplayObject::Update(const ZnxTime& time) {
  if (GetInstanceCount() > 0) {
    const ZnxAffineMatrix& world = GetInstance(0)->GetWorld();
    ZnxVector4 position = world.GetTranslation();
    position[3] = 1.0;
    // The light points along its node's local -Y axis. down is not normalised; its w is zeroed so
    // it acts as a direction.
    ZnxVector4 down = world.MultiplyPoint(ZnxVector4(0, -1, 0, 1)) - position;
    down[3] = 0.0;
    LightCopyVector(position, mRecord.position);
    LightCopyVector(down, mRecord.direction);
  }
  // The shadow projection is refreshed only while shadows apply.
  if (ShadowsApply()) mShadowMap->Update(time);
  return true;
}

bool LightDisplayObject::Draw() {
  SceneRenderer* renderer = GetRenderer();
  // Passes other than 1 report success without drawing. In pass 1 the result is false when shadows
  // do not apply.
  if (!renderer || renderer->GetCurrentPass() != 1) return true;
  if (!ShadowsApply()) return false;
  return mShadowMap->Draw();
}

// ---- light drawable ----

LightDrawable::LightDrawable(ZnxObject* light, ViewerCore* core) : LightDisplayObject(light, core) {
  // Without a D3D11SceneRenderer the context and buffer stay null, and Draw skips the constant
  // upload.
  if (D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer())) {
    mContext = renderer->GetContext();
    mCbPerUpdateView = renderer->GetPerUpdateViewBuffer();
  }
}

void LightDrawable::CreateShadowMap(int32_t size, float fieldOfView) {
  // Makes a square, depth-only map. It is kept only when its GPU objects were created; otherwise
  // it is deleted and mShadowMap stays null.
  ShadowMapTarget* map = ZnxNew<ShadowMapTarget>(GetViewerCore(), false, true, size, size, fieldOfView);
  if (map && map->IsValid()) {
    mShadowMap = map;
  } else {
    ZnxDelete(map);
  }
}

bool LightDrawable::Update(const ZnxTime& time) {
  if (!LightDisplayObject::Update(time)) return false;
  SceneRenderer* renderer = GetRenderer();
  if (renderer && renderer->IsShadowsActive() && mRecord.castsShadows) {
    ZnxVector4 eye(mRecord.position[0], mRecord.position[1], mRecord.position[2], 1.0);
    ZnxVector4 direction(mRecord.direction[0], mRecord.direction[1], mRecord.direction[2], 0.0);
    ZnxVector4 up(0, 1, 0, 0);
    // A light looking straight up or down has no side from the Y axis: the look-at would
    // divide by zero, so Z stands in as the up vector then.
    double across = std::hypot(direction[0], direction[2]);
    // For a direction of (0,-1,0), across is 0 and is at most 1e-9, so Z is used as the up vector.
    // The 1e-300 term makes an all-zero direction choose Z as well.
    if (across <= 1e-9 * (std::fabs(direction[1]) + 1e-300)) up = ZnxVector4(0, 0, 1, 0);
    // The target is one unit along the direction from the eye.
    ZnxVector4 target = eye + direction;
    target[3] = 1.0;
    mView.SetLookTargetRightHanded(eye, target, up);
    if (mShadowMap) {
      ZnxMatrix texture;
      // Maps clip x and y from -1..1 to 0..1 and flips y, with the translation in the last row: x
      // = -1 gives 0, and y = 1 gives 0, the top of the texture.
      const double rows[4][4] = {{0.5, 0, 0, 0}, {0, -0.5, 0, 0}, {0, 0, 1, 0}, {0.5, 0.5, 0, 1}};
      for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) texture.Set(r, k, rows[r][k]);
      }
      // The SDK composes right to left: the view first, then the projection, then texture space.
      ZnxMatrix shadow = texture * mShadowMap->GetProjection() * mView;
      // The record holds exactly 16 doubles, the matrix's full data.
      std::memcpy(mRecord.shadowMatrix, shadow.Data(), sizeof(mRecord.shadowMatrix));
    }
  }
  return true;
}

bool LightDrawable::Draw() {
  // The base class first binds and clears the shadow target. If that fails, no constants are
  // written.
  if (!LightDisplayObject::Draw()) return false;
  SceneRenderer* renderer = GetRenderer();
  if (!renderer || renderer->GetCurrentPass() != 1) return true;
  if (!mContext || !mCbPerUpdateView || !mShadowMap) return true;
  CbPerUpdateView constants{};
  // Uses the same right-to-left order as the shadow matrix: the view first, then the projection.
  ZnxMatrix viewProjection = mShadowMap->GetProjection() * mView;
  // The matrices are transposed because the constant buffers store them that way.
  ToFloatMatrixTransposed(mView.Data(), constants.gViewMatrix);
  ToFloatMatrixTransposed(mShadowMap->GetProjection().Data(), constants.gProjMatrix);
  ToFloatMatrixTransposed(viewProjection.Data(), constants.gViewProjMatrix);
  for (int i = 0; i < 3; ++i) constants.gCameraPosition[i] = static_cast<float>(mRecord.position[i]);
  constants.gCameraPosition[3] = 1.0f;
  const GraphicsViewport& viewport = renderer->GetStartupDesc().viewport;
  // Takes half of the startup viewport's size, not the shadow map's: 1024x768 gives 512 and 384.
  constants.gViewportSize[0] = viewport.width * 0.5f;
  constants.gViewportSize[1] = viewport.height * 0.5f;
  WriteBuffer(mCbPerUpdateView, sizeof(constants), &constants, mContext);
  // Binds the light's constants to vertex-stage slot 0, in place of the per-update-view data there
  // before.
  mContext->SetConstantBuffer(GpuStage::kVertex, 0, mCbPerUpdateView);
  return true;
}
