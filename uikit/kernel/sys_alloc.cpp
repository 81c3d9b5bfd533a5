/*
 * Connects the system allocators to the heap engines and supplies two of them. The paged malloc
 * allocator hands out malloc blocks and tracks their total size and lowest address. ViewerSysAlloc
 * is a process-wide singleton built by placement new in static storage under a mutex, allocates
 * through posix_memalign and destroys itself when its heap engine shuts down, so a later
 * GetInstance builds it again.
 */
#include "uikit/kernel/sys_alloc.h"

#include "uikit/kernel/direct_heap.h"
#include "uikit/kernel/paged_heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Calyxa {

bool SysAllocAligned::InitHeapEngine(const HeapDesc& desc) { return DirectHeapEngine::Init(this, desc); }

bool SysAllocAligned::ShutdownHeapEngine() { return DirectHeapEngine::Shutdown(); }

bool SysAllocPaged::InitHeapEngine(const HeapDesc& desc) { return PagedHeapEngine::Init(this, desc); }

bool SysAllocPaged::ShutdownHeapEngine() { return PagedHeapEngine::Shutdown(); }

// The paged base has no direct allocation: null here, false in FreeDirect.
void* SysAllocPaged::AllocDirect(size_t, size_t, size_t*, size_t*) { return nullptr; }

bool SysAllocPaged::FreeDirect(void*, size_t, size_t) { return false; }

// Rounds up to a multiple of 64 KiB: 0x10000 stays, 0x18000 becomes 0x20000.
SysAllocPagedMalloc::SysAllocPagedMalloc(size_t pageSize) : pageSize_((pageSize + 0xFFFF) & ~size_t(0xFFFF)) {}

void SysAllocPagedMalloc::GetInfo(SysAllocInfo* info) const {
  info->MinAlign = 1;
  info->MaxAlign = 1;
  info->Granularity = pageSize_;
  info->DirectThreshold = 0x8000;
  info->MaxGranularity = 0x2000;
  info->CanResizeInPlace = false;
}

void* SysAllocPagedMalloc::Alloc(size_t size, size_t) {
  void* p = std::malloc(size);
  if (!p) return nullptr;
  totalSize_ += size;
  // Only ever lowered; a free never raises it again.
  if (reinterpret_cast<size_t>(p) < lowestAddress_) lowestAddress_ = reinterpret_cast<size_t>(p);
  return p;
}

bool SysAllocPagedMalloc::Free(void* ptr, size_t size, size_t) {
  std::free(ptr);
  totalSize_ -= size;
  return true;
}

namespace {

// Raw storage so the singleton needs no heap; alignas makes placement new legal here.
alignas(ViewerSysAlloc) unsigned char gViewerAllocStorage[sizeof(ViewerSysAlloc)];
ViewerSysAlloc* gViewerAlloc = nullptr;
std::mutex gViewerAllocMutex;

// posix_memalign wants a power of two that is a multiple of the pointer size.
bool AlignmentFor(size_t align, size_t* out) {
  // A non-power of two has another bit left after clearing the lowest: 12 & 11 is 8, refused. Zero
  // passes this test and becomes the pointer size below.
  if (align & (align - 1)) return false;
  *out = align < sizeof(void*) ? sizeof(void*) : align;
  return true;
}

}  // namespace

ViewerSysAlloc* ViewerSysAlloc::GetInstance() {
  std::lock_guard<std::mutex> guard(gViewerAllocMutex);
  // Built on the first call only; later calls get the same object.
  if (!gViewerAlloc) gViewerAlloc = new (gViewerAllocStorage) ViewerSysAlloc();
  return gViewerAlloc;
}

bool ViewerSysAlloc::IsInitialized() {
  std::lock_guard<std::mutex> guard(gViewerAllocMutex);
  return gViewerAlloc != nullptr;
}

bool ViewerSysAlloc::ShutdownHeapEngine() {
  // The engine is shut down before the lock is taken; the object then runs its own destructor
  // explicitly, as placement new requires, and only when it is the singleton.
  const bool ok = SysAllocAligned::ShutdownHeapEngine();
  std::lock_guard<std::mutex> guard(gViewerAllocMutex);
  if (gViewerAlloc == this) {
    this->~ViewerSysAlloc();
    gViewerAlloc = nullptr;
  }
  return ok;
}

void* ViewerSysAlloc::Alloc(size_t size, size_t align) {
  size_t a;
  void* p = nullptr;
  // A size of 0 asks for 1 byte; any posix_memalign failure gives null.
  if (!AlignmentFor(align, &a) || posix_memalign(&p, a, size ? size : 1) != 0) return nullptr;
  return p;
}

bool ViewerSysAlloc::Free(void* ptr, size_t, size_t) {
  std::free(ptr);
  return true;
}

void* ViewerSysAlloc::Realloc(void* oldPtr, size_t oldSize, size_t newSize, size_t align) {
  // Same size: the old pointer comes back unchanged, whatever the alignment.
  if (oldSize == newSize) return oldPtr;
  void* p = Alloc(newSize, align);
  if (!p) return nullptr;
  std::memcpy(p, oldPtr, oldSize < newSize ? oldSize : newSize);
  // The old block is freed only after the copy succeeds, so on failure the caller still has it.
  Free(oldPtr, oldSize, align);
  return p;
}

}  // namespace Calyxa
