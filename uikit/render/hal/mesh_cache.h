#pragma once
// The base of the GPU mesh cache that the back end owns: generated meshes live in its buffers,
// aged per frame. While its buffers are locked for writing it holds the render queue's first
// lock holder, so that the queue unlocks it before it emits draws.
//
// Lists, items and staging are not built yet: the frame hooks and the lock record stand.

#include "uikit/render/hal/render_queue.h"

namespace Calyxa::Render {

class MeshCache {
 public:
  virtual ~MeshCache() = default;
  virtual void UnlockBuffers() {}
  // Whether the render queue must leave emission until the buffers are unlocked.
  virtual bool NeedsDeferredUnlock() const { return false; }
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual bool IsLocked() const { return false; }

  // Called by the render queue processor at frame start: the cache becomes holder 0 of the
  // record, its mask bit 0 following the cache's locked state.
  void AttachLockRecord(QueueLockHolders* record);
  QueueLockHolders* GetLockRecord() const { return lockRecord_; }

 private:
  class Unlocker : public QueueLockHolder {
   public:
    explicit Unlocker(MeshCache* cache) : cache_(cache) {}
    void Unlock() override;

   private:
    MeshCache* cache_;
  };
  Unlocker unlocker_{this};
  QueueLockHolders* lockRecord_ = nullptr;
};

}  // namespace Calyxa::Render
