#pragma once
// The kit's growable array on a kit heap. Storage moves with Realloc, so elements must be
// movable as bytes (the kit's counted pointers and strings are).

#include "uikit/kernel/memory_heap.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace Calyxa {

// Where a container's storage lives: on the global heap, or in the heap that owns the container
// object itself (for containers embedded in heap-owned objects).
enum class ContainerHeap { Global, Owner };

// StatId names the memory statistic of the storage's first allocation.
template <typename T, ContainerHeap Where = ContainerHeap::Global, unsigned StatId = Stat_Default_Mem>
class ArrayBuf {
 public:
  ArrayBuf() = default;
  ArrayBuf(const ArrayBuf&) = delete;
  ArrayBuf& operator=(const ArrayBuf&) = delete;
  ~ArrayBuf() { Resize(0), Reserve(0); }

  size_t GetSize() const { return size_; }
  size_t GetCapacity() const { return capacity_; }
  T* GetData() { return data_; }
  const T* GetData() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

  // Capacity n raised to a multiple of 4; 0 frees the storage. Never below the live elements.
  // False, with nothing changed, when the heap refuses.
  bool Reserve(size_t n) {
    if (n < size_) n = size_;
    if (n == capacity_) return true;
    if (n == 0) {
      GlobalHeap->Free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return true;
    }
    const size_t capacity = (n + 3) & ~size_t(3);
    if (capacity > size_t(-1) / sizeof(T)) return false;
    const size_t bytes = capacity * sizeof(T);
    void* p;
    if (data_) {
      p = GlobalHeap->Realloc(data_, bytes);
    } else {
      AllocInfo info;
      info.StatId = StatId;
      p = Where == ContainerHeap::Owner ? GlobalHeap->AllocInHeapOf(this, bytes, &info) : GlobalHeap->Alloc(bytes, &info);
    }
    if (!p) return false;
    data_ = static_cast<T*>(p);
    capacity_ = capacity;
    return true;
  }

  // Shrinking destroys the dropped elements, the last one first, and gives memory back below half
  // use; growing past the capacity reserves a quarter more. New elements are default-initialised
  // (left unset for plain types): callers write them.
  bool Resize(size_t n) {
    if (n < size_) {
      DestroyFrom(n);
      size_ = n;
      if (n < capacity_ / 2) Reserve(n);
      return true;
    }
    if (n > capacity_ && !Reserve(n + n / 4)) return false;
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (size_t i = size_; i < n; ++i) new (&data_[i]) T;
    }
    size_ = n;
    return true;
  }

  // Destroys the elements from n on, the last one first, and keeps the capacity.
  void Truncate(size_t n) {
    if (n >= size_) return;
    DestroyFrom(n);
    size_ = n;
  }

  bool PushBack(const T& value) {
    if (!Resize(size_ + 1)) return false;
    data_[size_ - 1] = value;
    return true;
  }

  void Clear() {
    Resize(0);
    Reserve(0);
  }

 private:
  // Plain element types have nothing to destroy: no loop over them (a shrink of a big array of
  // bytes or numbers costs nothing).
  void DestroyFrom(size_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = size_; i-- > n;) data_[i].~T();
    }
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace Calyxa
