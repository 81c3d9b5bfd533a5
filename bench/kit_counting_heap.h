/*
 * CountingHeap wraps another MemoryHeap and forwards every call to it. It adds one to calls for
 * each call that allocates or reallocates, while frees and queries pass through uncounted.
 * CountingKit builds a System, then points GlobalHeap at a CountingHeap over the heap already in
 * place and restores the original when destroyed. A benchmark that holds a CountingKit for its
 * scope counts the kit's allocations in between.
 */
#pragma once
// Benchmark support: the UI kit's global heap with a count of the calls that take memory
// (everything else goes to the heap it stands for), and the kit installed on it for the length
// of one benchmark.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"

#include <cstdint>

namespace Calyxa::Bench {

class CountingHeap : public MemoryHeap {
 public:
  // The wrapper reuses the inner heap's descriptor and keeps only a pointer to it, so the inner
  // heap must outlive the wrapper.
  explicit CountingHeap(MemoryHeap* inner) : MemoryHeap(nullptr, inner->GetDesc(), "Counting", sizeof(*this)), inner_(inner) {}
  void CreateArena(size_t a, SysAllocPaged* s) override { inner_->CreateArena(a, s); }
  void DestroyArena(size_t a) override { inner_->DestroyArena(a); }
  bool ArenaIsEmpty(size_t a) override { return inner_->ArenaIsEmpty(a); }
  MemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) override { return inner_->CreateHeap(name, desc); }
  void SetLimitHandler(HeapLimitHandler* h) override { inner_->SetLimitHandler(h); }
  void SetLimit(size_t limit) override { inner_->SetLimit(limit); }
  // The comma expression bumps calls first and then returns the inner heap's result, so a failed
  // allocation is counted too.
  void* Alloc(size_t size, size_t align, const AllocInfo* info) override { return ++calls, inner_->Alloc(size, align, info); }
  void* Alloc(size_t size, const AllocInfo* info) override { return ++calls, inner_->Alloc(size, info); }
  void* Realloc(void* p, size_t size) override { return ++calls, inner_->Realloc(p, size); }
  void Free(void* p) override { inner_->Free(p); }
  void* AllocInHeapOf(const void* owner, size_t size, size_t align, const AllocInfo* info) override {
    return ++calls, inner_->AllocInHeapOf(owner, size, align, info);
  }
  void* AllocInHeapOf(const void* owner, size_t size, const AllocInfo* info) override {
    return ++calls, inner_->AllocInHeapOf(owner, size, info);
  }
  MemoryHeap* GetHeapOf(const void* p) override { return inner_->GetHeapOf(p); }
  size_t GetUsableSize(const void* p) override { return inner_->GetUsableSize(p); }
  void* AllocDirect(size_t size) override { return ++calls, inner_->AllocDirect(size); }
  void FreeDirect(void* p, size_t size) override { inner_->FreeDirect(p, size); }
  size_t GetFootprint() override { return inner_->GetFootprint(); }
  size_t GetUsedSpace() override { return inner_->GetUsedSpace(); }
  void GetRootStats(RootStats* stats) override { inner_->GetRootStats(stats); }

  // Public so a benchmark can read the count directly after its work.
  uint64_t calls = 0;

 protected:
  // No root lock is handed out, and destroying sub-heaps and filling a summary do nothing here.
  Lock* RootLock() override { return nullptr; }
  void DestroyHeap(MemoryHeap*) override {}
  void GetSummary(HeapSummary*) override {}

 private:
  MemoryHeap* inner_;
};

struct CountingKit {
  // Members initialize in declaration order, so real reads GlobalHeap only after system is built,
  // and counting wraps that heap before the body installs it.
  CountingKit() : real(GlobalHeap), counting(real) { GlobalHeap = &counting; }
  // GlobalHeap is restored before the members are destroyed, so counting is no longer installed
  // when it and system go away.
  ~CountingKit() { GlobalHeap = real; }
  System system;
  MemoryHeap* real;
  CountingHeap counting;
};

}  // namespace Calyxa::Bench
