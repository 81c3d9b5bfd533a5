#pragma once
// The render sync of the back end: frame fences are GPU fences of the platform layer, kept by
// number until the render core releases them.

#include "uikit/render/d3d1x/hash_map.h"
#include "uikit/render/hal/render_sync.h"

#include <cstdint>

class GpuDevice;
class GpuFence;

namespace Calyxa::Render::D3D1x {

class RenderSync : public Render::RenderSync {
 public:
  RenderSync() = default;
  ~RenderSync() override;
  // The device fences are made on; none releases every fence.
  void SetDevice(GpuDevice* device);

  bool IsPendingImpl(int mode, uint64_t fence, FenceFrame* frame) override;
  bool WaitImpl(int mode, uint64_t fence, FenceFrame* frame) override;
  uint64_t GetFence(int mode) override;
  void ReleaseFence(uint64_t fence) override;
  uint64_t GetLiveFenceCount() const { return fences_.GetCount(); }

 private:
  GpuDevice* device_ = nullptr;
  uint64_t next_ = 0;
  HashMap<uint64_t, GpuFence*> fences_;
};

}  // namespace Calyxa::Render::D3D1x
