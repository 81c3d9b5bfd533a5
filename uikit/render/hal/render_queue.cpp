/*
 * Keeps a ring of render items, added at the head by Reserve and Commit. The processor prepares
 * them from its position towards the head and emits them from the tail up to that position.
 * Preparation may fill locked cache buffers, so every emit first unlocks whatever the lock record
 * shows as held.
 */
#include "uikit/render/hal/render_queue.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"

#include <cstring>

namespace Calyxa::Render {

namespace {
// An item that keeps asking to be prepared again is emitted as it stands after this many tries,
// so that a preparation that cannot finish never stalls the frame.
constexpr int kMaxPrepareRetries = 64;
}  // namespace

// Ring

void RenderQueue::Clear() {
  capacity_ = 0;
  items_ = nullptr;
  head_ = tail_ = 0;
  reserved_ = false;
}

bool RenderQueue::Allocate(uint32_t capacity) {
  // IsFull keeps one slot empty to tell a full ring from an empty one, so a ring of capacity 2
  // holds a single item.
  if (capacity < 2) return false;
  Free();
  const size_t bytes = size_t(capacity) * sizeof(RenderQueueItem);
  void* memory = GlobalHeap->AllocInHeapOf(this, bytes);
  if (!memory) return false;
  std::memset(memory, 0, bytes);
  items_ = static_cast<RenderQueueItem*>(memory);
  capacity_ = capacity;
  head_ = tail_ = 0;
  reserved_ = false;
  return true;
}

void RenderQueue::Free() {
  if (items_) GlobalHeap->Free(items_);
  Clear();
}

RenderQueueItem* RenderQueue::Reserve() {
  if (IsFull()) return nullptr;
  reserved_ = true;
  // The head does not move until Commit, so a second Reserve before it returns the same slot.
  return &items_[head_];
}

void RenderQueue::Commit() {
  head_ = Next(head_);
  reserved_ = false;
}

// Processor

void RenderQueueProcessor::BeginFrame() {
  deferredUnlock_ = 0;
  builder_.Reset();
  cursor_ = BatchCursor{};
  if (MeshCache* cache = hal_->GetMeshCache()) {
    deferredUnlock_ = cache->NeedsDeferredUnlock() ? 1 : 0;
    cache->AttachLockRecord(&lockHolders_);
  }
  reading_ = queue_;
  position_ = queue_->tail_;
}

void RenderQueueProcessor::UnlockPending() {
  for (unsigned i = 0; i < 2; ++i) {
    if ((lockHolders_.Mask & (1u << i)) && lockHolders_.Holders[i]) lockHolders_.Holders[i]->Unlock();
  }
}

void RenderQueueProcessor::Process(int mode) {
  bool flag = false;
  if (mode != Mode_Normal) {
    // Outside the normal mode, a cache without deferred unlock prepares with the wait flag from
    // the start; with deferred unlock, locks still held are dropped before preparing.
    if (deferredUnlock_ == 0) {
      flag = true;
    } else if (LocksPending()) {
      UnlockPending();
    }
  }
  RenderQueue& ring = *reading_;
  while (ring.capacity_ && position_ != ring.head_) {
    RenderQueueItem& entry = ring.items_[position_];
    if (entry.If) {
      int r = entry.If->Prepare(entry, this, flag);
      // Prepare_EmitAndWait turns the wait flag on for this and the following items, while
      // Prepare_Emit leaves it as it is.
      for (int tries = 0; r != RenderQueueItem::Prepare_Done && tries < kMaxPrepareRetries; ++tries) {
        if (r == RenderQueueItem::Prepare_EmitAndWait) flag = true;
        EmitPrepared();
        r = entry.If->Prepare(entry, this, flag);
      }
    }
    // When making room, a wait flag set by one item does not carry over to the next.
    if (mode == Mode_MakeRoom) flag = false;
    position_ = ring.Next(position_);
  }
  // With deferred unlock, buffers still locked keep the prepared items in the ring until a later
  // Process, whose other modes unlock first.
  if (deferredUnlock_ == 1 && LocksPending()) return;
  EmitPrepared();
}

void RenderQueueProcessor::EmitPrepared() {
  UnlockPending();
  RenderQueue& ring = *reading_;
  if (!ring.capacity_) return;
  while (ring.tail_ != position_) {
    RenderQueueItem& entry = ring.items_[ring.tail_];
    if (entry.If) entry.If->Emit(entry, this);
    entry = RenderQueueItem();
    ring.tail_ = ring.Next(ring.tail_);
  }
  // An item part-way prepared emits what it has prepared so far and stays in the ring.
  if (position_ != ring.head_) {
    RenderQueueItem& entry = ring.items_[ring.tail_];
    if (entry.If) entry.If->Emit(entry, this);
  }
  ClearWorkingState();
}

void RenderQueueProcessor::Finish() {
  Process(Mode_Finish);
  ClearWorkingState();
}

}  // namespace Calyxa::Render
