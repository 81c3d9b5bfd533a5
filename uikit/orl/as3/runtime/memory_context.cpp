/*
 * Builds the memory context of a movie's scripts in three layered steps: Create makes the heap,
 * ForHeap places a collector and a string manager on it, and Wrap counts all three into a context
 * whose limit handler is attached to the heap and collector. Each step releases the reference it
 * created once the next step has taken its own, so on success the context holds the only
 * references it added, and on failure the releases free what was made.
 */
#include "uikit/orl/as3/runtime/memory_context.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/script_support.h"

#include <new>

namespace Calyxa::Orl::AS3 {

MemoryContext::MemoryContext(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector)
    : heap_(heap), strings_(strings), collector_(collector) {
  heap_->AddRef();
  strings_->AddRef();
  collector_->AddRef();
  limitHandler_.Attach(heap_, collector_, heap_->GetUserLimit(), heap_->GetLimitGrowth());
}

MemoryContext::~MemoryContext() {
  // The handler is detached while the heap and collector it is attached to are still held; the
  // heap goes last because the collector and strings were allocated on it.
  limitHandler_.Detach();
  limitHandler_.SetTextCache(nullptr);
  strings_->Release();
  collector_->Release();
  heap_->Release();
}

MemoryContext* MemoryContext::Wrap(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector) {
  if (!heap || !strings || !collector) return nullptr;
  return new MemoryContext(heap, strings, collector);
}

MemoryHeap* MemoryContext::CreateMovieHeap(const char* name, const MemoryParams& params, bool heapOption) {
  if (!GlobalHeap) return nullptr;
  MemoryHeap::HeapDesc desc = params.Desc;
  desc.Flags |= heapOption ? 0x1003u : 0x3u;
  // Any value other than -1 is taken through uint32_t before widening to size_t.
  desc.Limit = params.InitialDynamicLimit == -1 ? 0x20000 : size_t(uint32_t(params.InitialDynamicLimit));
  desc.HeapId = 3;
  MemoryHeap* heap = GlobalHeap->CreateHeap(name, desc);
  if (!heap) return nullptr;
  heap->SetOwnerThread();
  // The description's limit is the user's cap, which the limit handler keeps.
  heap->SetUserLimit(params.Desc.Limit);
  heap->SetLimitGrowth(params.HeapLimitMultiplier);
  return heap;
}

MemoryContext* MemoryContext::ForHeap(MemoryHeap* heap, const MemoryParams& params) {
  if (!heap) return nullptr;
  // Placement on the movie heap means a failed allocation stops the chain here with a null
  // context.
  auto* collector = new (heap) GcCollector;
  if (collector) {
    collector->SetParams(params.GcMaxTicks, params.GcThreshold, params.GcPromotionPeriod, params.GcGeneration1Period,
                         params.GcGeneration2Period);
  }
  auto* strings = collector ? new (heap) ASStringManager(heap) : nullptr;
  MemoryContext* context = strings ? Wrap(heap, strings, collector) : nullptr;
  // Wrap has taken its own references by now; when it did not run or failed, these releases free
  // the parts.
  if (strings) strings->Release();
  if (collector) collector->Release();
  return context;
}

MemoryContext* MemoryContext::Create(const char* name, const MemoryParams& params, bool heapOption) {
  MemoryHeap* heap = CreateMovieHeap(name, params, heapOption);
  MemoryContext* context = ForHeap(heap, params);
  // The context keeps its own reference to the heap, so this drops only the creation reference.
  if (heap) heap->Release();
  return context;
}

}  // namespace Calyxa::Orl::AS3
