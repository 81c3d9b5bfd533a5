#pragma once
// Per-frame GPU fences: a cached resource keeps the handle of the frame that last used it and is
// reused or freed only once that fence has passed. The render sync collects the fences inserted
// during one frame into a FenceFrame and retires frames, oldest first, once their end fence has
// passed; a handle kept past its frame's retirement then reads as complete without asking the
// GPU. A platform subclass supplies the GPU side: the fence of the current point of the command
// stream, its test, its wait and its release.
//
// Handles are counted objects so that holders on any thread may keep them; handles, fence
// records and frames are recycled through free lists, so a steady frame allocates nothing.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class FenceFrame;
class HAL;
class RenderSync;

// One fence: pending (shared by holders, not in the GPU queue yet) until inserted with an
// implementation fence and a sequence number.
struct Fence {
  static constexpr uint64_t kNotInserted = ~uint64_t{0};

  RenderSync* Owner = nullptr;
  FenceFrame* Frame = nullptr;
  uint64_t Implementation = kNotInserted;
  uint64_t Sequence = kNotInserted;
  Fence* NextFree = nullptr;

  bool IsInserted() const { return Sequence != kNotInserted; }
  // False without a frame; true while not inserted; else the GPU's answer.
  bool IsPending(int mode) const;
  // True without a frame; a fence not inserted yet is inserted (false: the caller retries);
  // else the GPU wait's answer.
  bool Wait(int mode);
  bool IsLaterThan(const Fence& other) const { return IsInserted() && Sequence > other.Sequence; }
};

// A handle on the GPU fence of a draw: components that keep GPU-read resources (glyph slots,
// mesh cache items) keep one and reuse the resource only once the fence has passed. A handle
// without a fence (its frame retired) is complete.
class FenceHandle : public RefCountBase {
 public:
  FenceHandle() = default;
  // Frames hand out a handle or two each, and holders on any thread drop them: blocks of a
  // handle's size are kept on a process-wide free list (not the kit heap, whose restarts they
  // outlive), so a steady frame allocates none.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size) noexcept;
  // The GPU has not passed the fence yet (mode 1: the fence is flushed first).
  virtual bool IsPending(int mode) const { return fence_ && fence_->IsPending(mode); }
  // Waits for the fence; true once it has passed.
  virtual bool Wait(int mode) { return !fence_ || fence_->Wait(mode); }
  bool HasFence() const { return fence_ != nullptr; }
  const Fence* GetFence() const { return fence_; }
  // False when this fence is not inserted; a retired fence is earlier than any live one.
  bool IsLaterThan(const FenceHandle& other) const;

 private:
  friend class RenderSync;
  Fence* fence_ = nullptr;
};

// The fences handed out during one frame, and the fence that closes it.
class FenceFrame {
 public:
  FenceFrame* Prev = nullptr;  // older
  FenceFrame* Next = nullptr;  // newer
  RenderSync* Owner = nullptr;
  uint32_t Flushed = 0;
  ArrayBuf<FenceHandle*> Handles;  // counted
  FenceHandle* EndFence = nullptr;  // counted
  FenceFrame* NextFree = nullptr;
};

class RenderSync : public RefCountBase {
 public:
  // More than this many outstanding frames sets the process-wide flag.
  static constexpr uint32_t kTooManyFrames = 99;

  RenderSync() = default;
  ~RenderSync() override;

  // True with a HAL whose render sync is none or this one (then the fence mode follows the
  // HAL's configuration); false with another; without a HAL, mode 0 and everything retired.
  virtual bool SetContext(HAL* hal);
  virtual void BeginFrame();
  // False when no frame is outstanding; else closes the newest frame with an end fence and
  // retires, oldest first, every frame whose end fence has passed.
  virtual bool EndFrame();
  virtual void PlatformHook() {}
  // The GPU side: whether an inserted fence is pending, a wait for it (true once passed), the
  // fence of the current point of the command stream, and its release.
  virtual bool IsPendingImpl(int mode, uint64_t fence, FenceFrame* frame) = 0;
  virtual bool WaitImpl(int mode, uint64_t fence, FenceFrame* frame) = 0;
  virtual uint64_t GetFence(int mode) = 0;
  virtual bool MustFlushAll(uint64_t fence) {
    (void)fence;
    return false;
  }
  virtual void ReleaseFence(uint64_t fence) { (void)fence; }

  // A fence inserted now in the newest frame, counted for the caller; none without a frame.
  FenceHandle* InsertFence();
  // Stores in *slot (releasing what it held) the shared handle of a fence to be inserted
  // later; many holders share it until FlushPendingFence.
  void GetPendingFence(FenceHandle** slot);
  // Inserts the shared pending fence, unless mode is below the fence mode or there is none.
  virtual void FlushPendingFence(int mode);
  // Drops the pending handle and retires every frame without asking the GPU.
  void ReleaseAll();

  uint32_t GetOutstandingFrames() const { return outstanding_; }
  bool IsInFrame() const { return inFrame_; }
  int GetFenceMode() const { return fenceMode_; }
  HAL* GetHAL() const { return hal_; }
  static bool HadTooManyFrames();

 private:
  Fence* NewFence();
  FenceHandle* NewHandle(Fence* fence);
  void RetireFrame(FenceFrame* frame);
  static bool AppendHandle(FenceFrame* frame, FenceHandle* handle);

  FenceFrame* oldest_ = nullptr;
  FenceFrame* newest_ = nullptr;
  FenceFrame* freeFrames_ = nullptr;
  Fence* freeFences_ = nullptr;
  FenceHandle* pending_ = nullptr;
  uint64_t sequence_ = 0;
  uint32_t outstanding_ = 0;
  bool inFrame_ = false;
  int fenceMode_ = 0;
  HAL* hal_ = nullptr;
  RefCountBase* platformObject_ = nullptr;
};

}  // namespace Calyxa::Render
