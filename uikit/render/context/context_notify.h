#pragma once
// The drawing side's interfaces to a render context. A ContextNotify (the HAL derives from it)
// receives the change records and destructions of the captures it takes, and keeps the list of
// contexts it has taken captures from; a CaptureListener follows a context's captures.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/thread_command.h"

#include <cstdint>

namespace Calyxa::Render {

class Context;
class TreeNode;
struct ChangeBlock;

// A context's links in its notify's list of attached contexts; both all bits set when unlinked.
struct ContextNotifyLink {
  ContextNotifyLink* next;
  ContextNotifyLink* prev;
  Context* owner;
};

class ContextNotify {
 public:
  // `queue` runs the wake-up command on the drawing thread; null when there is none.
  explicit ContextNotify(ThreadCommandQueue* queue = nullptr);
  // Detaches every attached context, releasing their render caches through this base's
  // DropEntryCache (which does nothing): a derived notify that keeps caches detaches its
  // contexts in its own destructor.
  virtual ~ContextNotify();
  ContextNotify(const ContextNotify&) = delete;
  ContextNotify& operator=(const ContextNotify&) = delete;

  // Called under the context's lock when a capture is taken with this notify.
  virtual void AttachContext(Context* context, bool newCapture);
  virtual void DetachContext(Context* context);
  // Releases the render caches of every attached context whose owner waits in Shutdown.
  virtual void ServiceContextWaits();
  // The drawing side applies change records: blocks from `first` on, records with a node.
  virtual void EntryChanges(Context* context, const ChangeBlock* first, bool refresh);
  virtual void EntryDestroyed(TreeNode* entry);
  virtual void DropEntryCache(TreeNode* entry);

  // Clears the capture-held flag of every attached context (at the end of the drawing frame).
  void ClearCaptureHolds();
  // Releases the render caches of every attached context (through DropEntryCache) and detaches
  // them. A derived notify that keeps caches calls it in its own destructor, while its
  // DropEntryCache still runs.
  void ReleaseAllContexts();
  ThreadCommandQueue* GetThreadCommandQueue() const { return queue_; }
  bool HasAttachedContexts() const { return first_ != nullptr; }

 private:
  friend class Context;

  class WakeUpCommand : public ThreadCommand {
   public:
    explicit WakeUpCommand(ContextNotify* notify) : notify_(notify) {}
    ~WakeUpCommand() override = default;
    void Execute() override { notify_->ServiceContextWaits(); }

   private:
    ContextNotify* notify_;
  };

  WakeUpCommand wakeUp_{this};
  ContextNotifyLink* first_ = nullptr;
  ContextNotifyLink* last_ = nullptr;
  ThreadCommandQueue* queue_;
};

class CaptureListener : public RefCountBase {
 public:
  virtual void OnCapture() {}
  virtual void OnTakeCapture(ContextNotify* notify) { (void)notify; }
  virtual void OnShutdown(bool wait) { (void)wait; }
};

}  // namespace Calyxa::Render
