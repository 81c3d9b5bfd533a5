#pragma once
// The drawable images of one movie: their command queue, a render context of their own in which
// the display trees that commands draw are built, and the link to the movie's render context,
// whose captures carry the queued commands to the render thread.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/lock.h"
#include "uikit/render/context/context_notify.h"
#include "uikit/render/image/render_interfaces.h"

#include <atomic>
#include <cstdint>

namespace Calyxa::Render {

class Context;
class DrawableImageQueue;
class TreeNode;

class DrawableImageContext : public CaptureListener {
 public:
  // For the movie's render context (not counted: the context holds this listener) and the
  // host's queue, which also gives the render interfaces (may be none: every command then runs
  // on the CPU). Null when memory runs out.
  static DrawableImageContext* Create(Context* movieContext, RenderInterfaceProvider* queue);

  void OnCapture() override;
  void OnTakeCapture(ContextNotify* notify) override;
  // With `wait` the queue runs, else it is dropped; then the own context goes.
  void OnShutdown(bool wait) override;
  // Delivers the own context's capture (the trees draw commands made) to the notify.
  void TakeOwnCapture(ContextNotify* notify);

  // The host's interfaces, with the overrides set here in their place.
  void GetRenderInterfaces(RenderInterfaces* out) const;
  void SetRenderInterfaceOverrides(const RenderInterfaces& overrides) { overrides_ = overrides; }
  ThreadCommandQueue* GetThreadCommandQueue() const { return threadQueue_.load(std::memory_order_acquire); }
  // A context made without a host queue takes `queue` when it also gives the render interfaces
  // (the queue of the back end whose notify takes the movie's captures); one it has stays.
  void AdoptThreadCommandQueue(ThreadCommandQueue* queue);
  DrawableImageQueue* GetQueue() const { return queue_; }
  Context* GetOwnContext() const { return ownContext_; }
  bool IsShutDown() const { return queue_ == nullptr; }
  // Scripts that read a drawable image's contents do not wait for the commands still queued.
  bool IsNonBlocking() const { return nonBlocking_; }
  void SetNonBlocking(bool on) { nonBlocking_ = on; }
  // Issued commands make the movie's next capture even without tree changes.
  void SetRefreshFlag();

  // Trees drawn by commands, released at the next capture (under the lock).
  bool AddDrawnTree(TreeNode* root);
  void ReleaseDrawnTrees();
  size_t GetDrawnTreeCount() const { return drawnTrees_.GetSize(); }
  TreeNode* GetDrawnTree(size_t index) const { return index < drawnTrees_.GetSize() ? drawnTrees_[index] : nullptr; }

 protected:
  ~DrawableImageContext() override;

 private:
  DrawableImageContext(Context* movieContext, RenderInterfaceProvider* queue);

  Context* ownContext_ = nullptr;  // counted
  Context* movieContext_;
  std::atomic<RenderInterfaceProvider*> threadQueue_;
  Lock lock_;
  ArrayBuf<TreeNode*> drawnTrees_;  // counted
  DrawableImageQueue* queue_ = nullptr;  // counted
  RenderInterfaces overrides_;
  bool nonBlocking_ = false;
};

}  // namespace Calyxa::Render
