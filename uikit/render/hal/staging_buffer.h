#pragma once
// The staging ring: meshes that will be merged into batch items are generated here first, in
// their provider's vertex format, and copied into the GPU buffers when a batch item is built.
// The oldest allocations give way to new ones; an allocation in use by the item being built is
// moved instead of dropped. One reservation is at most half the ring.

#include "uikit/kernel/memory_heap.h"

#include <cstdint>

namespace Calyxa::Render {

class MeshBase;

class StagingBuffer {
 public:
  static constexpr uint64_t kFailed = ~uint64_t{0};

  StagingBuffer() = default;
  StagingBuffer(const StagingBuffer&) = delete;
  StagingBuffer& operator=(const StagingBuffer&) = delete;
  ~StagingBuffer() { Release(); }

  // A block of `size` bytes from `heap`; an existing block of another size goes first, with
  // every live allocation. False when the heap refuses.
  bool Create(MemoryHeap* heap, uint64_t size);
  // Drops every allocation and frees the block.
  void Release();
  // An offset where `size` bytes fit, retiring the oldest allocations as needed; kFailed when
  // the size is over half the ring, or after one rotation found no room.
  uint64_t Reserve(uint64_t size);
  // Places the mesh's data (vertices then 16-bit indices, rounded up to 16 bytes) and makes it
  // the newest allocation.
  bool Allocate(MeshBase* mesh, uint32_t vertexCount, uint32_t vertexSize, uint32_t indexCount);
  // The mesh's allocation goes (its data is no longer needed or the mesh is dying).
  void Remove(MeshBase* mesh);

  uint8_t* GetData() const { return data_; }
  uint64_t GetSize() const { return size_; }
  MeshBase* GetOldest() const { return oldest_; }
  MeshBase* GetNewest() const { return newest_; }
  size_t GetAllocationCount() const { return count_; }

 private:
  void Append(MeshBase* mesh);
  void Unlink(MeshBase* mesh);
  // The mesh forgets its staged data.
  void Drop(MeshBase* mesh);

  MemoryHeap* heap_ = nullptr;
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  MeshBase* oldest_ = nullptr;
  MeshBase* newest_ = nullptr;
  size_t count_ = 0;
};

}  // namespace Calyxa::Render
