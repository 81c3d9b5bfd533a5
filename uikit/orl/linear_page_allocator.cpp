/*
 * Cuts blocks in order from the tail page and chains a new page when the tail cannot hold the next
 * block. freeBytes_ counts the unused bytes at the end of the tail page only. When a new page is
 * chained, the old tail's dataSize drops to the bytes it handed out, which GetPageDataSize then
 * reports.
 */
#include "uikit/orl/linear_page_allocator.h"

#include "uikit/kernel/memory_heap.h"

namespace Calyxa::Orl {

void LinearPageAllocator::Init(uint32_t pageSize) {
  head_ = tail_ = nullptr;
  freeBytes_ = 0;
  pageSize_ = pageSize;
}

void* LinearPageAllocator::AllocReserve(uint32_t size, uint32_t reserve) {
  if (reserve < size) reserve = size;
  // A block that fits is cut from the tail whatever its reserve: 100 bytes after 5000 on an
  // 8192-byte page start at offset 5000.
  if (tail_ && freeBytes_ >= size) {
    uint8_t* block = tail_->Data() + (tail_->dataSize - freeBytes_);
    freeBytes_ -= size;
    return block;
  }
  // With 8192-byte pages, a 20000-byte block gets a page of exactly 20000 bytes with nothing free.
  const uint32_t dataSize = reserve > pageSize_ ? reserve : pageSize_;
  MemoryHeap* heap = heap_ ? heap_ : GlobalHeap->GetHeapOf(this);
  if (!heap) heap = GlobalHeap;
  auto* page = static_cast<Page*>(heap->Alloc(sizeof(Page) + size_t(dataSize)));
  if (!page) return nullptr;
  page->next = nullptr;
  page->dataSize = dataSize;
  if (tail_) {
    tail_->dataSize -= freeBytes_;  // the old page keeps only what it handed out
    tail_->next = page;
  } else {
    head_ = page;
  }
  tail_ = page;
  // The whole reserve is held for the block, not only its size.
  freeBytes_ = dataSize - reserve;
  return page->Data();
}

void LinearPageAllocator::ShrinkLast(void* block, uint32_t oldSize, uint32_t newSize) {
  if (newSize >= oldSize || !tail_ || !block) return;
  uint8_t* data = tail_->Data();
  auto* p = static_cast<uint8_t*>(block);
  if (p < data || p >= data + tail_->dataSize) return;
  const uint32_t offset = uint32_t(p - data);
  // Only the last block cut qualifies, since its end must meet the first free byte.
  if (offset + oldSize != tail_->dataSize - freeBytes_) return;
  // With blocks of 100 and 200 cut from a 1024-byte page, shrinking the second to 50 gives 1024 −
  // 50 − 100 = 874 free bytes.
  freeBytes_ = tail_->dataSize - newSize - offset;
}

void LinearPageAllocator::FreeAll() {
  for (Page* page = head_; page;) {
    Page* next = page->next;
    GlobalHeap->Free(page);
    page = next;
  }
  head_ = tail_ = nullptr;
  freeBytes_ = 0;
}

uint32_t LinearPageAllocator::GetPageCount() const {
  uint32_t n = 0;
  for (const Page* page = head_; page; page = page->next) ++n;
  return n;
}

uint32_t LinearPageAllocator::GetPageDataSize(uint32_t index) const {
  const Page* page = head_;
  for (uint32_t i = 0; page && i < index; ++i) page = page->next;
  return page ? page->dataSize : 0;
}

}  // namespace Calyxa::Orl
