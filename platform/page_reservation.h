#pragma once
// Address space reserved in one piece and committed page by page, as a virtual-memory page
// provider needs it: reserved pages are inaccessible until committed, and decommitted pages give
// their memory back to the system while the reservation stays.

#include <cstddef>

namespace platform {

// Null when the system refuses. The size is rounded up to whole pages.
void* ReserveAddressSpace(size_t size);
// Gives back a whole reservation made by ReserveAddressSpace with the same size.
bool ReleaseAddressSpace(void* base, size_t size);
// Makes the pages readable and writable (zero-filled on first use); false when refused.
bool CommitPages(void* address, size_t size);
// Returns the pages' memory to the system and makes them inaccessible again.
bool DecommitPages(void* address, size_t size);

}  // namespace platform
