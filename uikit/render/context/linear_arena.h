#pragma once
// A block arena: allocations are carved one after another from blocks taken from a kit heap and
// are never freed one by one; the arena gives all its blocks back at once. Captures keep their
// node-data copies in one, and mesh generation its working data.

#include <cstddef>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Render {

class LinearArena {
 public:
  // `blockSize` is the size of the blocks taken from the heap (8192 for captures).
  LinearArena(MemoryHeap* heap, size_t blockSize);
  ~LinearArena() { FreeAll(); }
  LinearArena(const LinearArena&) = delete;
  LinearArena& operator=(const LinearArena&) = delete;

  // `bytes` rounded up to a multiple of 8, valid until FreeAll; null only when the heap fails.
  // A request larger than a block gets a block of the next multiple of the block size.
  void* Alloc(size_t bytes);
  // Frees every block and the block table.
  void FreeAll();
  // Forgets every allocation but keeps the blocks, which later allocations fill again in order:
  // the tessellator rewinds its working arena halfway through a shape, and reuses both arenas
  // from one shape to the next without going back to the heap.
  void Rewind();

  MemoryHeap* GetHeap() const { return heap_; }
  size_t GetBlockSize() const { return blockSize_; }
  // Records in the block table that hold a block.
  size_t GetBlockCount() const;
  // Bytes of the blocks held.
  size_t GetHeldBytes() const;

 private:
  // The block pointer comes first: freeing walks the first words of the table.
  struct BlockRecord {
    char* block;
    char* next;
    char* end;
  };

  bool GrowTable();
  // The step on the record in use: from its block when it has room; null when the block holds
  // allocations and has no room (the next record takes the request); an empty block too small
  // for the request is replaced by one of the next multiple of the block size.
  void* AllocFromPage(BlockRecord* record, size_t bytes);
  char* NewBlock(size_t bytes, size_t* size);

  MemoryHeap* heap_;
  size_t blockSize_;
  BlockRecord* begin_ = nullptr;
  BlockRecord* end_ = nullptr;  // one past the record in use
  size_t capacity_ = 0;         // in records
};

}  // namespace Calyxa::Render
