#pragma once
// Memory written once and freed all at once with its owner: blocks are cut one after the other
// from a chain of pages, with no bookkeeping per block and no freeing of single blocks.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class LinearPageAllocator {
 public:
  static constexpr uint32_t kDefaultPageSize = 8192;

  // Pages come from `heap`, or without one from the heap that holds the allocator (the global heap
  // for one on the stack).
  explicit LinearPageAllocator(uint32_t pageSize = kDefaultPageSize, MemoryHeap* heap = nullptr) : heap_(heap) {
    Init(pageSize);
  }
  ~LinearPageAllocator() { FreeAll(); }
  LinearPageAllocator(const LinearPageAllocator&) = delete;
  LinearPageAllocator& operator=(const LinearPageAllocator&) = delete;

  // No pages; the minimum data size of a new page.
  void Init(uint32_t pageSize);
  void* Alloc(uint32_t size) { return AllocReserve(size, size); }
  // A block of `size` bytes from the current page, or the start of a new page whose data size is
  // the larger of the page size and `reserve` (which must not be below `size`). Null when memory
  // is short.
  void* AllocReserve(uint32_t size, uint32_t reserve);
  // Gives back the tail of the block when it is the last one cut from the current page.
  void ShrinkLast(void* block, uint32_t oldSize, uint32_t newSize);
  void FreeAll();

  // For tests of the page chain.
  uint32_t GetPageCount() const;
  uint32_t GetFreeBytes() const { return freeBytes_; }
  uint32_t GetPageDataSize(uint32_t index) const;

 private:
  struct Page {
    Page* next;
    uint32_t dataSize;
    uint32_t padding;  // the data that follows starts 16 bytes in
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
  };

  Page* head_ = nullptr;
  Page* tail_ = nullptr;
  // 32 bits wide, so that a page of any size records its free bytes.
  uint32_t freeBytes_ = 0;
  uint32_t pageSize_ = kDefaultPageSize;
  MemoryHeap* heap_;
};

// Destroys, in list order and without freeing their memory, objects that live in such memory (the
// execute tags of a frame), then forgets the list.
template <typename T>
void DestroyTagList(T**& tags, uint32_t& count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (tags[i]) tags[i]->~T();
  }
  tags = nullptr;
  count = 0;
}

}  // namespace Orl
}  // namespace Calyxa
