/*
 * Hints the kernel to back whole 2 MiB pages inside a span with transparent huge pages, or reports
 * false.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

size_t LargePageSize() { return size_t{2} << 20; }

bool AdviseLargePages(void* address, size_t size) {
#ifdef MADV_HUGEPAGE
  const uintptr_t large = LargePageSize();
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (!address || size < large || start > UINTPTR_MAX - size) return false;
  // Rounds the start up and the end down to large-page boundaries. For example, start 1 and size 6
  // MiB - 1 give first 2 MiB and end 6 MiB, which is two pages.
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

}  // namespace platform
