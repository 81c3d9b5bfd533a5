#pragma once
// Free lists of small blocks measured in 16-byte units: bin i (0-62) holds blocks of exactly
// i + 1 units, bin 63 every block of 64 units or more, and a 64-bit mask tells which bins hold
// any, so the smallest that can serve a request is one bit scan away.
//
// A free block keeps its links and its size in its first two words: the previous and next
// blocks' addresses (16-byte aligned) with the size's low and high four bits in their low bits,
// up to 255 units. From 3 units on, word 2 names the owning page. The two words are repeated in
// the block's last 16 bytes, so the block after it can find its start when it merges leftwards.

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
  bool Insert(void* block, size_t units, void* page);
  void Remove(void* block);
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
  static size_t SizeOf(const void* block);
  // Null for blocks under 3 units, which have no room for it.
  static void* PageOf(const void* block);
  static void* NextOf(const void* block);

 private:
  static uintptr_t* Words(void* block) { return static_cast<uintptr_t*>(block); }
  static const uintptr_t* Words(const void* block) { return static_cast<const uintptr_t*>(block); }
  static void SetLinks(void* block, void* prev, void* next, size_t units);
  static void* PrevOf(const void* block);
  void Unlink(void* block, unsigned bin);

  uint64_t mask_;
  void* heads_[kBins];
};

}  // namespace Calyxa
