#pragma once
// The GPU mesh cache of the back end: the tessellated meshes of the render trees in vertex and
// index buffers of the platform GPU layer between frames. It adds to the render core's cache
// the two buffer sets, the policy that evicts meshes, grows the sets in chunks and gives
// buffers back, and the way mesh data reaches the GPU: buffers mapped without discarding, only
// over ranges the allocator holds free. Only the immediate context is used.

#include "uikit/render/d3d1x/mesh_buffer.h"
#include "uikit/render/hal/mesh_cache.h"

#include <cstdint>

class GpuBuffer;
class GpuContext;
class GpuDevice;

namespace Calyxa::Render::D3D1x {

class MeshCacheItem : public Render::MeshCacheItem {
 public:
  using Render::MeshCacheItem::MeshCacheItem;

  MeshBuffer* VertexBuffer = nullptr;
  MeshBuffer* IndexBuffer = nullptr;
  uint64_t VertexOffset = 0;
  uint64_t VertexSize = 0;
  uint64_t IndexOffset = 0;
  uint64_t IndexSize = 0;
  // Buffers given back while the GPU may still read this item from them: they are destroyed
  // only once its fence has passed.
  MeshBuffer* RetiredBuffers[2] = {nullptr, nullptr};
};

class MeshCache : public Render::MeshCache {
 public:
  // The unit-square buffer instanced batches draw: 24 instances of six vertices {x, y, index
  // bytes}, 12 bytes each.
  static constexpr uint32_t kInstanceQuadBytes = 1728;

  MeshCache(MemoryHeap* heap, const MeshCacheParams& params);
  ~MeshCache() override;

  // Takes the device (its immediate context draws); below shader level 2 nothing is instanced.
  bool Initialize(GpuDevice* device, int shaderLevel = 3);
  void Reset();
  // Evicts everything and destroys the buffers of the kind (0 all).
  void DestroyBuffers(int32_t kind);
  bool IsInitialized() const { return device_ != nullptr; }

  void UnlockBuffers() override;
  bool NeedsDeferredUnlock() const override { return true; }
  void EndFrame() override;
  bool BeginLock() override;
  bool IsLocked() const override { return locked_; }
  uint64_t Evict(Render::MeshCacheItem* item, AddressAllocator* allocator, MeshBase* asking) override;
  int AllocCacheItem(Render::MeshCacheItem** out, uint32_t kind, const MeshListView& meshes, uint64_t vertexBytes,
                     uint32_t vertexCount, uint32_t indexCount, bool wait) override;
  bool LockItemBuffers(Render::MeshCacheItem* item, uint8_t** vertices, uint8_t** indices) override;
  void GetStats(MeshCacheStats* out) const override;
  bool SetParams(const MeshCacheParams& params) override;
  bool ClearCache() override;

  MeshBufferSet& GetVertexSet() { return vertices_; }
  MeshBufferSet& GetIndexSet() { return indices_; }
  GpuBuffer* GetInstanceQuadBuffer() const { return quad_; }
  GpuDevice* GetDevice() const { return device_; }
  uint64_t GetEvictedBytes() const { return evictedBytes_; }
  size_t GetOnDemandCount() const { return Count(onDemand_); }
  size_t GetDestroyLaterCount() const { return Count(destroyLater_); }
  // Maps made since the device was taken, for the checks that a steady frame maps nothing.
  uint32_t MapCount = 0;

  // The vertex part of `bytes` (5/9 in 16-byte units) and the rest.
  static uint64_t VertexPart(uint64_t bytes) { return ((bytes / 16) * 5 / 9) * 16; }
  static uint64_t IndexPart(uint64_t bytes) { return (bytes & ~uint64_t{15}) - VertexPart(bytes); }

 private:
  struct BufferList {
    MeshBuffer* First = nullptr;
    MeshBuffer* Last = nullptr;
  };
  static void Append(BufferList& list, MeshBuffer* buffer);
  static void Unlink(BufferList& list, MeshBuffer* buffer);
  static size_t Count(const BufferList& list);

  void ApplyParams(const MeshCacheParams& params);
  bool Reserve(uint64_t bytes);
  // Room for `size` bytes in the set: an address, or kFailed.
  uint64_t AllocBuffer(MeshBufferSet& set, uint64_t size, bool wait);
  uint64_t TryAlloc(MeshBufferSet& set, uint64_t size);
  // Walks a list from its newest item, evicting (after waiting, with `wait`) until a block of
  // `size` bytes is free; the address, or kFailed.
  uint64_t EvictFromNewest(uint32_t list, MeshBufferSet& set, uint64_t size, bool wait);
  void FreeRanges(MeshCacheItem* item, uint64_t* vertexFree, uint64_t* indexFree);
  void DestroyBuffer(MeshBuffer* buffer);
  void ProcessDestroyLater();
  bool UsedByPendingItem(const MeshBuffer* buffer) const;
  void ShrinkBuffers();

  GpuDevice* device_ = nullptr;
  GpuContext* context_ = nullptr;
  MeshBufferSet vertices_;
  MeshBufferSet indices_;
  ArrayBuf<MeshBuffer*> lockedBuffers_;
  bool locked_ = false;
  uint64_t evictedBytes_ = 0;
  BufferList onDemand_;
  BufferList destroyLater_;
  GpuBuffer* quad_ = nullptr;
  int shaderLevel_ = 3;
};

}  // namespace Calyxa::Render::D3D1x
