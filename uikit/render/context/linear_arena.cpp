/*
 * Hands out memory in sizes rounded to 8 bytes by bumping a pointer through heap blocks listed in
 * a growable table of records. Records before end_ are in use, in allocation order. Records after
 * it either keep blocks from earlier runs for reuse or are empty. Rewind makes every block
 * reusable without freeing any, and FreeAll returns all blocks and the table to the heap.
 */
#include "uikit/render/context/linear_arena.h"

#include "uikit/kernel/memory_heap.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace Calyxa::Render {

namespace {
constexpr size_t kFirstTableRecords = 64;
}

LinearArena::LinearArena(MemoryHeap* heap, size_t blockSize) : heap_(heap), blockSize_(blockSize ? blockSize : 8) {}

size_t LinearArena::GetBlockCount() const {
  size_t n = 0;
  // Counts blocks kept past end_ as well as those in use.
  for (const BlockRecord* r = begin_; r != begin_ + capacity_; ++r) n += r->block != nullptr;
  return n;
}

size_t LinearArena::GetHeldBytes() const {
  size_t n = 0;
  for (const BlockRecord* r = begin_; r != begin_ + capacity_; ++r) n += r->block ? size_t(r->end - r->block) : 0;
  return n;
}

void LinearArena::Rewind() {
  // Only used records are reset. Kept records beyond end_ get their next pointer when Alloc picks
  // them.
  for (BlockRecord* r = begin_; r != end_; ++r) r->next = r->block;
  end_ = begin_;
}

void* LinearArena::Alloc(size_t bytes) {
  if (bytes > SIZE_MAX - 7) return nullptr;
  // Rounds up to a multiple of 8, so 13 becomes 16.
  bytes = (bytes + 7) & ~size_t(7);
  if (end_ != begin_) {
    // Tries the newest used block first. Earlier used blocks are not searched again.
    if (void* p = AllocFromPage(end_ - 1, bytes)) return p;
  }
  // The next record of the table, with a block that holds the request: the first block kept by
  // a rewind that is large enough, else a new one. A kept block too small stays for a later
  // request, so that shapes of alternating sizes settle on one set of blocks instead of
  // trading blocks with the heap on every run.
  if (size_t(end_ - begin_) == capacity_ && !GrowTable()) return nullptr;
  BlockRecord* found = end_;
  while (found != begin_ + capacity_ && found->block && size_t(found->end - found->block) < bytes) ++found;
  if (found == begin_ + capacity_) {
    const size_t at = size_t(found - begin_);
    if (!GrowTable()) return nullptr;
    found = begin_ + at;
  }
  if (!found->block) {
    size_t size = 0;
    char* block = NewBlock(bytes, &size);
    if (!block) return nullptr;
    found->block = block;
    found->end = block + size;
  }
  // Swapping keeps the used records contiguous from begin_.
  if (found != end_) std::swap(*found, *end_);
  BlockRecord* r = end_++;
  r->next = r->block + bytes;
  return r->block;
}

void* LinearArena::AllocFromPage(BlockRecord* record, size_t bytes) {
  if (size_t(record->end - record->next) >= bytes) {
    void* p = record->next;
    record->next += bytes;
    return p;
  }
  // Only a block with nothing handed out from it may be replaced by a bigger one.
  if (record->next != record->block) return nullptr;
  size_t size = 0;
  char* block = NewBlock(bytes, &size);
  if (!block) return nullptr;
  heap_->Free(record->block);
  record->block = block;
  record->end = block + size;
  record->next = block + bytes;
  return block;
}

char* LinearArena::NewBlock(size_t bytes, size_t* size) {
  // Rounds up to whole block sizes, so 100 bytes with a block size of 64 takes 128. A request of 0
  // bytes still takes one block.
  const size_t blocks = bytes / blockSize_ + (bytes % blockSize_ != 0);
  if (blocks > SIZE_MAX / blockSize_) return nullptr;
  *size = (blocks ? blocks : 1) * blockSize_;
  AllocInfo info{StatRender_NodeData_Mem};
  return static_cast<char*>(heap_->Alloc(*size, &info));
}

bool LinearArena::GrowTable() {
  const size_t capacity = capacity_ ? capacity_ * 2 : kFirstTableRecords;
  if (capacity > SIZE_MAX / sizeof(BlockRecord)) return false;
  AllocInfo info{StatRender_NodeData_Mem};
  auto* table = static_cast<BlockRecord*>(heap_->Alloc(capacity * sizeof(BlockRecord), &info));
  if (!table) return false;
  // Zeroing marks the new records empty. Copying the full old capacity carries kept blocks over
  // too.
  std::memset(static_cast<void*>(table), 0, capacity * sizeof(BlockRecord));
  const size_t used = size_t(end_ - begin_);
  if (begin_) {
    std::memcpy(static_cast<void*>(table), begin_, capacity_ * sizeof(BlockRecord));
    heap_->Free(begin_);
  }
  begin_ = table;
  end_ = table + used;
  capacity_ = capacity;
  return true;
}

void LinearArena::FreeAll() {
  if (!begin_) return;
  for (BlockRecord* r = begin_; r != begin_ + capacity_; ++r) {
    if (r->block) heap_->Free(r->block);
  }
  heap_->Free(begin_);
  begin_ = end_ = nullptr;
  capacity_ = 0;
}

}  // namespace Calyxa::Render
