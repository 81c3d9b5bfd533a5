#pragma once
// A cached mesh item: the GPU ranges (the platform cache's subclass adds them) that hold a batch's
// meshes merged or instanced, a single mesh, or one complex mesh. Items age through the cache's
// six lists between frames; the fence of their last draw tells when their ranges may be freed.
// Kinds: 0 a list of meshes, 1 one complex mesh, 2 detached by an eviction.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Render {

class AddressAllocator;
class FenceHandle;
class MeshBase;
class MeshCache;
class MeshCacheLists;
class PrimitiveBatch;

// The meshes an item is made for, and their key (the XOR of address >> 5).
struct MeshListView {
  MeshBase* const* Meshes = nullptr;
  uint32_t Count = 0;
  uint32_t Key = 0;
  static uint32_t KeyOf(MeshBase* const* meshes, uint32_t count);
};

class MeshCacheItem : public HeapObject {
 public:
  enum Kind : uint32_t { Kind_MeshList = 0, Kind_Complex = 1, Kind_Detached = 2 };

  // Enters list 0 of `lists`; kind 0 items become holders of their meshes and join the
  // instance-set table, a kind 1 item becomes its complex mesh's cache item.
  MeshCacheItem(MeshCacheLists* lists, uint32_t kind, const MeshListView& meshes, uint64_t bytes, uint32_t vertexCount,
                uint32_t indexCount);
  virtual ~MeshCacheItem();
  // False when the mesh list could not be stored.
  bool IsValid() const { return meshes_.GetSize() == meshCount_; }

  MeshCache* GetCache() const;
  MeshCacheLists* GetLists() const { return lists_; }
  uint32_t GetKind() const { return kind_; }
  void SetKind(uint32_t kind) { kind_ = kind; }
  uint32_t GetKey() const { return key_; }
  uint32_t GetListIndex() const { return listIndex_; }
  uint64_t GetBytes() const { return bytes_; }
  uint32_t GetMeshCount() const { return meshCount_; }
  MeshBase* GetMesh(uint32_t i) const { return meshes_[i]; }
  bool SameMeshes(MeshBase* const* meshes, uint32_t count) const;
  uint32_t GetVertexCount() const { return vertexCount_; }
  uint32_t GetIndexCount() const { return indexCount_; }

  // The fence of the item's last GPU use (counted), or none.
  FenceHandle* GetFence() const { return fence_; }
  void SetFence(FenceHandle* fence);
  bool IsFencePending() const;

  // The batches drawn from this item.
  PrimitiveBatch* GetFirstBatch() const { return firstBatch_; }
  void AddBatch(PrimitiveBatch* batch);
  void RemoveBatch(PrimitiveBatch* batch);
  // Every batch forgets the item.
  void ReleaseBatches();

  // The meshes written into the item so far, while it is filled.
  uint32_t WrittenMeshes = 0;

 private:
  friend class MeshCacheLists;
  MeshCacheItem* prev_ = nullptr;  // towards the oldest
  MeshCacheItem* next_ = nullptr;  // towards the newest
  FenceHandle* fence_ = nullptr;
  PrimitiveBatch* firstBatch_ = nullptr;
  uint32_t kind_;
  uint32_t key_;
  MeshCacheLists* lists_;
  uint32_t listIndex_ = 0;
  ArrayBuf<MeshBase*> meshes_;
  uint64_t bytes_;
  uint32_t meshCount_;
  uint32_t vertexCount_;
  uint32_t indexCount_;
};

// The six lists that age items: 0 just created, 1 prepared for drawing this frame, 2 used by
// the GPU this frame, 3 the previous frame, 4 older (least recently used), 5 pending free.
class MeshCacheLists {
 public:
  enum ListIndex : uint32_t {
    List_New = 0,
    List_Prepared = 1,
    List_InUse = 2,
    List_PreviousFrame = 3,
    List_LRU = 4,
    List_PendingFree = 5,
    List_Count = 6,
  };

  explicit MeshCacheLists(MeshCache* owner) : owner_(owner) {}
  MeshCacheLists(const MeshCacheLists&) = delete;
  MeshCacheLists& operator=(const MeshCacheLists&) = delete;

  MeshCache* GetOwner() const { return owner_; }
  // Joins `index` at its newest end, leaving the list it was on.
  void MoveToList(MeshCacheItem* item, uint32_t index);
  // Links an unlinked item.
  void Link(MeshCacheItem* item, uint32_t index);
  void Unlink(MeshCacheItem* item);
  // Lists 1 and 3 join the least-recently-used list; list 2 becomes the previous frame's.
  void EndFrameLists();
  void EvictAll();
  // Evicts the oldest items of `index` until one eviction frees a block of `needed` bytes.
  bool EvictUntilFree(uint32_t index, AddressAllocator* allocator, uint64_t needed);
  // The same, only while the list holds more than `limit` bytes.
  bool EvictWhileOver(uint32_t index, AddressAllocator* allocator, uint64_t needed, uint64_t limit);
  // Evicts the pending-free items (with `wait`, waiting for their fences); an item whose fence
  // is still pending stays. Returns false.
  bool EvictPendingFree(AddressAllocator* allocator, bool wait);

  MeshCacheItem* GetOldest(uint32_t index) const { return lists_[index].Oldest; }
  MeshCacheItem* GetNewest(uint32_t index) const { return lists_[index].Newest; }
  static MeshCacheItem* Newer(const MeshCacheItem* item) { return item->next_; }
  static MeshCacheItem* Older(const MeshCacheItem* item) { return item->prev_; }
  uint64_t GetBytes(uint32_t index) const { return lists_[index].Bytes; }
  size_t GetCount(uint32_t index) const;
  bool IsEmpty(uint32_t index) const { return !lists_[index].Oldest; }

 private:
  struct List {
    MeshCacheItem* Oldest = nullptr;
    MeshCacheItem* Newest = nullptr;
    uint64_t Bytes = 0;
  };
  void Append(uint32_t to, uint32_t from);
  void DetachAndFree(MeshCacheItem* item);

  MeshCache* owner_;
  List lists_[List_Count];
};

}  // namespace Calyxa::Render
