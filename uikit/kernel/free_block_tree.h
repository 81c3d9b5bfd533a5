#pragma once
// The free blocks of pages whose sizes are counted in granules (2^shift bytes): an exact list
// for every size up to 64 granules, one bit each in an occupancy mask, and above that a bitwise
// trie of sizes per power of two, so the best-fitting block is found without walking the blocks.
//
// A free block (at least 32 bytes) carries its own bookkeeping. At its start: the previous and
// next blocks of its list, the owning page, a 32-bit size tag (the size in granules when it is
// at most 64, else 65) and, for tag 65, the 64-bit size, then its place in the trie. At its end:
// the tag in the last 4 bytes and, for tag 65, the 64-bit size in the 8 bytes before the last 8.
// Either neighbour can thus read the block's size from the side that touches it.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class FreeBlockTree {
 public:
  static constexpr size_t kMinBlockBytes = 32;
  static constexpr uint32_t kLongTag = 65;

  // Granules of 2^shift bytes, 3 <= shift <= 20.
  explicit FreeBlockTree(unsigned shift);
  FreeBlockTree(const FreeBlockTree&) = delete;
  FreeBlockTree& operator=(const FreeBlockTree&) = delete;

  unsigned GetShift() const { return shift_; }
  size_t GetGranule() const { return size_t(1) << shift_; }

  // Writes the block's tags and page and files it. The block holds at least kMinBlockBytes.
  void Insert(void* block, size_t granules, void* page);
  void Remove(void* block);
  // The smallest free block of at least `granules`, removed; null when none. Its size is
  // written to *size.
  void* TakeBestFit(size_t granules, size_t* size);
  // Files the block, first absorbing the free block that ends right before it and the one that
  // starts right after it when the caller says they are free. Answers the merged block.
  void* MergeAndInsert(void* block, size_t granules, bool mergeLeft, bool mergeRight, void* page);

  // Read from the block's own tags: the size at its start, the size of the block that ends at
  // `end` from that block's end, the page at its start.
  static size_t SizeOf(const void* block);
  static size_t SizeBefore(const void* end);
  static uint32_t TagOf(const void* block);
  static uint32_t EndTagBefore(const void* end);
  static void* PageOf(const void* block);

  // Calls visit(context, block, granules) for every free block, small sizes first.
  void VisitFree(void (*visit)(void* context, void* block, size_t granules), void* context) const;

  size_t GetFreeGranules() const { return freeGranules_; }
  size_t GetFreeCount() const { return freeCount_; }

  struct Node;

 private:
  void InsertLong(Node* node, size_t granules);
  void RemoveLong(Node* node);
  void* TakeLong(size_t granules, size_t* size);
  static void VisitTrie(const Node* n, void (*visit)(void*, void*, size_t), void* context);

  unsigned shift_;
  uint64_t smallMask_ = 0;
  uint64_t treeMask_ = 0;
  Node* small_[64] = {};
  Node* trees_[64] = {};
  size_t freeGranules_ = 0;
  size_t freeCount_ = 0;
};

}  // namespace Calyxa
