#pragma once
// Hands out fixed-size slots from large blocks and keeps freed slots for reuse, so a mesh
// that creates and removes many small elements performs few system allocations. Memory goes
// back to the system only on Reset or destruction.
//
// A pool may let its blocks grow: each new block doubles the last one up to a largest size,
// so a small pool keeps small blocks while a pool of millions of slots ends in blocks of
// several MiB. Such blocks sit on large-page boundaries and are advised to use large pages,
// because on virtual machines the first touch of every small page is expensive.

#include <cstdint>

class ZnxFixedSizePool {
 public:
  // Element sizes below 8 are raised to 8: a freed slot holds the link to the next one.
  // Blocks start at blockSize and double up to largestBlockSize; by default they all keep
  // blockSize.
  ZnxFixedSizePool(uint64_t elementSize, uint64_t blockSize, uint64_t largestBlockSize = 0);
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
  // Slots of the first block (of every block when blocks do not grow).
  uint64_t SlotsPerBlock() const { return mBlockSize / mElementSize; }
  int64_t FreeSlotCount() const { return mFreeSlots; }
  int32_t BlockCount() const { return mBlockCount; }

 private:
  struct Block {
    char* memory;
    // What the allocator handed out, when memory was aligned up inside it.
    void* allocation;
    // Slots the block holds.
    uint64_t slots;
    // Freed slots; each holds the next in its first 8 bytes.
    void* freeHead;
    // Slots handed out by bumping.
    int32_t bumped;
  };

  void AddBlock();
  // Index of the block holding the slot, or -1.
  int32_t FindBlock(const void* slot) const;
  bool IsFull(const Block& b) const;
  char* End(const Block& b) const { return b.memory + b.slots * mElementSize; }

  uint64_t mElementSize;
  uint64_t mBlockSize;
  uint64_t mLargestBlockSize;
  // Size of the next block to add.
  uint64_t mNextBlockSize;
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
