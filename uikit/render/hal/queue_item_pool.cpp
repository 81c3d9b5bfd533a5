/*
 * Hands out begin-display items from heap chunks and a free list, reusing returned items first and
 * freeing every chunk together in FreeAll.
 */
#include "uikit/render/hal/queue_item_pool.h"

namespace Calyxa::Render {

BeginDisplayItem* QueueItemPool::Take() {
  if (free_) {
    BeginDisplayItem* item = free_;
    free_ = item->Next;
    return item;
  }
  // used_ starts at the chunk size, so the first Take, and the first after FreeAll, allocates a
  // chunk; a failed allocation leaves the pool unchanged.
  if (used_ == kItemsPerChunk) {
    auto* chunk = static_cast<Chunk*>(heap_->Alloc(sizeof(Chunk)));
    if (!chunk) return nullptr;
    chunk->next = chunks_;
    chunks_ = chunk;
    used_ = 0;
  }
  return &chunks_->items[used_++];
}

void QueueItemPool::Return(BeginDisplayItem* item) {
  item->Next = free_;
  free_ = item;
}

BeginDisplayItem* QueueItemPool::Clone(const BeginDisplayItem& item) {
  BeginDisplayItem* copy = Take();
  if (copy) *copy = item;
  return copy;
}

void QueueItemPool::FreeAll() {
  while (Chunk* chunk = chunks_) {
    chunks_ = chunk->next;
    heap_->Free(chunk);
  }
  used_ = kItemsPerChunk;
  free_ = nullptr;
}

size_t QueueItemPool::GetChunkCount() const {
  size_t n = 0;
  for (const Chunk* c = chunks_; c; c = c->next) ++n;
  return n;
}

}  // namespace Calyxa::Render
