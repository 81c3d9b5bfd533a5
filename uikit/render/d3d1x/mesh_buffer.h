#pragma once
// The GPU buffers that hold cached meshes: a vertex set and an index set of up to 256 buffers
// each, with one free-space allocator per set in 16-byte units. An allocator address packs the
// buffer's slot and the offset: (slot << 24) | (byte offset / 16), so one buffer is at most
// 2^24 units (256 MiB). Buffers are dynamic and written through a map that never discards, so
// draws already issued from other ranges stay valid.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/d3d1x/address_allocator.h"

#include <cstdint>

class GpuBuffer;
class GpuContext;
class GpuDevice;

namespace Calyxa::Render::D3D1x {

class MeshBufferSet;

class MeshBuffer : public HeapObject {
 public:
  enum Kind : int32_t { Kind_Reserved = 1, Kind_OnDemand = 2 };

  MeshBuffer(MeshBufferSet* set, int32_t kind, uint64_t size) : Set(set), BufferKind(kind), Size(size) {}
  ~MeshBuffer();
  bool Create(GpuDevice* device);
  // Maps the whole buffer for writing once per lock period; false when the map failed.
  bool Map(GpuContext* context);
  void Unmap(GpuContext* context);
  bool IsIndexBuffer() const;

  // Links in the on-demand or the destroy-later list.
  MeshBuffer* Prev = nullptr;
  MeshBuffer* Next = nullptr;
  bool Linked = false;
  MeshBufferSet* Set;
  int32_t BufferKind;
  uint64_t Size;
  uint8_t* Mapped = nullptr;
  uint64_t Index = 0;
  GpuBuffer* Buffer = nullptr;
  // Kept past its slot while items that the GPU may still read point into it.
  bool Removed = false;
};

class MeshBufferSet {
 public:
  static constexpr uint32_t kMaxBuffers = 256;
  static constexpr uint32_t kIndexShift = 24;

  MeshBufferSet(MemoryHeap* heap, bool indices) : heap_(heap), indices_(indices) {}
  MeshBufferSet(const MeshBufferSet&) = delete;
  MeshBufferSet& operator=(const MeshBufferSet&) = delete;
  ~MeshBufferSet();

  // A buffer of `size` bytes (rounded up to 16) in the first free slot, its space added to the
  // allocator; none when 256 slots are used or the GPU refuses.
  MeshBuffer* CreateBuffer(uint64_t size, int32_t kind, GpuDevice* device);
  // Takes the buffer's space out of the allocator and frees its slot (the buffer itself is the
  // caller's to destroy).
  void RemoveBuffer(MeshBuffer* buffer);

  // An address's buffer and byte offset.
  MeshBuffer* BufferAt(uint64_t address) const;
  static uint64_t OffsetOf(uint64_t address) { return (address & ((uint64_t{1} << kIndexShift) - 1)) * 16; }
  static uint64_t AddressOf(const MeshBuffer* buffer, uint64_t offset) { return (buffer->Index << kIndexShift) | (offset / 16); }
  static uint64_t Units(uint64_t bytes) { return (bytes + 15) / 16; }

  bool IsIndexSet() const { return indices_; }
  AddressAllocator& GetAllocator() { return allocator_; }
  uint32_t GetBufferCount() const;
  MeshBuffer* GetSlot(uint32_t i) const { return i < slots_.GetSize() ? slots_[i] : nullptr; }
  uint32_t GetSlotCount() const { return uint32_t(slots_.GetSize()); }

  uint64_t SetLimit = 0;
  uint64_t AllocatedBytes = 0;

 private:
  MemoryHeap* heap_;
  bool indices_;
  ArrayBuf<MeshBuffer*> slots_;
  AddressAllocator allocator_;
};

}  // namespace Calyxa::Render::D3D1x
