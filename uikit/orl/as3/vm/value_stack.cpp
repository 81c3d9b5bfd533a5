/*
 * Keeps a stack of Values in pages, where each page is a header followed in the same allocation by
 * its value slots, linked through prev from current_ downward. Reserve gives a frame a run of
 * slots that never crosses pages, adding a page when the current one lacks room, and records the
 * earlier top in a Position. Restore unwinds to such a Position, releasing values and moving
 * emptied pages onto the spare list, which NewPage searches before it allocates. Push adds single
 * values, and Top, GetUsed and the counters walk the page chain.
 */
#include "uikit/orl/as3/vm/value_stack.h"

#include "uikit/kernel/memory_heap.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Orl::AS3 {

// frames counts the Reserve calls whose slots start in this page. Restore uses it when it unwinds
// the frame that holds the current page.
struct ValueStack::Page {
  Page* prev;
  uint32_t frames;    // frames whose slots begin in this page
  uint32_t capacity;  // values
  size_t used;
  // The slots start right after the header; the static_assert below keeps them aligned for Value.
  Value* Values() { return reinterpret_cast<Value*>(this + 1); }
};

static_assert(sizeof(ValueStack::Page) % alignof(Value) == 0, "values follow the page header");

namespace {

// Walks from to-1 down to from, so the values are released in the reverse of their order.
void ReleaseRange(Value* values, size_t from, size_t to) {
  for (size_t i = to; i-- > from;) values[i].SetUndefined();
}

}  // namespace

ValueStack::Page* ValueStack::NewPage(size_t capacity) {
  // Small requests are rounded up. NewPage(10) gives a page of at least 256 slots.
  capacity = std::max(capacity, kMinPageValues);
  // A spare page that is large enough is reused; a smaller one stays spare.
  for (Page** link = &spare_; *link; link = &(*link)->prev) {
    // First fit: the first spare page big enough is unlinked and returned whole, even when it is
    // much larger than asked. Its values were released and its counts zeroed when it became spare.
    if ((*link)->capacity >= capacity) {
      Page* page = *link;
      *link = page->prev;
      page->prev = nullptr;
      return page;
    }
  }
  // Rejects a capacity whose byte size would overflow size_t, or one that would not fit the
  // uint32_t capacity field.
  if (capacity > (size_t(-1) - sizeof(Page)) / sizeof(Value) || capacity > UINT32_MAX) return nullptr;
  AllocInfo info;
  info.StatId = StatMV_VM_AS3VM_Mem;
  void* memory = heap_->Alloc(sizeof(Page) + capacity * sizeof(Value), &info);
  if (!memory) return nullptr;
  // All-zero values are undefined.
  std::memset(memory, 0, sizeof(Page) + capacity * sizeof(Value));
  Page* page = static_cast<Page*>(memory);
  page->capacity = uint32_t(capacity);
  return page;
}

// heap_ must be set before NewPage, which allocates from it.
bool ValueStack::Init(MemoryHeap* heap) {
  heap_ = heap;
  current_ = NewPage(kMinPageValues);
  return current_ != nullptr;
}

// Only live pages hold values that need releasing, because spare pages were emptied by Restore.
// After this, current_ is null, so Reserve and Push fail, and a second call does nothing.
void ValueStack::Destroy() {
  while (Page* page = current_) {
    ReleaseRange(page->Values(), 0, page->used);
    current_ = page->prev;
    heap_->Free(page);
  }
  while (Page* page = spare_) {
    spare_ = page->prev;
    heap_->Free(page);
  }
}

// Example: the current page has capacity 256 and used 250, and n is 10. A new page takes the 10
// slots at its index 0, and the 6-slot tail of the old page stays unused. saved then holds the old
// page, used 250, and slots pointing to the new page. With n equal to 0, no page is added and the
// frame is still counted.
Value* ValueStack::Reserve(size_t n, Position& saved) {
  if (!current_) return nullptr;
  saved.page = current_;
  saved.used = current_->used;
  if (current_->capacity - current_->used < n) {
    Page* page = NewPage(n);
    if (!page) return nullptr;
    page->prev = current_;
    current_ = page;
  }
  Value* slots = current_->Values() + current_->used;
  saved.slots = current_;
  current_->used += n;
  ++current_->frames;
  return slots;
}

// Continuing the Reserve example: the new page is released and becomes spare, and the old page is
// cut back to 250 used. The frame count drops only when the frame's own page is still current. A
// page moved to the spare list has already had its count zeroed.
void ValueStack::Restore(const Position& saved) {
  // A Position that Reserve never filled has a null page and restores nothing.
  if (!saved.page) return;
  while (current_ && current_ != saved.page) {
    Page* page = current_;
    ReleaseRange(page->Values(), 0, page->used);
    page->used = 0;
    page->frames = 0;
    current_ = page->prev;
    page->prev = spare_;
    spare_ = page;
  }
  if (!current_) return;
  ReleaseRange(current_->Values(), saved.used, current_->used);
  current_->used = saved.used;
  if (saved.slots == current_ && current_->frames) --current_->frames;
}

// Single values need no contiguous run, so a full page just gets a minimum-size page on top.
// Pushed values are not counted in frames, but a later Restore below them releases them.
bool ValueStack::Push(const Value& v) {
  if (!current_) return false;
  if (current_->used == current_->capacity) {
    Page* page = NewPage(kMinPageValues);
    if (!page) return false;
    page->prev = current_;
    current_ = page;
  }
  current_->Values()[current_->used++].Assign(v);
  return true;
}

// Goes down past empty pages to the highest one that holds a value.
Value* ValueStack::Top() const {
  for (Page* page = current_; page; page = page->prev) {
    if (page->used) return page->Values() + page->used - 1;
  }
  return nullptr;
}

// Sums only the used slots, so tails left unused when Reserve moved to a new page are not counted.
size_t ValueStack::GetUsed() const {
  size_t used = 0;
  for (Page* page = current_; page; page = page->prev) used += page->used;
  return used;
}

size_t ValueStack::GetPageCount() const {
  size_t n = 0;
  for (Page* page = current_; page; page = page->prev) ++n;
  return n;
}

size_t ValueStack::GetSparePageCount() const {
  size_t n = 0;
  for (Page* page = spare_; page; page = page->prev) ++n;
  return n;
}

}  // namespace Calyxa::Orl::AS3
