#pragma once
// A general allocator over regions its caller owns: free chunks keep their own bookkeeping inside
// themselves, in two binary tries (by size and by address, most significant bit first), so the
// allocator itself allocates nothing. Chunks carry the region ("owner") they belong to; chunks of
// different owners are never merged.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class FreeTreeAllocator {
 public:
  // Granule 2^granuleShift, at least 128 bytes (a free chunk holds its own record).
  explicit FreeTreeAllocator(unsigned granuleShift);

  // Gives a region of the owner to the allocator (as a free chunk; merged with free neighbours).
  void AddRegion(void* owner, void* start, size_t size) { Free(owner, start, size, granule_); }
  // A block of size rounded up to the alignment (itself raised to the granule); *owner tells the
  // region it came from. Null when no free chunk holds it.
  void* Alloc(size_t size, size_t align, void** owner);
  void Free(void* owner, void* ptr, size_t size, size_t align);
  // Shrinks in place, or grows into the free chunk of the same owner right after the block.
  bool ResizeInPlace(void* owner, void* ptr, size_t oldSize, size_t newSize, size_t align);
  // Takes back a region given with AddRegion when it is wholly free again; false otherwise.
  bool TakeRegion(void* owner, void* start, size_t size);

  size_t GetGranule() const { return granule_; }
  size_t GetFreeGranules() const { return freeGranules_; }
  // Calls visit(owner, address, bytes) for every free chunk, in address order.
  template <typename F>
  void VisitFree(F&& visit) const;

  struct Chunk;

 private:
  // The free chunk at the lowest address not below `from`, or null.
  const Chunk* NextFree(uintptr_t from) const;
  size_t RoundSize(size_t size, size_t align) const;
  void Insert(void* owner, uintptr_t address, size_t granules);
  void Remove(Chunk* c);
  Chunk* FindAtLeast(size_t granules) const;

  unsigned shift_;
  size_t granule_;
  Chunk* sizeRoot_ = nullptr;
  Chunk* addrRoot_ = nullptr;
  size_t freeGranules_ = 0;
};

struct FreeTreeAllocator::Chunk {
  Chunk* next;  // ring of equal size
  Chunk* prev;
  Chunk* sizeParent;
  Chunk* sizeChild[2];
  Chunk* addrParent;
  Chunk* addrChild[2];
  void* owner;
  size_t granules;
};

template <typename F>
void FreeTreeAllocator::VisitFree(F&& visit) const {
  for (const Chunk* c = NextFree(0); c; c = NextFree(reinterpret_cast<uintptr_t>(c) + 1)) {
    visit(c->owner, const_cast<Chunk*>(c), c->granules << shift_);
  }
}

}  // namespace Calyxa
