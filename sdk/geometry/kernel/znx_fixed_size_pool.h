#pragma once
// Hands out fixed-size slots from large blocks and keeps freed slots for reuse, so a mesh
// that creates and removes many small elements performs few system allocations. Memory goes
// back to the system only on Reset or destruction.

#include <cstdint>

class ZnxFixedSizePool {
 public:
  // Element sizes below 8 are raised to 8: a freed slot holds the link to the next one.
  ZnxFixedSizePool(uint64_t elementSize, uint64_t blockSize);
  ~ZnxFixedSizePool();
  ZnxFixedSizePool(const ZnxFixedSizePool&) = delete;
  ZnxFixedSizePool& operator=(const ZnxFixedSizePool&) = delete;

  void* Allocate();
  // The slot must come from this pool.
  void Free(void* slot);
  // Releases every block at once.
  void Reset();
  // Frees every slot but keeps the blocks, for a pool that is filled again and again.
  void Recycle();

  uint64_t ElementSize() const { return mElementSize; }
  uint64_t SlotsPerBlock() const { return mBlockSize / mElementSize; }
  int64_t FreeSlotCount() const { return mFreeSlots; }
  int32_t BlockCount() const { return mBlockCount; }

 private:
  struct Block {
    char* memory;
    // Freed slots; each holds the next in its first 8 bytes.
    void* freeHead;
    // Slots handed out by bumping.
    int32_t bumped;
  };

  void AddBlock();
  // Index of the block holding the slot, or -1.
  int32_t FindBlock(const void* slot) const;
  bool IsFull(const Block& b) const;

  uint64_t mElementSize;
  uint64_t mBlockSize;
  int64_t mFreeSlots;
  // Index into the block table; mBlockCount stands for its end.
  int32_t mCurrent;
  // Every block below this index is full, so the search for a block with room starts here:
  // the same block a search from the first would find, without walking the full ones.
  int32_t mFirstWithRoom;
  // Sorted by block address.
  Block* mBlocks;
  int32_t mBlockCount;
  int32_t mBlockCapacity;
};
