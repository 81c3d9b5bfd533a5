#pragma once
// The paged heap engine's map from every 4 KiB page to the segment that holds it: five levels of
// tables indexed by address bits 52-63, 40-51, 28-39, 20-27 and 12-19, so finding the owner of
// an address is five table reads. Tables are made when a segment first needs them and freed when
// their last entry goes.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

struct HeapSegment;
class SysAllocPaged;

class PageMap {
 public:
  // Tables come from `tables` (a granulating allocator) and are zeroed when made.
  explicit PageMap(SysAllocPaged* tables);
  PageMap(const PageMap&) = delete;
  PageMap& operator=(const PageMap&) = delete;

  // Enters the pages of [start, start + size) (start on a 4 KiB boundary); false, with nothing
  // entered, when a table could not be made.
  bool Insert(uintptr_t start, size_t size, HeapSegment* seg);
  void Remove(uintptr_t start, size_t size);
  HeapSegment* Find(uintptr_t address) const;
  HeapSegment* Find(const void* address) const { return Find(reinterpret_cast<uintptr_t>(address)); }
  // Tables currently made, for tests.
  size_t GetTableCount() const { return tableCount_; }

  struct Entry {
    void* table;
    size_t useCount;
  };

 private:
  bool Set(uintptr_t page, HeapSegment* seg);
  void Clear(uintptr_t page);

  SysAllocPaged* tables_;
  Entry root_[4096] = {};
  size_t tableCount_ = 0;
};

}  // namespace Calyxa
