#pragma once
// The per-movie queue of drawable-image commands. The movie thread issues commands: a CPU
// command on images whose CPU pixels are current and that no queued command names runs at once;
// every other command is copied into a block of the queue. The movie's capture moves queued
// blocks to the captured list; the render thread executes them when it takes that capture, or
// earlier when the movie thread needs a result (Flush). Execution binds each target's render
// target for its GPU commands and keeps the CPU and GPU copies of the pixels in step through
// the CPU-modified and GPU-modified lists.
//
// In the viewer the movie thread is the render thread: Flush then runs the queue inline rather
// than waiting for itself.

#include "uikit/kernel/lock.h"
#include "uikit/kernel/mutex.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/drawable/drawable_command.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class ContextNotify;
class DrawableImage;
class DrawableImageContext;
class HAL;
class TextureManager;

class DrawableImageQueue : public RefCountBase {
 public:
  static constexpr size_t kBlockBytes = 496;
  // Empty blocks kept for reuse.
  static constexpr uint32_t kKeptFreeBlocks = 3;
  // Waiting blocks (queued and captured) at which issuing runs the queue first, so that a movie
  // that issues commands without capturing does not grow the queue without bound.
  static constexpr uint32_t kFlushAtBlocks = 16;

  // `context` supplies the render interfaces; it outlives the queue's use of it (Detach).
  explicit DrawableImageQueue(DrawableImageContext* context);

  // Runs the command now when it can (TryExecuteNow), else copies it into the queue; a command
  // whose caller needs its result runs the queue at once. Once the movie is gone (Detach) a
  // command with a CPU body runs here on the image's pixels, taken back from the GPU first when
  // it wrote them last; the others are dropped.
  void Issue(const DICommand& command);
  // Under the lock: a CPU command whose target and sources are current on the CPU and named by
  // no queued command runs here. Whether it ran.
  bool TryExecuteNow(const DICommand& command);
  // Maps the command's target and sources for the CPU and runs its CPU body. Whether it ran.
  static bool ExecuteOnCPU(DICommand& command);
  // Executes everything queued so far (executing, captured and queued alike) on the render
  // thread, and returns once it is done.
  void Flush();
  // Movie capture: the queued commands go with it.
  void Capture();
  // Render thread, taking the capture: CPU changes go up, then the captured commands run.
  void ProcessCaptured(ContextNotify* notify);
  // The captured commands (after those a flush left executing) run with the notify's back end.
  void ExecuteCaptured(ContextNotify* notify);
  // Drops every command unexecuted.
  void Discard();
  // The context is going: no more render interfaces from it.
  void Detach();
  bool IsDetached();

  // Pixels changed on the CPU (to go up into the render target) or on the GPU (the CPU copy is
  // out of date).
  void SetCPUModified(DrawableImage* image);
  void SetGPUModified(DrawableImage* image);
  void UploadCPUModified();
  void ResolveGPUModified(HAL* hal);

  Lock* GetLock() { return &lock_; }
  uint32_t GetWaitingBlockCount();
  uint32_t GetFreeBlockCount();
  // Commands executed by the queue on the render thread since creation (not those run at once).
  uint64_t GetExecutedCount() const { return executed_; }

 protected:
  ~DrawableImageQueue() override;

 private:
  struct DICommandBlock : HeapObject {
    DICommandBlock* next = nullptr;
    uint32_t used = 0;
    alignas(DICommand::kAlign) unsigned char storage[kBlockBytes];
  };
  struct BlockList {
    DICommandBlock* head = nullptr;
    DICommandBlock* tail = nullptr;
    uint32_t count = 0;
    void Push(DICommandBlock* b);
    DICommandBlock* Pop();
    // Moves every block of `from` to the end of this list.
    void Append(BlockList& from);
  };
  class ExecuteCommand;

  // With the mutex and the lock held: room in the newest queued block, or a new block.
  void* Reserve(size_t size);
  void GiveBack(DICommandBlock* block);
  // Counts a queued command's use of its images (delta +1 when queued, -1 when gone).
  static void CountUses(const DICommand& command, int delta);
  void RunFlush();
  // Runs what is executing and captured, and with withQueued what is queued too.
  void RunPending(bool withQueued);
  void ExecuteBatch(BlockList& batch, HAL* hal, TextureManager* manager);
  void GetInterfaces(HAL** hal, TextureManager** manager, uint32_t* renderThread);

  DrawableImageContext* context_;
  Mutex mutex_;
  MutexCondition waitCondition_;
  BlockList* executing_ = nullptr;
  DrawableImage* cpuModified_ = nullptr;
  DrawableImage* gpuModified_ = nullptr;
  Lock lock_;
  ExecuteCommand* executeCommand_ = nullptr;
  BlockList queued_, captured_, executingList_, free_;
  uint64_t executed_ = 0;
};

}  // namespace Calyxa::Render
