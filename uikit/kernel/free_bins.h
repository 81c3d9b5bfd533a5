#pragma once
// Free lists of small blocks measured in 16-byte units: bin i (0-62) holds blocks of exactly
// i + 1 units, bin 63 every block of 64 units or more, and a 64-bit mask tells which bins hold
// any, so the smallest that can serve a request is one bit scan away.
//
// A free block keeps its links and its size in its first two words: the previous and next
// blocks' addresses (16-byte aligned) with the size's low and high four bits in their low bits,
// up to 255 units. From 3 units on, word 2 names the owning page. The block's last 16 bytes
// repeat the size bits (the boundary tag), so the block after it can find its start when it
// merges leftwards. The tag carries no links: nothing reads them from that end, and keeping
// them there would touch the last line of two more blocks on every list change.
//
// The list operations are inline: a heap engine calls them on every small allocation and free.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class FreeBins {
 public:
  static constexpr size_t kUnit = 16;
  static constexpr unsigned kBins = 64;
  static constexpr size_t kMaxUnits = 255;

  FreeBins() { Init(); }
  FreeBins(const FreeBins&) = delete;
  FreeBins& operator=(const FreeBins&) = delete;

  void Init();

  static unsigned BinOf(size_t units) { return units >= kBins ? kBins - 1 : unsigned(units - 1); }
  static uintptr_t AlignUp(uintptr_t address, uintptr_t mask) { return (address + mask) & ~mask; }

  // Writes the block's size tags (and page) and files it; false, with nothing written, for a
  // block that is not 16-byte aligned or whose size is 0 or above kMaxUnits.
  bool Insert(void* block, size_t units, void* page) {
    if (units == 0 || units > kMaxUnits || (Addr(block) & kLowBits)) return false;
    InsertUnchecked(block, units, page);
    return true;
  }
  // Insert for callers that hold the block's size and alignment to the rules themselves.
  void InsertUnchecked(void* block, size_t units, void* page);
  void Remove(void* block) { Unlink(block, BinOf(SizeOf(block))); }
  // The first block of the lowest non-empty bin that holds `units`: in bin 63 the first block
  // that is large enough. Removed from its bin; null when none.
  void* PopAtLeast(size_t units);
  // The first block, from the request's bin upward, that holds `units` from its start rounded
  // up to alignMask + 1 (a power of two). Removed from its bin; null when none.
  void* FindFit(size_t units, uintptr_t alignMask);
  // Files a block being freed, first absorbing the free block that ends right before it and the
  // one that starts right after it when the caller says they are free (and the merged block stays
  // within kMaxUnits). Answers the merged block.
  void* FreeAndMerge(void* block, size_t units, bool mergeLeft, bool mergeRight, void* page);

  uint64_t GetMask() const { return mask_; }
  void* GetHead(unsigned bin) const { return heads_[bin]; }
  static size_t SizeOf(const void* block) {
    const uintptr_t* w = Words(block);
    return (w[1] & kLowBits) * 16 + (w[0] & kLowBits);
  }
  // The size of the free block that ends right before `end`, read from its boundary tag.
  static size_t SizeBefore(const void* end) { return SizeOf(static_cast<const unsigned char*>(end) - kUnit); }
  // Null for blocks under 3 units, which have no room for it.
  static void* PageOf(const void* block) { return SizeOf(block) >= 3 ? Ptr(Words(block)[2]) : nullptr; }
  static void* NextOf(const void* block) { return Ptr(Words(block)[1] & ~kLowBits); }

 private:
  static constexpr uintptr_t kLowBits = 15;

  static uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
  static void* Ptr(uintptr_t a) { return reinterpret_cast<void*>(a); }
  static uintptr_t* Words(void* block) { return static_cast<uintptr_t*>(block); }
  static const uintptr_t* Words(const void* block) { return static_cast<const uintptr_t*>(block); }
  static void* PrevOf(const void* block) { return Ptr(Words(block)[0] & ~kLowBits); }
  // Links change only the link bits; the size bits stay.
  static void SetPrev(void* block, void* prev) { Words(block)[0] = Addr(prev) | (Words(block)[0] & kLowBits); }
  static void SetNext(void* block, void* next) { Words(block)[1] = Addr(next) | (Words(block)[1] & kLowBits); }
  void Unlink(void* block, unsigned bin);

  uint64_t mask_;
  void* heads_[kBins];
};

inline void FreeBins::InsertUnchecked(void* block, size_t units, void* page) {
  const unsigned bin = BinOf(units);
  void* head = heads_[bin];
  uintptr_t* w = Words(block);
  void* prev = head ? PrevOf(head) : block;
  void* next = head ? head : block;
  w[0] = Addr(prev) | (units & kLowBits);
  w[1] = Addr(next) | ((units >> 4) & kLowBits);
  if (units >= 3) w[2] = Addr(page);
  if (units > 1) {
    uintptr_t* tail = Words(Ptr(Addr(block) + (units - 1) * kUnit));
    tail[0] = units & kLowBits;
    tail[1] = (units >> 4) & kLowBits;
  }
  if (head) {
    SetNext(prev, block);
    SetPrev(head, block);
  }
  heads_[bin] = block;
  mask_ |= uint64_t(1) << bin;
}

inline void FreeBins::Unlink(void* block, unsigned bin) {
  void* next = NextOf(block);
  if (next == block) {
    heads_[bin] = nullptr;
    mask_ &= ~(uint64_t(1) << bin);
    return;
  }
  void* prev = PrevOf(block);
  SetNext(prev, next);
  SetPrev(next, prev);
  if (heads_[bin] == block) heads_[bin] = next;
}

inline void* FreeBins::PopAtLeast(size_t units) {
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

inline void* FreeBins::FreeAndMerge(void* block, size_t units, bool mergeLeft, bool mergeRight, void* page) {
  uintptr_t start = Addr(block);
  if (mergeLeft) {
    const size_t leftUnits = SizeBefore(block);
    if (leftUnits && leftUnits + units <= kMaxUnits) {
      start -= leftUnits * kUnit;
      Remove(Ptr(start));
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
  InsertUnchecked(Ptr(start), units, page);
  return Ptr(start);
}

}  // namespace Calyxa
