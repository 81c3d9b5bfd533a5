/*
 * Maps page addresses to segment descriptors through a radix tree: root_ is indexed by the top 12
 * bits, followed by three levels of Entry tables and a leaf table of HeapSegment pointers. Set
 * walks down and makes zeroed tables from the tables_ allocator where needed. Each Entry's
 * useCount counts the non-null leaf slots beneath it, which lets Clear free every table whose
 * count falls to zero. Insert and Remove step through ranges one 4 KiB page at a time.
 */
#include "uikit/kernel/page_map.h"

#include "uikit/kernel/sys_alloc.h"

#include <cstring>

namespace Calyxa {

namespace {

// Below the root: bits 40-51, 28-39 and 20-27 select entries, bits 12-19 the leaf's slots.
struct PageMapLevel {
  unsigned shift;
  size_t entries;
  size_t bytes;
  size_t align;
};
// Levels 0-2 hold Entry tables and level 3 holds the leaf pointer table; the align values are
// passed to the table allocator along with the sizes.
constexpr PageMapLevel kPageMapLevels[4] = {
    {40, 4096, 4096 * sizeof(PageMap::Entry), 0x8000},
    {28, 4096, 4096 * sizeof(PageMap::Entry), 0x8000},
    {20, 256, 256 * sizeof(PageMap::Entry), 2048},
    {12, 256, 256 * sizeof(HeapSegment*), 2048},
};

inline size_t PageMapIndex(uintptr_t address, unsigned level) {
  // Example: address 0x12345678000 at level 2 shifts right by 20 to 0x123456 and masks with 255,
  // giving index 0x56.
  return (address >> kPageMapLevels[level].shift) & (kPageMapLevels[level].entries - 1);
}

}  // namespace

PageMap::PageMap(SysAllocPaged* tables) : tables_(tables) {}

HeapSegment* PageMap::Find(uintptr_t address) const {
  // The root array is part of the object, so the first step needs no null check.
  const Entry* e = &root_[address >> 52];
  for (unsigned level = 0; level < 3; ++level) {
    if (!e->table) return nullptr;
    e = &static_cast<const Entry*>(e->table)[PageMapIndex(address, level)];
  }
  if (!e->table) return nullptr;
  return static_cast<HeapSegment* const*>(e->table)[PageMapIndex(address, 3)];
}

bool PageMap::Set(uintptr_t page, HeapSegment* seg) {
  // path keeps the entries passed on the way down, so counts can be raised or new tables undone.
  Entry* path[4];
  Entry* e = &root_[page >> 52];
  for (unsigned level = 0; level < 4; ++level) {
    path[level] = e;
    if (!e->table) {
      void* table = tables_->Alloc(kPageMapLevels[level].bytes, kPageMapLevels[level].align);
      if (!table) {
        // Undo the empty tables made on the way down.
        while (level-- > 0) {
          if (path[level]->useCount == 0) {
            tables_->Free(path[level]->table, kPageMapLevels[level].bytes, kPageMapLevels[level].align);
            path[level]->table = nullptr;
            --tableCount_;
          }
        }
        return false;
      }
      std::memset(table, 0, kPageMapLevels[level].bytes);
      e->table = table;
      ++tableCount_;
    }
    if (level < 3) e = &static_cast<Entry*>(e->table)[PageMapIndex(page, level)];
  }
  HeapSegment*& slot = static_cast<HeapSegment**>(path[3]->table)[PageMapIndex(page, 3)];
  // Counts rise only when a slot goes from null to set, so setting the same page twice does not
  // count it twice.
  if (!slot) {
    // A new slot: every table on the path holds one more entry in use.
    for (Entry* p : path) ++p->useCount;
  }
  slot = seg;
  return true;
}

void PageMap::Clear(uintptr_t page) {
  Entry* path[4];
  Entry* e = &root_[page >> 52];
  for (unsigned level = 0; level < 4; ++level) {
    // A missing table means the page was never entered, so there is nothing to clear.
    if (!e->table) return;
    path[level] = e;
    if (level < 3) e = &static_cast<Entry*>(e->table)[PageMapIndex(page, level)];
  }
  HeapSegment*& slot = static_cast<HeapSegment**>(path[3]->table)[PageMapIndex(page, 3)];
  if (!slot) return;
  slot = nullptr;
  // Every count on the path covers this slot, so each one drops by one, starting at the leaf; any
  // table whose count reaches zero is freed and detached from its parent entry.
  for (int level = 3; level >= 0; --level) {
    if (--path[level]->useCount == 0) {
      tables_->Free(path[level]->table, kPageMapLevels[level].bytes, kPageMapLevels[level].align);
      path[level]->table = nullptr;
      --tableCount_;
    }
  }
}

bool PageMap::Insert(uintptr_t start, size_t size, HeapSegment* seg) {
  const uintptr_t end = start + size;
  for (uintptr_t page = start; page < end; page += 4096) {
    if (!Set(page, seg)) {
      // Only the pages entered in this call are rolled back.
      Remove(start, page - start);
      return false;
    }
  }
  return true;
}

void PageMap::Remove(uintptr_t start, size_t size) {
  const uintptr_t end = start + size;
  // The start is rounded down to a page boundary, so a range that begins mid-page also clears that
  // page.
  for (uintptr_t page = start & ~uintptr_t(4095); page < end; page += 4096) Clear(page);
}

}  // namespace Calyxa
