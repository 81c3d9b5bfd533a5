#include "uikit/render/d3d1x/d3d1x_render_sync.h"

#include "platform/gpu/gpu_device.h"
#include "uikit/render/hal/hal.h"

namespace Calyxa::Render::D3D1x {


void Fence::End(GpuDevice* device) {
  // The GPU fence of an earlier frame is set again rather than made anew. One the device could
  // not set counts as passed.
  issued_ = true;
  if (query_ && query_->Rearm()) return;
  GpuRelease(query_);
  failed_ = !device || !device->CreateFence(&query_);
}

void Fence::Reset() {
  issued_ = false;
  failed_ = false;
}

Fence::~Fence() { GpuRelease(query_); }

RenderSync::~RenderSync() {
  ReleaseAll();
  ReleasePool();
}

void RenderSync::ReleasePool() {
  if (current_) current_->Release();
  current_ = nullptr;
  for (size_t i = 0; i < pool_.GetSize(); ++i) pool_[i]->Release();
  pool_.Clear();
}

void RenderSync::SetDevice(GpuDevice* device) {
  if (!device) {
    ReleaseAll();
    ReleasePool();
    device_ = nullptr;
    return;
  }
  device_ = device;
  if (!frameMode_) {
    while (pool_.GetSize() < kPreallocate) {
      auto* fence = new Fence;
      if (!fence || !pool_.PushBack(fence)) {
        if (fence) fence->Release();
        break;
      }
    }
  }
}

bool RenderSync::SetContext(Render::HAL* hal) {
  if (!Render::RenderSync::SetContext(hal)) return false;
  if (hal) {
    frameMode_ = (hal->GetConfigFlags() & HalInitParams::Config_FenceMode1) != 0;
    latency_ = kLatency;
  } else {
    latency_ = -1;
  }
  return true;
}

Fence* RenderSync::Acquire() {
  for (size_t i = 0; i < pool_.GetSize(); ++i) {
    if (pool_[i]->IsIdle()) {
      pool_[i]->Reset();
      return pool_[i];
    }
  }
  // Without a device the pool is not set up: frames then go without fences.
  if (!device_) return nullptr;
  auto* fence = new Fence;
  if (!fence) return nullptr;
  if (!pool_.PushBack(fence)) {
    fence->Release();
    return nullptr;
  }
  return fence;
}

void RenderSync::BeginFrame() {
  if (frameMode_) {
    ++frameCounter_;
  } else {
    Fence* fence = Acquire();
    if (fence) fence->AddRef();
    if (current_) current_->Release();
    current_ = fence;
  }
  Render::RenderSync::BeginFrame();
}

bool RenderSync::EndFrame() {
  if (!Render::RenderSync::EndFrame()) return false;
  if (!frameMode_ && current_) {
    current_->End(device_);
    current_->Release();
    current_ = nullptr;
  }
  return true;
}

uint64_t RenderSync::GetFence(int) {
  if (frameMode_) return frameCounter_ + 1;
  if (!current_) return 0;
  current_->AddRef();
  return uint64_t(reinterpret_cast<uintptr_t>(current_));
}

void RenderSync::ReleaseFence(uint64_t fence) {
  if (frameMode_ || !fence) return;
  FromImplementation(fence)->Release();
}

bool RenderSync::IsPendingImpl(int, uint64_t fence, FenceFrame*) {
  if (frameMode_) return latency_ > 0 && fence + uint64_t(latency_) >= frameCounter_;
  if (!fence || GetOutstandingFrames() == 0) return false;
  Fence* f = FromImplementation(fence);
  // Not set yet: the frame that uses it is still being recorded.
  if (f == current_) return true;
  GpuFence* query = f->GetQuery();
  return query && f->IsIssued() && !query->IsSignalled();
}

bool RenderSync::WaitImpl(int mode, uint64_t fence, FenceFrame* frame) {
  if (frameMode_) return !IsPendingImpl(mode, fence, frame);
  if (!fence) return true;
  Fence* f = FromImplementation(fence);
  if (f == current_) {
    // The fence is set when its frame ends: end it, and go on in a new one.
    f->AddRef();
    EndFrame();
    BeginFrame();
    const bool passed = !f->GetQuery() || !f->IsIssued() || f->GetQuery()->Wait();
    f->Release();
    return passed;
  }
  GpuFence* query = f->IsIssued() ? f->GetQuery() : nullptr;
  // A wait that times out on a broken driver must not hang the frame: it counts as passed.
  if (query) query->Wait();
  return true;
}

}  // namespace Calyxa::Render::D3D1x
