#pragma once
// The base of the GPU mesh cache that the back end owns: generated meshes live in its buffers as
// items, aged per frame through six lists, shared by batches with the same mesh list through the
// instance-set table, and staged in a ring before they are merged. The platform subclass gives
// the buffers: item allocation, locking and the eviction that frees GPU ranges.
//
// While its buffers are locked for writing it holds the render queue's first lock holder, so
// that the queue unlocks it before it emits draws.

#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/mesh_cache_item.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/hal/staging_buffer.h"

#include <cstdint>
#include <unordered_map>

namespace Calyxa::Render {

class AddressAllocator;
class ComplexMesh;
class ComplexMeshRequest;
class HAL;
class MeshBase;
class MeshRequest;
struct Matrix2x4;
class PrimitiveBatch;
struct ComplexLayerDesc;
struct VertexFormat;

struct MeshCacheStats {
  uint64_t VertexBytes = 0;
  uint64_t IndexBytes = 0;
  uint64_t VertexFreeBytes = 0;
  uint64_t IndexFreeBytes = 0;
};

class MeshCache {
 public:
  // Results of AllocCacheItem.
  enum AllocResult : int { Alloc_NoRoom = 0, Alloc_Created = 3, Alloc_Failed = 4 };

  // Without a heap, the global heap at the time of use.
  explicit MeshCache(MemoryHeap* heap = nullptr, const MeshCacheParams& params = MeshCacheParams{});
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;
  virtual ~MeshCache();

  virtual void UnlockBuffers() {}
  // Whether the render queue must leave emission until the buffers are unlocked.
  virtual bool NeedsDeferredUnlock() const { return false; }
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual bool BeginLock() { return false; }
  virtual bool IsLocked() const { return false; }
  // 4 prepared for drawing this frame, 3 used by the GPU this frame, 2 the previous frame, 1
  // older, 0 otherwise.
  virtual unsigned GetListRank(const MeshCacheItem* item) const;
  // Frees the item's ranges, or parks it on the pending-free list while its fence is pending;
  // the bytes of the freed block(s).
  virtual uint64_t Evict(MeshCacheItem* item, AddressAllocator* allocator, MeshBase* asking);
  // Gives the batch an item holding its meshes (generated where needed); false only when the
  // cache has no room.
  virtual bool CreateBatchItem(HAL* hal, PrimitiveBatch* batch, MeshBase* const* meshes, uint32_t count, bool wait);
  // Vertices converted to the target format, or 16-bit indices, into locked item memory.
  // With `positions`, the positions are mapped through it on the way.
  virtual void WriteVertices(const VertexFormat& source, const void* vertices, const VertexFormat& target, uint8_t* destination,
                             uint32_t count, uint8_t batchIndex, const Matrix2x4* positions = nullptr);
  virtual void WriteIndices(uint16_t* destination, const uint16_t* indices, uint32_t count, uint16_t base);
  virtual int AllocCacheItem(MeshCacheItem** out, uint32_t kind, const MeshListView& meshes, uint64_t vertexBytes,
                             uint32_t vertexCount, uint32_t indexCount, bool wait);
  virtual bool LockItemBuffers(MeshCacheItem* item, uint8_t** vertices, uint8_t** indices);
  // Before a provider writes a mesh.
  virtual void OnGenerationBegin() {}
  virtual void GetStats(MeshCacheStats* out) const { *out = MeshCacheStats{}; }
  uint32_t GetCounter() const { return counter_; }
  void ClearCounter() { counter_ = 0; }

  // The parameter holder.
  virtual bool SetParams(const MeshCacheParams& params);
  const MeshCacheParams& GetParams() const { return params_; }
  virtual bool ClearCache() { return true; }

  // Called by the render queue processor at frame start: the cache becomes holder 0 of the
  // record, its mask bit 0 following the cache's locked state.
  void AttachLockRecord(QueueLockHolders* record);
  QueueLockHolders* GetLockRecord() const { return lockRecord_; }

  MeshCacheLists& GetLists() { return lists_; }
  const MeshCacheLists& GetLists() const { return lists_; }
  void MoveToList(MeshCacheItem* item, uint32_t index) { lists_.MoveToList(item, index); }
  void EndFrameLists() { lists_.EndFrameLists(); }
  void EvictAll() { lists_.EvictAll(); }
  StagingBuffer& GetStaging() { return staging_; }
  MemoryHeap* GetHeap() const { return heap_ ? heap_ : GlobalHeap; }

  // Batches with the same mesh list share one item.
  MeshCacheItem* FindInstanceSet(MeshBase* const* meshes, uint32_t count, uint32_t key) const;
  bool AddInstanceSet(MeshCacheItem* item);
  void RemoveInstanceSet(MeshCacheItem* item);
  size_t GetInstanceSetCount() const { return instanceSets_.size(); }

  // The item leaves its list, its batches and meshes let go of it (but `asking`), it becomes
  // detached and, with `destroy`, is freed.
  void DetachItem(MeshCacheItem* item, MeshBase* asking, bool destroy);

  // A mesh request begins: the mesh goes to an item of its own (status 1, 3, 5 or 7) or to the
  // staging ring (status 0 or 2). True for status 0 and 1.
  bool BeginWrite(MeshRequest* request, uint32_t vertexCount, uint32_t indexCount, const float bounds[8]);
  // A complex-mesh request begins: fills, then one item for all the layers.
  bool GenerateInto(ComplexMeshRequest* request, const ComplexLayerDesc* layers, uint32_t count, const Matrix2x4& matrix);
  // Makes a complex mesh's item ready for drawing (generating it when it has none) and moves
  // it to the prepared list; false when the cache had no room.
  bool PrepareComplexMesh(HAL* hal, ComplexMesh* mesh, bool wait);
  // The item of its own a mesh was generated into, or none.
  static MeshCacheItem* FindOwnItem(MeshBase* mesh);

  // Alignments of the vertex part, the index part and the whole of a batch item.
  uint16_t VertexAlignment = 16;
  uint16_t IndexAlignment = 16;
  uint16_t ItemAlignment = 16;

 protected:
  MeshCacheParams params_;
  MeshCacheLists lists_{this};

 private:
  class Unlocker : public QueueLockHolder {
   public:
    explicit Unlocker(MeshCache* cache) : cache_(cache) {}
    void Unlock() override;

   private:
    MeshCache* cache_;
  };

  MemoryHeap* heap_;
  Unlocker unlocker_{this};
  QueueLockHolders* lockRecord_ = nullptr;
  StagingBuffer staging_;
  std::unordered_multimap<uint32_t, MeshCacheItem*> instanceSets_;
  uint32_t counter_ = 0;
};

// The status of generating a mesh through its provider (a request handed to the provider's
// GetMeshData): 0, 1, 3 and 7 are success, anything else failure.
int32_t GenerateMesh(MeshCache* cache, HAL* hal, MeshBase* mesh, const VertexFormat* source, const VertexFormat* single,
                     const VertexFormat* merged, bool wait);

}  // namespace Calyxa::Render
