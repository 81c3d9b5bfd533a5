#pragma once
// A list the OBJ parser appends to without knowing its final length: items sit in blocks that
// double in size and never move, so the list grows without copying what it holds and without a
// pass over the text to count first. An item's place follows from its index alone.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T>
class ZnxObjPool {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ZnxObjPool() = default;
  ZnxObjPool(const ZnxObjPool&) = delete;
  ZnxObjPool& operator=(const ZnxObjPool&) = delete;

  size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }

  T& operator[](size_t index) { return *Slot(index); }
  const T& operator[](size_t index) const { return *Slot(index); }
  const T& front() const { return *Slot(0); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (mWrite == mWriteEnd) OpenBlock();
    T* item = ::new (static_cast<void*>(mWrite)) T(std::forward<Args>(args)...);
    ++mWrite;
    ++mSize;
    return *item;
  }
  void push_back(const T& item) { emplace_back(item); }

  // Drops the items from `count` on; their blocks stay for the items that come next.
  void truncate(size_t count) {
    if (count >= mSize) return;
    mSize = count;
    mWrite = mWriteEnd = nullptr;
    const size_t shifted = count + kFirst;
    if ((shifted & (shifted - 1)) != 0) {
      // Inside a block, not at the start of one: writing goes on there.
      const size_t block = BlockOf(count);
      mWrite = mBlocks[block].get() + (count + kFirst - (kFirst << block));
      mWriteEnd = mBlocks[block].get() + (kFirst << block);
    }
  }

  void clear() {
    mBlocks.clear();
    mSize = 0;
    mWrite = mWriteEnd = nullptr;
  }

  // Calls `visit(first, count)` for the runs of items [begin, end) that lie together in memory.
  template <typename Visit>
  void ForEachRun(size_t begin, size_t end, Visit&& visit) const {
    while (begin < end) {
      const size_t block = BlockOf(begin);
      const size_t offset = begin + kFirst - (kFirst << block);
      const size_t count = std::min(end - begin, (kFirst << block) - offset);
      visit(static_cast<const T*>(mBlocks[block].get() + offset), count);
      begin += count;
    }
  }

 private:
  // Small first blocks: a file of many small groups keeps many small lists.
  static constexpr unsigned kFirstShift = 2;
  static constexpr size_t kFirst = size_t(1) << kFirstShift;

  struct Free {
    void operator()(T* block) const { ::operator delete(static_cast<void*>(block)); }
  };

  // Block b holds kFirst << b items and starts at item kFirst * (2^b - 1).
  static size_t BlockOf(size_t index) {
    return size_t(std::bit_width(index + kFirst) - 1) - kFirstShift;
  }
  T* Slot(size_t index) const {
    const size_t block = BlockOf(index);
    return mBlocks[block].get() + (index + kFirst - (kFirst << block));
  }

  // mSize is at the start of a block here: the block already made, or a new one. Its memory
  // is left as the system gives it: every item is written before it is read.
  void OpenBlock() {
    const size_t block = BlockOf(mSize);
    if (block == mBlocks.size()) {
      mBlocks.emplace_back(static_cast<T*>(::operator new((kFirst << block) * sizeof(T))));
    }
    mWrite = mBlocks[block].get();
    mWriteEnd = mWrite + (kFirst << block);
  }

  std::vector<std::unique_ptr<T, Free>> mBlocks;
  size_t mSize = 0;
  T* mWrite = nullptr;
  T* mWriteEnd = nullptr;
};
