#pragma once
// The HAL does not draw tree content at once: it puts items in a ring, and a processor prepares
// them ahead (filling vertex buffers while the mesh cache's buffers are locked) and emits them
// (issuing the draws) in order: when the buffers must be unlocked, when the ring is full, and at
// the end of the queue.

#include "uikit/render/hal/batch_builder.h"

#include <cstdint>

namespace Calyxa::Render {

class HAL;
class RenderQueueProcessor;

// One entry of the ring: an interface that prepares and emits the item, and the item's data.
struct RenderQueueItem {
  enum PrepareResult : int {
    Prepare_Done = 0,
    // Emit what is prepared, then prepare this item again with the wait flag set.
    Prepare_EmitAndWait = 1,
    // Emit what is prepared, then prepare this item again.
    Prepare_Emit = 2,
  };

  class Interface {
   public:
    virtual ~Interface() = default;
    virtual int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
      (void)entry, (void)processor, (void)waitFlag;
      return Prepare_Done;
    }
    virtual void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) = 0;
  };

  Interface* If = nullptr;
  void* Data = nullptr;
};

class RenderQueue {
 public:
  RenderQueue() = default;
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;
  ~RenderQueue() { Free(); }

  // Zero capacity, no items.
  void Clear();
  // Items for `capacity` entries (at least 2), zeroed, from the heap that holds the ring; false
  // otherwise or when memory runs out.
  bool Allocate(uint32_t capacity);
  void Free();
  // The slot at the head, or null when the ring is full. The caller stores the item and calls
  // Commit.
  RenderQueueItem* Reserve();
  void Commit();

  bool IsFull() const { return capacity_ == 0 || (head_ + 1) % capacity_ == tail_; }
  bool IsEmpty() const { return head_ == tail_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetHead() const { return head_; }
  uint32_t GetTail() const { return tail_; }
  uint32_t Next(uint32_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
  RenderQueueItem& At(uint32_t i) { return items_[i]; }

 private:
  friend class RenderQueueProcessor;
  uint32_t capacity_ = 0;
  RenderQueueItem* items_ = nullptr;
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  bool reserved_ = false;
};

// An owner of locked buffers that the processor must unlock before it emits draws.
class QueueLockHolder {
 public:
  virtual ~QueueLockHolder() = default;
  // Unlocks, and clears the holder's bit in the record's mask.
  virtual void Unlock() = 0;
};

// The mesh cache is holder 0, the glyph cache holder 1; a mask bit tells that the holder holds
// a lock.
struct QueueLockHolders {
  QueueLockHolder* Holders[2] = {nullptr, nullptr};
  uint32_t Mask = 0;
};

class RenderQueueProcessor {
 public:
  enum Mode : int { Mode_Normal = 0, Mode_MakeRoom = 1, Mode_Finish = 2 };

  RenderQueueProcessor(RenderQueue* queue, HAL* hal) : hal_(hal), queue_(queue), reading_(queue) {}
  RenderQueueProcessor(const RenderQueueProcessor&) = delete;
  RenderQueueProcessor& operator=(const RenderQueueProcessor&) = delete;

  // Takes the deferred-unlock setting and the lock record from the HAL's mesh cache; preparation
  // starts at the ring's tail.
  void BeginFrame();
  // After each new item (normal), when the ring is full (make room), or at the end (finish).
  void Process(int mode);
  void Finish();
  // Emits every prepared item, and what is prepared of the item in preparation.
  void EmitPrepared();

  HAL* GetHAL() const { return hal_; }
  QueueLockHolders* GetLockHolders() { return &lockHolders_; }
  uint32_t GetPosition() const { return position_; }
  // The batch builder's working state and the emit cursor, reset at every frame start.
  BatchBuilder& GetBatchBuilder() { return builder_; }
  BatchCursor& GetBatchCursor() { return cursor_; }

  // A push or pop item emitted for the same queue entry twice in a row acts once.
  bool IsLastEmitted(const RenderQueueItem* entry) const { return lastEmitted_ == entry; }
  void SetLastEmitted(const RenderQueueItem* entry) { lastEmitted_ = entry; }

  // Set by the HAL: a preparation-only display pass, or a primitive whose cached result is
  // reused.
  int32_t CachedPrimitiveActive = 0;
  // Set by the HAL: a preparation-only pass, or a layer whose cached result is reused; mask
  // items and primitives then emit nothing.
  int32_t SkipCachedLayer = 0;

 private:
  bool LocksPending() const { return lockHolders_.Mask != 0; }
  void UnlockPending();
  void ClearWorkingState() { lastEmitted_ = nullptr; }

  HAL* hal_;
  QueueLockHolders lockHolders_;
  RenderQueue* queue_;
  uint32_t deferredUnlock_ = 0;
  RenderQueue* reading_;
  uint32_t position_ = 0;
  const RenderQueueItem* lastEmitted_ = nullptr;
  BatchBuilder builder_;
  BatchCursor cursor_;
};

}  // namespace Calyxa::Render
