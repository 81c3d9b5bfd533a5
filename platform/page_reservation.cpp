#include "platform/page_reservation.h"

#include <sys/mman.h>

namespace platform {

void* ReserveAddressSpace(size_t size) {
  if (size == 0) return nullptr;
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool ReleaseAddressSpace(void* base, size_t size) { return base && munmap(base, size) == 0; }

bool CommitPages(void* address, size_t size) { return mprotect(address, size, PROT_READ | PROT_WRITE) == 0; }

bool DecommitPages(void* address, size_t size) {
  // Dropping the pages first makes a later commit see zeros, as a fresh commit should.
  if (madvise(address, size, MADV_DONTNEED) != 0) return false;
  return mprotect(address, size, PROT_NONE) == 0;
}

}  // namespace platform
