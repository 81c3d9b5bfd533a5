#pragma once
// The render sync of the back end: one GPU fence per frame, set when the frame ends. The fences
// come from a small pool and go back to it once no frame record holds them. In frame-number
// mode (configuration bit 29) no GPU fence is used: a fence is the frame's number and counts as
// passed ten frames later.

#include "uikit/kernel/array_buf.h"
#include "uikit/render/hal/render_sync.h"

#include <cstdint>

class GpuDevice;
class GpuFence;

namespace Calyxa::Render::D3D1x {

// One frame's fence: its GPU fence exists once the frame has ended.
class Fence : public RefCountBase {
 public:
  ~Fence() override;
  // Sets the GPU fence at this point of the command stream (replacing an earlier one).
  void End(GpuDevice* device);
  bool IsIssued() const { return issued_; }
  // The GPU fence, kept across reuses; it stands for this frame only once issued.
  GpuFence* GetQuery() const { return query_; }
  // The pool's own reference is the only one left.
  bool IsIdle() const { return GetRefCount() == 1; }
  // Makes the fence a new frame's, not issued yet.
  void Reset();

 private:
  GpuFence* query_ = nullptr;
  bool issued_ = false;
  bool failed_ = false;
};

class RenderSync : public Render::RenderSync {
 public:
  static constexpr int32_t kLatency = 10;
  static constexpr uint32_t kPreallocate = 4;

  RenderSync() = default;
  ~RenderSync() override;
  // The device fences are set on; none releases the pool.
  void SetDevice(GpuDevice* device);

  bool SetContext(Render::HAL* hal) override;
  void BeginFrame() override;
  bool EndFrame() override;
  bool IsPendingImpl(int mode, uint64_t fence, FenceFrame* frame) override;
  bool WaitImpl(int mode, uint64_t fence, FenceFrame* frame) override;
  uint64_t GetFence(int mode) override;
  void ReleaseFence(uint64_t fence) override;

  bool IsFrameMode() const { return frameMode_; }
  uint64_t GetFrameCounter() const { return frameCounter_; }
  int32_t GetLatency() const { return latency_; }
  Fence* GetCurrentFence() const { return current_; }
  size_t GetPoolSize() const { return pool_.GetSize(); }
  // Test hook: frame-number mode without a HAL's configuration.
  void SetFrameModeForTest(bool on, uint64_t counter) {
    frameMode_ = on;
    frameCounter_ = counter;
  }

 private:
  Fence* Acquire();
  void ReleasePool();
  static Fence* FromImplementation(uint64_t fence) { return reinterpret_cast<Fence*>(uintptr_t(fence)); }

  GpuDevice* device_ = nullptr;
  Fence* current_ = nullptr;
  ArrayBuf<Fence*> pool_;  // each counted once by the pool
  bool frameMode_ = false;
  uint64_t frameCounter_ = 1;
  int32_t latency_ = -1;
};

}  // namespace Calyxa::Render::D3D1x
