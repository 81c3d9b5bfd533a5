#pragma once
// Free ranges of an abstract address space, with no memory of its own: the mesh buffer sets keep
// one each, in 16-byte units, the buffer index in the high bits of an address. Allocation takes
// the smallest free block that fits (an exact fit first, the lowest address among equal sizes)
// from its low end; freeing merges a range with the free blocks on either side.
//
// Two ordered indexes over the same blocks: by start for merging, by (size, start) for best fit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace Calyxa::Render {

class AddressAllocator {
 public:
  static constexpr uint64_t kFailed = ~uint64_t{0};

  // The start of `units` free units, or kFailed (nothing changed) when no block is large enough.
  uint64_t Alloc(uint64_t units);
  // The size of the free block the range ends up in after merging; 0 for no units.
  uint64_t Free(uint64_t start, uint64_t units);
  // A new buffer's space: the same as Free.
  uint64_t AddFreeRange(uint64_t start, uint64_t units) { return Free(start, units); }
  // Takes a range that lies inside one free block out of the free space (a buffer given back);
  // false, with nothing changed, when no single free block holds it.
  bool RemoveRange(uint64_t start, uint64_t units);
  uint64_t GetFreeSize() const { return freeUnits_; }
  size_t GetBlockCount() const { return byStart_.size(); }
  // The free blocks in address order, for statistics and checks.
  const std::map<uint64_t, uint64_t>& GetBlocks() const { return byStart_; }
  void Clear();

 private:
  void Insert(uint64_t start, uint64_t units);
  void Erase(std::map<uint64_t, uint64_t>::iterator block);

  std::map<uint64_t, uint64_t> byStart_;
  std::set<std::pair<uint64_t, uint64_t>> bySize_;
  uint64_t freeUnits_ = 0;
};

}  // namespace Calyxa::Render
