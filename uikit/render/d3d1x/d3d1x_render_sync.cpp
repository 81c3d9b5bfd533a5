#include "uikit/render/d3d1x/d3d1x_render_sync.h"

#include "platform/gpu/gpu_device.h"

namespace Calyxa::Render::D3D1x {

RenderSync::~RenderSync() { SetDevice(nullptr); }

void RenderSync::SetDevice(GpuDevice* device) {
  if (!device) {
    ReleaseAll();
    fences_.ForEach([](const uint64_t&, GpuFence* const& fence) {
      if (fence) fence->Release();
    });
    fences_.Clear();
  }
  device_ = device;
}

bool RenderSync::IsPendingImpl(int, uint64_t fence, FenceFrame*) {
  GpuFence** found = fences_.Find(fence);
  return found && *found && !(*found)->IsSignalled();
}

bool RenderSync::WaitImpl(int, uint64_t fence, FenceFrame*) {
  GpuFence** found = fences_.Find(fence);
  return !found || !*found || (*found)->Wait();
}

uint64_t RenderSync::GetFence(int) {
  GpuFence* fence = nullptr;
  if (!device_ || !device_->CreateFence(&fence)) return 0;
  const uint64_t id = ++next_;
  if (!fences_.Add(id, fence)) {
    fence->Release();
    return 0;
  }
  return id;
}

void RenderSync::ReleaseFence(uint64_t fence) {
  if (GpuFence** found = fences_.Find(fence)) {
    if (*found) (*found)->Release();
    fences_.Remove(fence);
  }
}

}  // namespace Calyxa::Render::D3D1x
