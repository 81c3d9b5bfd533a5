#include "viewer/d3d11_scene_renderer.h"

#include "viewer/display_object.h"
#include "viewer/display_object_factory.h"
#include "viewer/error_text.h"
#include "viewer/viewer_core.h"

D3D11SceneRenderer::D3D11SceneRenderer(ViewerCore* core) : SceneRenderer(core) {}

D3D11SceneRenderer::~D3D11SceneRenderer() { Shutdown(); }

bool D3D11SceneRenderer::Initialize(const GraphicsStartupDesc& desc) {
  SetStartupDesc(desc);
  // An adopted device is the caller's: it is never resized, presented or released here.
  SetOwnsDevice(desc.externalHandles[0] == nullptr);
  if (!OwnsDevice()) return false;
  if (!CreateDeviceAndTargets()) return false;
  mPipelineReady = true;
  return true;
}

bool D3D11SceneRenderer::CreateDeviceAndTargets() {
  const GraphicsStartupDesc& desc = GetStartupDesc();
  int32_t width = static_cast<int32_t>(desc.viewport.width);
  int32_t height = static_cast<int32_t>(desc.viewport.height);
  if (mDevice.IsCreated()) {
    if (!mDevice.CreateTargets(width, height)) {
      SetLastErrorText("IDXGISwapChain::ResizeBuffers(1, %ud, %ud, DXGI_FORMAT_UNKNOWN, 0) failed.",
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
      return false;
    }
    return true;
  }
  if (!desc.window || !mDevice.Create(*desc.window, width, height)) {
    SetLastErrorText(
        "D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, "
        "D3D11_CREATE_DEVICE_SINGLETHREADED, featureLevels, 6, D3D11_SDK_VERSION,\t\t\t\t\t%p, "
        "%p, %p, nullptr, %p) failed. (%s)",
        static_cast<const void*>(&desc), static_cast<void*>(&mDevice), static_cast<void*>(&mDevice),
        static_cast<void*>(&mDevice), mDevice.GetError().c_str());
    return false;
  }
  return true;
}

void D3D11SceneRenderer::Shutdown() {
  mPipelineReady = false;
  if (OwnsDevice()) mDevice.Destroy();
}

bool D3D11SceneRenderer::IsReady() const {
  return mPipelineReady && mDevice.IsCreated() && mDevice.HasTargets();
}

void D3D11SceneRenderer::OnWindowEvent(const ViewerInputEvent& event) {
  if (!OwnsDevice() || !mDevice.IsCreated()) return;
  if (event.kind == kInputResizeBegin) {
    mDevice.ReleaseTargets();
  } else if (event.kind == kInputResizeEnd) {
    GraphicsStartupDesc& desc = GetStartupDescRef();
    desc.viewport.width = static_cast<float>(event.size.width);
    desc.viewport.height = static_cast<float>(event.size.height);
    desc.fullScreen = (event.size.flag & 0xFF) != 0;
    CreateDeviceAndTargets();
  }
}

void D3D11SceneRenderer::BeginFrame() { mDevice.BeginFrame(0.5f, 0.5f, 0.5f, 1.0f); }

void D3D11SceneRenderer::ClearDepth() { mDevice.ClearDepth(); }

void D3D11SceneRenderer::Present() {
  if (!OwnsDevice()) return;
  ViewerCore* core = GetViewerCore();
  bool sync = GetStartupDesc().verticalSync && core && core->IsSceneReady();
  mDevice.Present(sync);
}

bool D3D11SceneRenderer::ReadBack(void* destination, uint32_t width, uint32_t height) {
  return mDevice.ReadBack(destination, width, height);
}

SceneDisplayObject* D3D11SceneRenderer::GetDisplayObject(ZnxObject* object) {
  if (!object) return nullptr;
  // Created on the first request and found again through the object afterwards.
  if (HasDisplayObject(object)) return FindDisplayObject(object);
  SceneDisplayObject* created = CreateDisplayObjectByClass(object, GetViewerCore());
  return created ? created : SceneRenderer::GetDisplayObject(object);
}
