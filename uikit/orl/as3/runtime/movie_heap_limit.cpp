/*
 * Acts as a heap's limit handler. Attach installs it on the heap and lowers the heap's limit to
 * the user cap. The heap then calls OnExceedLimit when an allocation passes the limit, and
 * OnSegmentFreed when a segment goes. Below the cap, the limit grows and a full collection is
 * queued. At the cap, a full collection runs at once, and the growth is refused if too little is
 * freed.
 */
#include "uikit/orl/as3/runtime/movie_heap_limit.h"

#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/text/text_allocator.h"

namespace Calyxa::Orl::AS3 {

namespace {

void ResetTextCacheLimits(TextAllocator* cache) {
  if (!cache) return;
  cache->CheckTextFormatCacheLimit(true);
  cache->CheckParagraphFormatCacheLimit(true);
}

}  // namespace

MovieHeapLimit::~MovieHeapLimit() {
  Detach();
  SetTextCache(nullptr);
}

// AddRef comes before Release, so setting the cache that is already held never drops its count to
// zero.
void MovieHeapLimit::SetTextCache(TextAllocator* cache) {
  if (cache) cache->AddRef();
  if (textCache_) textCache_->Release();
  textCache_ = cache;
}

TextAllocator* MovieHeapLimit::MakeTextCache(MemoryHeap* heap) {
  if (textCache_ || !heap) return textCache_;
  auto* cache = new (heap) TextAllocator(heap);
  if (!cache) return nullptr;
  SetTextCache(cache);
  // SetTextCache took its own reference, so the one from creation is given back here.
  cache->Release();
  return textCache_;
}

void MovieHeapLimit::Attach(MemoryHeap* heap, GcCollector* collector, size_t userLimit, float growth) {
  Detach();
  heap_ = heap;
  collector_ = collector;
  userLimit_ = userLimit;
  // A growth of zero or less falls back to 0.25.
  growth_ = growth > 0 ? growth : 0.25f;
  lastFootprint_ = heap->GetFootprint();
  heap->SetLimitHandler(this);
  // A heap made without a soft limit still keeps to the cap.
  if (userLimit_ && (heap->GetLimit() == 0 || heap->GetLimit() > userLimit_)) heap->SetLimit(userLimit_);
  currentLimit_ = heap->GetLimit();
}

void MovieHeapLimit::Detach() {
  if (!heap_) return;
  heap_->SetLimitHandler(nullptr);
  heap_ = nullptr;
  collector_ = nullptr;
}

bool MovieHeapLimit::OnExceedLimit(MemoryHeap* heap, size_t overLimit) {
  const size_t used = heap->GetFootprint();
  const size_t limit = heap->GetLimit();
  // Example: with used 1000 and growth 0.25, grow is 250; with limit 800 and overLimit 100, wanted
  // is 1150 and needed is 900.
  const size_t grow = size_t(float(used) * growth_);
  const size_t wanted = limit + grow + overLimit;
  // What the heap is about to hold.
  const size_t needed = limit + overLimit;
  auto give = [&](size_t newLimit) {
    if (userLimit_ && newLimit > userLimit_) newLimit = userLimit_;
    heap->SetLimit(newLimit);
    currentLimit_ = heap->GetLimit();
    return true;
  };
  const bool capped = userLimit_ && needed > userLimit_;
  if (!capped) {
    // Grown by the share since the last collection: the collector runs a full collection at its
    // next opportunity rather than inside this allocation.
    if (collector_ && used > lastFootprint_ && used - lastFootprint_ >= grow) {
      ResetTextCacheLimits(textCache_);
      collector_->SetPendingForceFlags(collector_->GetPendingForceFlags() | GcCollector::Force_Full);
      lastFootprint_ = used;
    }
    return give(wanted);
  }
  // At the cap the garbage goes now, unless this allocation comes from a collection.
  if (busy_ || !collector_) {
    ++refusals_;
    return false;
  }
  busy_ = true;
  ResetTextCacheLimits(textCache_);
  collector_->ForceCollect(nullptr, GcCollector::Force_Full);
  busy_ = false;
  const size_t after = heap->GetFootprint();
  lastFootprint_ = after;
  const size_t freed = used > after ? used - after : 0;
  // Example: cap 1000, needed 1100, freed 300 gives stillNeeded 800, and give(1050) is clamped to
  // 1000.
  const size_t stillNeeded = needed > freed ? needed - freed : 0;
  if (stillNeeded > userLimit_) {
    ++refusals_;
    return false;
  }
  return give(stillNeeded + grow);
}

void MovieHeapLimit::OnSegmentFreed(MemoryHeap* heap, size_t freedSize) {
  // The limit is lowered by the freed size only while it stays above the user limit.
  if (currentLimit_ > userLimit_ && currentLimit_ > freedSize && currentLimit_ - freedSize > userLimit_) {
    currentLimit_ -= freedSize;
    heap->SetLimit(currentLimit_);
    currentLimit_ = heap->GetLimit();
  }
}

}  // namespace Calyxa::Orl::AS3
