/*
 * Provides free functions over a caller-held ZnxRealloc item block. ReserveOne grows the block by
 * blockSize items, OpenAt shifts items to open a gap, and RemoveAt closes one. OpenAt does not
 * count the new item, so callers call ReserveOne first, then OpenAt, then fill the slot and
 * increment the count themselves.
 */
#include "sdk/foundation/znx_block_storage.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

bool ZnxBlockStorageReserveOne(void** items, int32_t count, int32_t* blockCount,
                               int32_t blockSize, size_t itemWidth) {
  // The capacity is computed in 64 bits so that blockCount × blockSize cannot overflow. For
  // example, 3 blocks of 16 hold 48 items, so a count of 47 needs no growth.
  const int64_t capacity = static_cast<int64_t>(*blockCount) * blockSize;
  if (count < capacity) return true;
  const int64_t grown = capacity + blockSize;
  if (count == INT32_MAX || grown > INT32_MAX) return false;
  void* block = ZnxRealloc(*items, static_cast<size_t>(grown) * itemWidth);
  if (!block) return false;
  *items = block;
  ++*blockCount;
  return true;
}

void ZnxBlockStorageRemoveAt(void* items, int32_t* count, int32_t index, size_t itemWidth) {
  char* at = static_cast<char*>(items) + static_cast<size_t>(index) * itemWidth;
  std::memmove(at, at + itemWidth, static_cast<size_t>(*count - index - 1) * itemWidth);
  --*count;
}

void ZnxBlockStorageOpenAt(void* items, int32_t count, int32_t index, size_t itemWidth) {
  // An index equal to count appends, so there is nothing to move.
  if (index >= count) return;
  char* at = static_cast<char*>(items) + static_cast<size_t>(index) * itemWidth;
  std::memmove(at + itemWidth, at, static_cast<size_t>(count - index) * itemWidth);
}
