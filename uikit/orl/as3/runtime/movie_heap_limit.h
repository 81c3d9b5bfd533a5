#pragma once
// The limit handler of a movie's heap. Past the heap's soft limit it lets the heap grow by a
// share of what it uses, collecting the scripts' garbage once the heap has grown by that share
// since the last collection. With a user limit the heap never grows past it: when a collection
// does not free enough, the growth is refused and the allocation fails, which the machine reports
// to scripts as MemoryError 1000.

#include "uikit/kernel/memory_heap.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {
class TextAllocator;
}

namespace Calyxa::Orl::AS3 {

class GcCollector;

class MovieHeapLimit : public HeapLimitHandler {
 public:
  MovieHeapLimit() { Refuses = true; }
  ~MovieHeapLimit() override;
  MovieHeapLimit(const MovieHeapLimit&) = delete;
  MovieHeapLimit& operator=(const MovieHeapLimit&) = delete;

  // Installs itself as the heap's handler; userLimit 0 is no cap. The collector may be null.
  void Attach(MemoryHeap* heap, GcCollector* collector, size_t userLimit, float growth);
  void Detach();
  // The text engine's format caches of the movie (counted; null for none): before a collection
  // their growth limits are recomputed from what they hold, so that caches emptied by the
  // collection do not keep limits from their largest size.
  void SetTextCache(TextAllocator* cache);
  TextAllocator* GetTextCache() const { return textCache_; }
  // The caches, made on `heap` the first time they are asked for; null when memory runs out.
  TextAllocator* MakeTextCache(MemoryHeap* heap);

  bool OnExceedLimit(MemoryHeap* heap, size_t overLimit) override;
  void OnSegmentFreed(MemoryHeap* heap, size_t freedSize) override;

  size_t GetUserLimit() const { return userLimit_; }
  uint32_t GetRefusals() const { return refusals_; }

 private:
  MemoryHeap* heap_ = nullptr;
  GcCollector* collector_ = nullptr;
  TextAllocator* textCache_ = nullptr;
  size_t userLimit_ = 0;
  size_t lastFootprint_ = 0;
  size_t currentLimit_ = 0;
  float growth_ = 0.25f;
  bool busy_ = false;
  uint32_t refusals_ = 0;
};

}  // namespace Calyxa::Orl::AS3
