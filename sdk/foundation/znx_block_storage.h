#pragma once
// Item storage of the sorted tables (ZnxSortedSet, ZnxNameMap): a ZnxRealloc block that grows
// by whole blocks of items, so that adding reallocates once per block.

#include <cstddef>
#include <cstdint>

// Makes room for one more item when count has reached blockCount × blockSize: one more block is
// allocated. False, with items and blockCount unchanged, when the allocation fails or the
// capacity would pass what a signed 32-bit count can hold.
bool ZnxBlockStorageReserveOne(void** items, int32_t count, int32_t* blockCount,
                               int32_t blockSize, size_t itemWidth);

// Moves the items after index down by one place and decrements count. index must be in range.
void ZnxBlockStorageRemoveAt(void* items, int32_t* count, int32_t index, size_t itemWidth);

// Moves the items from index on up by one place (the storage has room for one more).
void ZnxBlockStorageOpenAt(void* items, int32_t count, int32_t index, size_t itemWidth);
