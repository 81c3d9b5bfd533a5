#pragma once
// The arrays that geometry working data lives in. An ArrayPaged keeps its elements in pages of a
// fixed number of elements taken from a LinearArena, so growth never moves an element (pointers
// to elements stay valid while the array only grows) and never copies more than the page table.
// Nothing is given back element by element: removing from the end lowers the count and keeps
// the page for the next push, and the memory goes back when the arena is released or rewound,
// after which the owner resets the header.
//
// ArenaBuffer is the plain form: one contiguous block from the arena, for the few arrays that
// are indexed as a whole (sorted pointers, counters, bit sets).
//
// Allocation failures are reported, never written through: a push that cannot get a page
// returns false (or null) and leaves the array as it was.

#include "uikit/render/context/linear_arena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Calyxa::Render {

template <typename T, unsigned PageSize, unsigned FirstTable>
class ArrayPaged {
  static_assert(std::is_trivially_copyable_v<T>, "arena memory is never destructed");
  static_assert(PageSize != 0 && (PageSize & (PageSize - 1)) == 0, "pages hold a power of two");
  static_assert(FirstTable != 0, "the first page table holds at least one page");

 public:
  static constexpr unsigned kPageSize = PageSize;

  // Copying an ArrayPaged copies its header: both then name the same pages. Directories of
  // arrays grow that way; nothing else copies one.
  explicit ArrayPaged(LinearArena* arena = nullptr) : arena_(arena) {}

  void SetArena(LinearArena* arena) { arena_ = arena; }
  LinearArena* GetArena() const { return arena_; }

  uint64_t Size() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  uint64_t GetPageCount() const { return pagesUsed_; }
  uint64_t GetTableCapacity() const { return tableCapacity_; }

  T& operator[](uint64_t i) { return table_[i / PageSize][i % PageSize]; }
  const T& operator[](uint64_t i) const { return table_[i / PageSize][i % PageSize]; }
  T& Back() { return (*this)[count_ - 1]; }
  const T& Back() const { return (*this)[count_ - 1]; }

  // A slot at the end, uninitialised, or null when the arena has no memory left.
  T* Push() {
    if (count_ / PageSize >= pagesUsed_ && !AddPage()) return nullptr;
    T* slot = table_[count_ / PageSize] + count_ % PageSize;
    ++count_;
    return slot;
  }
  bool PushBack(const T& value) {
    T* slot = Push();
    if (!slot) return false;
    *slot = value;
    return true;
  }
  void PopBack() {
    if (count_) --count_;
  }
  // Lowers the count; the pages stay for later pushes.
  void Shrink(uint64_t count) {
    if (count < count_) count_ = count;
  }
  // Grows the count to `count`, with the new elements uninitialised; false when the arena runs
  // dry (the count then stays as it was).
  bool Resize(uint64_t count) {
    while (pagesUsed_ * PageSize < count) {
      if (!AddPage()) return false;
    }
    count_ = count;
    return true;
  }
  void Clear() { count_ = 0; }
  // After the arena was released or rewound: the pages and the table are gone.
  void Reset() {
    count_ = pagesUsed_ = tableCapacity_ = 0;
    table_ = nullptr;
  }

 private:
  bool AddPage() {
    if (!arena_) return false;
    if (pagesUsed_ == tableCapacity_) {
      const uint64_t capacity = tableCapacity_ ? tableCapacity_ * 2 : FirstTable;
      auto** table = static_cast<T**>(arena_->Alloc(capacity * sizeof(T*)));
      if (!table) return false;
      if (pagesUsed_) std::memcpy(static_cast<void*>(table), table_, pagesUsed_ * sizeof(T*));
      table_ = table;
      tableCapacity_ = capacity;
    }
    auto* page = static_cast<T*>(arena_->Alloc(PageSize * sizeof(T)));
    if (!page) return false;
    table_[pagesUsed_++] = page;
    return true;
  }

  LinearArena* arena_;
  uint64_t count_ = 0;
  uint64_t pagesUsed_ = 0;
  uint64_t tableCapacity_ = 0;
  T** table_ = nullptr;
};

// One contiguous block from an arena. Grows to exactly what is asked for (or by doubling from a
// first size), zero-filling what is new and copying what was there; the old block stays in the
// arena until it is rewound.
template <typename T>
class ArenaBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "arena memory is never destructed");

 public:
  explicit ArenaBuffer(LinearArena* arena = nullptr) : arena_(arena) {}
  ArenaBuffer(const ArenaBuffer&) = delete;
  ArenaBuffer& operator=(const ArenaBuffer&) = delete;

  void SetArena(LinearArena* arena) { arena_ = arena; }

  uint64_t Size() const { return size_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](uint64_t i) { return data_[i]; }
  const T& operator[](uint64_t i) const { return data_[i]; }

  // Exactly `size` elements; false (nothing changed) when memory runs out.
  bool Resize(uint64_t size) {
    if (size <= capacity_) {
      if (size > size_) std::memset(static_cast<void*>(data_ + size_), 0, (size - size_) * sizeof(T));
      size_ = size;
      return true;
    }
    return Reallocate(size, size);
  }
  // At least `size` elements, the capacity doubling from `first`.
  bool Grow(uint64_t size, uint64_t first) {
    if (size <= capacity_) return Resize(size);
    uint64_t capacity = capacity_ ? capacity_ : first;
    while (capacity < size) capacity *= 2;
    return Reallocate(size, capacity);
  }
  void Reset() {
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  bool Reallocate(uint64_t size, uint64_t capacity) {
    if (!arena_ || capacity > SIZE_MAX / sizeof(T)) return false;
    T* data = static_cast<T*>(arena_->Alloc(capacity * sizeof(T)));
    if (!data) return false;
    if (size_) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
    std::memset(static_cast<void*>(data + size_), 0, (capacity - size_) * sizeof(T));
    data_ = data;
    size_ = size;
    capacity_ = capacity;
    return true;
  }

  LinearArena* arena_;
  T* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t capacity_ = 0;
};

}  // namespace Calyxa::Render
