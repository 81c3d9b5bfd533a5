#include "platform/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Older headers lack the populate advice (Linux 5.14); kernels without it refuse it harmlessly.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

size_t LargePageSize() { return size_t{2} << 20; }

bool AdviseLargePages(void* address, size_t size) {
#ifdef MADV_HUGEPAGE
  const uintptr_t large = LargePageSize();
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (!address || size < large || start > UINTPTR_MAX - size) return false;
  const uintptr_t first = (start + large - 1) & ~(large - 1);
  const uintptr_t end = (start + size) & ~(large - 1);
  if (first >= end) return false;
  return madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0;
#else
  (void)address;
  (void)size;
  return false;
#endif
}

char* StartOnLargePage(void* block, size_t size) {
  if (!block) return nullptr;
  const uintptr_t large = LargePageSize();
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + large - 1) & ~(large - 1);
  char* aligned = static_cast<char*>(block) + (start - reinterpret_cast<uintptr_t>(block));
  AdviseLargePages(aligned, size);
  return aligned;
}

void PrepareForFullWrite(void* block, size_t size) {
  if (!block || size == 0) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
  if (end <= start) return;
  // Small pages: asking for large ones here makes the kernel compact memory to find them
  // (the usual "defrag on advice" setting), which on a machine that has run a while stalled
  // imports by up to half their time; the population alone already saves the faults.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace platform
