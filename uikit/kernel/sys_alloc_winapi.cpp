/*
 * Wraps a page-bitmap allocator, fed by the system page provider or by the caller's, with best-fit
 * placement switched on in both constructors.
 */
#include "uikit/kernel/sys_alloc_winapi.h"

namespace Calyxa {

SysAllocWinAPI::SysAllocWinAPI(size_t granularity, size_t segmentSize)
    : pages_(&system_, granularity, segmentSize) {
  pages_.SetBestFit(true);
}

SysAllocWinAPI::SysAllocWinAPI(VirtualPageProvider* provider, size_t granularity, size_t segmentSize)
    : pages_(provider, granularity, segmentSize) {
  pages_.SetBestFit(true);
}

void SysAllocWinAPI::GetInfo(SysAllocInfo* info) const {
  *info = SysAllocInfo{};
  info->MinAlign = pages_.GetPageSize();
  // Granularity is reported only when it is above 4096, and otherwise stays 0 from the zeroed
  // info.
  info->Granularity = pages_.GetGranularity() > 4096 ? pages_.GetGranularity() : 0;
  info->CanResizeInPlace = true;
}

}  // namespace Calyxa
