#pragma once
// Large pages for big blocks that are filled densely: one page fault and one TLB entry per
// large page instead of one per small page. A scene of a million nodes fills hundreds of
// megabytes of evaluation records at once, and on virtual machines each small-page fault is
// expensive.

#include <cstddef>

namespace platform {

// The large-page size the advice aims at (the system's transparent huge page size).
size_t LargePageSize();

// Asks the system to back the whole large pages inside [address, address + size) with large
// pages. Only a hint: the memory stays usable either way. False when nothing in the span could
// be advised or the system refused.
bool AdviseLargePages(void* address, size_t size);

}  // namespace platform
