/*
 * A free-list allocator over abstract units, indexed twice: byStart_ maps start to size for
 * merging neighbours, and bySize_ holds (size, start) pairs for a best-fit search. Insert and
 * Erase keep both indexes and freeUnits_ in step, so every change goes through them.
 */
#include "uikit/render/d3d1x/address_allocator.h"

namespace Calyxa::Render {

void AddressAllocator::Insert(uint64_t start, uint64_t units) {
  byStart_.emplace(start, units);
  bySize_.emplace(units, start);
  freeUnits_ += units;
}

void AddressAllocator::Erase(std::map<uint64_t, uint64_t>::iterator block) {
  bySize_.erase({block->second, block->first});
  freeUnits_ -= block->second;
  byStart_.erase(block);
}

uint64_t AddressAllocator::Alloc(uint64_t units) {
  // This picks the smallest block that fits, and among equal sizes the lowest start. Example: with
  // 3 free at 0 and 8 free at 10, Alloc(5) returns 10 and leaves 3 free at 15.
  auto fit = bySize_.lower_bound({units, 0});
  if (fit == bySize_.end()) return kFailed;
  const uint64_t size = fit->first, start = fit->second;
  Erase(byStart_.find(start));
  if (size > units) Insert(start + units, size - units);
  return start;
}

uint64_t AddressAllocator::Free(uint64_t start, uint64_t units) {
  // Freeing zero units changes nothing and returns 0.
  if (units == 0) return 0;
  uint64_t newStart = start, newSize = units;
  auto right = byStart_.lower_bound(start);
  if (right != byStart_.begin()) {
    auto left = std::prev(right);
    if (left->first + left->second == start) {
      newStart = left->first;
      newSize += left->second;
      Erase(left);
    }
  }
  right = byStart_.find(start + units);
  if (right != byStart_.end()) {
    newSize += right->second;
    Erase(right);
  }
  Insert(newStart, newSize);
  return newSize;
}

bool AddressAllocator::RemoveRange(uint64_t start, uint64_t units) {
  // The only candidate is the last block starting at or before `start`. The range must lie inside
  // it and its end must not overflow, and the leftovers on either side go back as free blocks.
  auto block = byStart_.upper_bound(start);
  if (block == byStart_.begin()) return false;
  --block;
  const uint64_t blockStart = block->first, blockSize = block->second;
  if (start + units > blockStart + blockSize || start + units < start) return false;
  Erase(block);
  if (start > blockStart) Insert(blockStart, start - blockStart);
  if (blockStart + blockSize > start + units) Insert(start + units, blockStart + blockSize - start - units);
  return true;
}

void AddressAllocator::Clear() {
  byStart_.clear();
  bySize_.clear();
  freeUnits_ = 0;
}

}  // namespace Calyxa::Render
