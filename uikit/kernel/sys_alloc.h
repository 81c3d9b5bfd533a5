#pragma once
// System allocators: the objects through which every byte of kit memory finally comes from the
// platform. The aligned kind runs the direct heap engine; the paged kind runs the paged engine.

#include "uikit/kernel/memory_heap.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class SysAllocBase {
 public:
  virtual ~SysAllocBase() = default;
  // Builds the engine's root when none exists and creates the global heap "Global" (id 1) from
  // the description; false when a global heap exists already or memory is short.
  virtual bool InitHeapEngine(const HeapDesc& desc) = 0;
  // Destroys the global heap and the engine's root; true when no leak was reported.
  virtual bool ShutdownHeapEngine() = 0;
};

class SysAllocAligned : public SysAllocBase {
 public:
  bool InitHeapEngine(const HeapDesc& desc) override;
  bool ShutdownHeapEngine() override;

  virtual void* Alloc(size_t size, size_t align) = 0;
  // Size and alignment are those given at allocation.
  virtual bool Free(void* ptr, size_t size, size_t align) = 0;
  // Null, with the old block kept, on failure.
  virtual void* Realloc(void* oldPtr, size_t oldSize, size_t newSize, size_t align) = 0;
};

struct SysAllocInfo {
  size_t MinAlign = 0;
  size_t MaxAlign = 0;         // 0 = unlimited
  size_t Granularity = 0;      // 0 = none
  size_t DirectThreshold = 0;  // 0 = none
  size_t MaxGranularity = 0;   // 0 = none
  bool CanResizeInPlace = false;
};

class SysAllocPaged : public SysAllocBase {
 public:
  bool InitHeapEngine(const HeapDesc& desc) override;
  bool ShutdownHeapEngine() override;

  virtual void GetInfo(SysAllocInfo* info) const = 0;
  virtual void* Alloc(size_t size, size_t align) = 0;
  virtual bool Free(void* ptr, size_t size, size_t align) = 0;
  virtual bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align) = 0;
  virtual void* AllocDirect(size_t size, size_t align, size_t* actualSize, size_t* actualAlign);
  virtual bool FreeDirect(void* ptr, size_t size, size_t align);
  virtual size_t GetLowestAddress() const = 0;
  virtual size_t GetManagedSize() const { return 0; }
  virtual size_t GetFootprint() const = 0;
  virtual size_t GetUsedSpace() const = 0;
  // Walks of the allocator's memory; by default there is nothing to show.
  virtual void VisitMemory(HeapMemoryVisitor* visitor) { (void)visitor; }
  virtual void VisitSegments(HeapSegmentVisitor* visitor, unsigned segmentCode, unsigned freeCode) {
    (void)visitor, (void)segmentCode, (void)freeCode;
  }
};

// Pages from malloc, for hosts that prefer the paged engine on the C heap.
class SysAllocPagedMalloc : public SysAllocPaged {
 public:
  explicit SysAllocPagedMalloc(size_t pageSize = 0x10000);

  void GetInfo(SysAllocInfo* info) const override;
  void* Alloc(size_t size, size_t align) override;
  bool Free(void* ptr, size_t size, size_t align) override;
  bool ResizeInPlace(void*, size_t, size_t, size_t) override { return false; }
  size_t GetLowestAddress() const override { return lowestAddress_; }
  size_t GetFootprint() const override { return totalSize_; }
  size_t GetUsedSpace() const override { return totalSize_; }
  size_t GetPageSize() const { return pageSize_; }

 private:
  size_t pageSize_;
  size_t totalSize_ = 0;
  size_t lowestAddress_ = ~size_t(0);
};

// The default aligned allocator over the C runtime's aligned allocation: one instance per
// process, built on first use and torn down with the heap engine.
class ViewerSysAlloc : public SysAllocAligned {
 public:
  static ViewerSysAlloc* GetInstance();
  static bool IsInitialized();

  bool ShutdownHeapEngine() override;
  void* Alloc(size_t size, size_t align) override;
  bool Free(void* ptr, size_t size, size_t align) override;
  void* Realloc(void* oldPtr, size_t oldSize, size_t newSize, size_t align) override;

 private:
  ViewerSysAlloc() = default;
};

}  // namespace Calyxa
