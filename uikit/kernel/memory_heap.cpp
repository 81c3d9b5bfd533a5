/*
 * The engine-independent part of every MemoryHeap: reference counts that tie a child to its
 * parent, the intrusive child list, totals and statistics summed over the tree, and the
 * release-on-free hook. Engines supply allocation, locking and heap teardown through the pure
 * virtuals; this code links and walks heaps and decides when DestroyHeap runs.
 */
#include "uikit/kernel/memory_heap.h"

#include "uikit/kernel/stat_bag.h"
#include "uikit/kernel/stat_desc.h"
#include "uikit/kernel/thread.h"

#include <cstring>

namespace Calyxa {

MemoryHeap* GlobalHeap = nullptr;

bool DestroyGlobalHeap() {
  MemoryHeap* global = GlobalHeap;
  if (!global) return true;
  // Leaks are reported before the tree is torn down; with no global heap there is nothing to
  // report and the result is true.
  const bool leaks = global->ReportLeaks();
  global->DestroyItself();
  GlobalHeap = nullptr;
  return !leaks;
}

MemoryHeap::MemoryHeap(MemoryHeap* parent, const HeapDesc& desc, const char* name, size_t selfSize)
    : selfSize_(selfSize),
      desc_(desc),
      parent_(parent),
      useLock_((desc.Flags & Heap_ThreadUnsafe) == 0),
      secondFlag_((desc.Flags & Heap_NoSecondFlag) == 0),
      name_(name) {
  // All bits set marks a heap that is in no child list yet.
  prevLink = nextLink = kUnlinked();
}

void MemoryHeap::SetOwnerThread() { ownerThread_ = Thread::CurrentId(); }

void MemoryHeap::AddRef() {
  Lock::Locker root(RootLock());
  ++refCount_;
}

void MemoryHeap::Release() {
  MemoryHeap* parent = parent_;
  // Without a parent this is the global heap: its count falls, even to 0, and nothing is
  // destroyed.
  if (!parent) {
    // The global heap goes only with the engine's shutdown.
    Lock::Locker root(RootLock());
    --refCount_;
    return;
  }
  {
    // The parent's child-list lock is taken before the root lock, and it is held while this heap
    // unlinks itself.
    Lock::Locker parentLock(parent->ChildListLock());
    Lock::Locker root(RootLock());
    // Post-decrement: only the call that takes the count from 1 to 0 goes on to destroy the heap.
    if (refCount_-- != 1) return;
    ReportLeaks();
    parent->UnlinkChild(this);
    DestroyHeap(this);
  }
  // This runs outside the locked block because the parent's lock is held there and this release
  // may destroy the parent; parent was copied first because this heap is already gone.
  parent->Release();
}

void* MemoryHeap::AllocInHeapOf(const void* thisPtr, size_t size, size_t align, const AllocInfo* info) {
  MemoryHeap* heap = GetHeapOf(thisPtr);
  return heap ? heap->Alloc(size, align, info) : nullptr;
}

void* MemoryHeap::AllocInHeapOf(const void* thisPtr, size_t size, const AllocInfo* info) {
  MemoryHeap* heap = GetHeapOf(thisPtr);
  return heap ? heap->Alloc(size, info) : nullptr;
}

size_t MemoryHeap::GetTotalFootprint() {
  size_t total = (desc_.Flags & Heap_UserDebug) ? 0 : GetFootprint();
  Lock::Locker lock(ChildListLock());
  // A Heap_UserDebug heap counts none of its own footprint but still sums its children.
  for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) total += child->GetTotalFootprint();
  return total;
}

size_t MemoryHeap::GetTotalUsedSpace() {
  size_t total = (desc_.Flags & Heap_UserDebug) ? 0 : GetUsedSpace();
  Lock::Locker lock(ChildListLock());
  for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) total += child->GetTotalUsedSpace();
  return total;
}

void MemoryHeap::DestroyItself() {
  MemoryHeap* child = GetFirstChild();
  while (child) {
    // The next sibling is read first because destroying the child unlinks and frees it.
    MemoryHeap* next = child->GetNextSibling();
    child->DestroyItself();
    child = next;
  }
  if (parent_) parent_->UnlinkChild(this);
  DestroyHeap(this);
}

void MemoryHeap::AccumulateSeparateStats(RootStats* stats) {
  Lock::Locker lock(ChildListLock());
  if (desc_.Flags & Heap_UserDebug) {
    stats->SeparateFootprint += GetFootprint();
    stats->SeparateUsedSpace += GetUsedSpace();
  }
  for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) child->AccumulateSeparateStats(stats);
}

bool MemoryHeap::GetStats(StatBag* bag) {
  Lock::Locker lock(ChildListLock());
  HeapSummary s;
  GetSummary(&s);
  bag->AddCounter(StatHeap_LocalFootprint, s.Footprint);
  bag->AddCounter(StatHeap_LocalUsedSpace, s.UsedSpace);
  bag->AddCounter(StatHeap_Granularity, s.Granularity);
  bag->AddCounter(StatHeap_Reserve, s.Reserve);
  bag->AddCounter(StatHeap_Bookkeeping, s.Bookkeeping);
  bag->AddCounter(StatHeap_Segments, s.Segments);
  bag->AddCounter(StatHeap_DynamicGranularity, s.GrowthStep);
  bag->AddCounter(StatHeap_SysDirectSpace, s.DirectSpace);
  size_t children = 0;
  size_t childFootprint = 0;
  for (MemoryHeap* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    // Unlike GetTotalFootprint, this skips a Heap_UserDebug child together with its whole subtree.
    if (child->GetFlags() & Heap_UserDebug) continue;
    ++children;
    childFootprint += child->GetTotalFootprint();
  }
  if (children) {
    bag->AddCounter(StatHeap_ChildHeaps, children);
    bag->AddCounter(StatHeap_ChildFootprint, childFootprint);
  }
  bag->AddCounter(StatHeap_TotalFootprint, s.Footprint + childFootprint);
  return true;
}

void MemoryHeap::AppendChild(MemoryHeap* child) {
  Lock::Locker lock(ChildListLock());
  // Inserts before the sentinel, at the tail, so GetFirstChild and GetNextSibling give creation
  // order.
  child->prevLink = childList_.prevLink;
  child->nextLink = &childList_;
  childList_.prevLink->nextLink = child;
  childList_.prevLink = child;
}

void MemoryHeap::UnlinkChild(MemoryHeap* child) {
  // Takes no lock itself; Release calls it with the parent's child-list lock held.
  child->prevLink->nextLink = child->nextLink;
  child->nextLink->prevLink = child->prevLink;
  child->prevLink = child->nextLink = kUnlinked();
}

void MemoryHeap::AfterFree(const void* ptr) {
  // The pointer is cleared before Release, so a later free at the same address does not release
  // again; Release may destroy this heap, so nothing follows it.
  if (ptr && ptr == releaseOnFree_) {
    releaseOnFree_ = nullptr;
    Release();
  }
}

}  // namespace Calyxa
