#include "uikit/kernel/free_bins.h"

#include <cstring>

namespace Calyxa {

namespace {

constexpr uintptr_t kLowBits = 15;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline void* Ptr(uintptr_t a) { return reinterpret_cast<void*>(a); }

}  // namespace

void FreeBins::Init() {
  mask_ = 0;
  std::memset(heads_, 0, sizeof(heads_));
}

size_t FreeBins::SizeOf(const void* block) {
  const uintptr_t* w = Words(block);
  return (w[1] & kLowBits) * 16 + (w[0] & kLowBits);
}

void* FreeBins::PageOf(const void* block) { return SizeOf(block) >= 3 ? Ptr(Words(block)[2]) : nullptr; }
void* FreeBins::PrevOf(const void* block) { return Ptr(Words(block)[0] & ~kLowBits); }
void* FreeBins::NextOf(const void* block) { return Ptr(Words(block)[1] & ~kLowBits); }

// Links and size in the first two words and again in the last 16 bytes.
void FreeBins::SetLinks(void* block, void* prev, void* next, size_t units) {
  uintptr_t* w = Words(block);
  w[0] = Addr(prev) | (units & kLowBits);
  w[1] = Addr(next) | ((units >> 4) & kLowBits);
  uintptr_t* tail = Words(Ptr(Addr(block) + (units - 1) * kUnit));
  tail[0] = w[0];
  tail[1] = w[1];
}

bool FreeBins::Insert(void* block, size_t units, void* page) {
  if (units == 0 || units > kMaxUnits || (Addr(block) & kLowBits)) return false;
  const unsigned bin = BinOf(units);
  void* head = heads_[bin];
  if (units >= 3) Words(block)[2] = Addr(page);
  if (!head) {
    SetLinks(block, block, block, units);
  } else {
    void* last = PrevOf(head);
    SetLinks(block, last, head, units);
    SetLinks(last, PrevOf(last), block, SizeOf(last));
    // `last` may be `head` itself: read head's links again after that write.
    SetLinks(head, block, NextOf(head), SizeOf(head));
  }
  heads_[bin] = block;
  mask_ |= uint64_t(1) << bin;
  return true;
}

void FreeBins::Unlink(void* block, unsigned bin) {
  void* next = NextOf(block);
  if (next == block) {
    heads_[bin] = nullptr;
    mask_ &= ~(uint64_t(1) << bin);
    return;
  }
  void* prev = PrevOf(block);
  SetLinks(prev, PrevOf(prev), next, SizeOf(prev));
  SetLinks(next, prev, NextOf(next), SizeOf(next));
  if (heads_[bin] == block) heads_[bin] = next;
}

void FreeBins::Remove(void* block) { Unlink(block, BinOf(SizeOf(block))); }

void* FreeBins::PopAtLeast(size_t units) {
  if (units == 0) units = 1;
  const unsigned first = BinOf(units);
  const uint64_t candidates = mask_ & (~uint64_t(0) << first);
  if (!candidates) return nullptr;
  const unsigned bin = unsigned(__builtin_ctzll(candidates));
  void* b = heads_[bin];
  if (bin == kBins - 1) {
    // The last bin mixes sizes: its first block may be smaller than the request.
    while (SizeOf(b) < units) {
      b = NextOf(b);
      if (b == heads_[bin]) return nullptr;
    }
  }
  Unlink(b, bin);
  return b;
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
      if (AlignUp(Addr(b), alignMask) + units * kUnit <= end) {
        Unlink(b, bin);
        return b;
      }
      b = NextOf(b);
    } while (b != heads_[bin]);
  }
  return nullptr;
}

void* FreeBins::FreeAndMerge(void* block, size_t units, bool mergeLeft, bool mergeRight, void* page) {
  uintptr_t start = Addr(block);
  if (mergeLeft) {
    void* left = nullptr;
    // The left block's tag sits in the 16 bytes right before this block.
    const uintptr_t* tag = Words(Ptr(start - kUnit));
    const size_t leftUnits = (tag[1] & kLowBits) * 16 + (tag[0] & kLowBits);
    left = Ptr(start - leftUnits * kUnit);
    if (leftUnits && leftUnits + units <= kMaxUnits) {
      Remove(left);
      start = Addr(left);
      units += leftUnits;
    }
  }
  if (mergeRight) {
    void* right = Ptr(start + units * kUnit);
    const size_t rightUnits = SizeOf(right);
    if (rightUnits && rightUnits + units <= kMaxUnits) {
      Remove(right);
      units += rightUnits;
    }
  }
  Insert(Ptr(start), units, page);
  return Ptr(start);
}

}  // namespace Calyxa
