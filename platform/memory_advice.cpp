#include "platform/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Older headers lack the populate advice (Linux 5.14); kernels without it refuse it harmlessly.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

void PrepareForFullWrite(void* block, size_t size) {
  if (!block || size == 0) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
  if (end <= start) return;
  void* first = reinterpret_cast<void*>(start);
  const size_t length = end - start;
  // Large pages first, so that the population below already takes them.
  madvise(first, length, MADV_HUGEPAGE);
  madvise(first, length, MADV_POPULATE_WRITE);
}

}  // namespace platform
