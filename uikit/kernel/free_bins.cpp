/*
 * Clears the bins, and finds an aligned fit by visiting non-empty bins upward from the request's
 * and walking each ring once.
 */
#include "uikit/kernel/free_bins.h"

#include <cstring>

namespace Calyxa {

void FreeBins::Init() {
  mask_ = 0;
  std::memset(heads_, 0, sizeof(heads_));
}

void* FreeBins::FindFit(size_t units, uintptr_t alignMask) {
  if (units == 0) units = 1;
  uint64_t candidates = mask_ & (~uint64_t(0) << BinOf(units));
  while (candidates) {
    const unsigned bin = unsigned(__builtin_ctzll(candidates));
    candidates &= candidates - 1;
    void* b = heads_[bin];
    do {
      const uintptr_t end = Addr(b) + SizeOf(b) * kUnit;
      // Fits when the aligned start plus the request stays inside the block.
      if (AlignUp(Addr(b), alignMask) + units * kUnit <= end) {
        Unlink(b, bin);
        return b;
      }
      b = NextOf(b);
    } while (b != heads_[bin]);
  }
  return nullptr;
}

}  // namespace Calyxa
