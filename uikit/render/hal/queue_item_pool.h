#pragma once
// The begin-display items of the HAL, taken from a pool: from its free list when it has one,
// else the next unused item of the current chunk, else from a new chunk of 127 items (one kit
// heap block that also links to the previous chunk).

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/viewport.h"

#include <cstdint>

namespace Calyxa::Render {

struct BeginDisplayItem {
  BeginDisplayItem* Next;
  BeginDisplayItem* Prev;
  uint32_t BackgroundColor;  // 0xAARRGGBB
  Viewport View;
  // Draw the display into a temporary render target and copy it out at the end.
  uint8_t BlendLayer;
  Matrix2x4 DisplayMatrix;
};

class QueueItemPool {
 public:
  static constexpr unsigned kItemsPerChunk = 127;

  explicit QueueItemPool(MemoryHeap* heap) : heap_(heap) {}
  ~QueueItemPool() { FreeAll(); }
  QueueItemPool(const QueueItemPool&) = delete;
  QueueItemPool& operator=(const QueueItemPool&) = delete;

  // An item with unset fields, or null when memory runs out.
  BeginDisplayItem* Take();
  void Return(BeginDisplayItem* item);
  // A pool item holding `item`'s links, colour, viewport, blend-layer byte and matrix.
  BeginDisplayItem* Clone(const BeginDisplayItem& item);
  void FreeAll();
  size_t GetChunkCount() const;

 private:
  struct Chunk {
    BeginDisplayItem items[kItemsPerChunk];
    Chunk* next;
  };
  MemoryHeap* heap_;
  Chunk* chunks_ = nullptr;
  unsigned used_ = kItemsPerChunk;
  BeginDisplayItem* free_ = nullptr;
};

}  // namespace Calyxa::Render
