/*
 * Turns mesh data from providers into cache items. A mesh is generated either into an item of its
 * own (when it is not mergeable, or too large to merge) or into the staging ring. CreateBatchItem
 * then either reuses the first mesh's own item, or pins every mesh's staged data, allocates one
 * merged item and copies all vertices and rebased indices into it. DetachItem takes an item off
 * its list, releases its batches and tells the affected meshes and providers; Evict uses it to
 * destroy items. A false return from the batch and preparation paths means no room, so the caller
 * may try again.
 */
#include "uikit/render/hal/mesh_cache.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/mesh/vertex_convert.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_provider.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_format.h"

#include <cstring>

namespace Calyxa::Render {

MeshCache::MeshCache(MemoryHeap* heap, const MeshCacheParams& params) : params_(params), heap_(heap) {}

MeshCache::~MeshCache() = default;

// Unhooks any previous record by clearing its bit 0 and slot 0. It then puts the unlocker into the
// new record's slot 0 and sets bit 0 if the buffers are already locked, so the mask matches the
// current lock state. A null record only detaches.
void MeshCache::AttachLockRecord(QueueLockHolders* record) {
  if (lockRecord_) {
    lockRecord_->Mask &= ~1u;
    lockRecord_->Holders[0] = nullptr;
  }
  lockRecord_ = record;
  if (!record) return;
  record->Holders[0] = &unlocker_;
  if (IsLocked()) record->Mask |= 1u;
}

// Unlocks first, then clears bit 0 of the attached record, if there is one.
void MeshCache::Unlocker::Unlock() {
  cache_->UnlockBuffers();
  if (cache_->lockRecord_) cache_->lockRecord_->Mask &= ~1u;
}

// Prepared ranks highest (4), then InUse (3), PreviousFrame (2) and LRU (1); an item on any other
// list ranks 0.
unsigned MeshCache::GetListRank(const MeshCacheItem* item) const {
  switch (item->GetListIndex()) {
    case MeshCacheLists::List_Prepared: return 4;
    case MeshCacheLists::List_InUse: return 3;
    case MeshCacheLists::List_PreviousFrame: return 2;
    case MeshCacheLists::List_LRU: return 1;
    default: return 0;
  }
}

uint64_t MeshCache::Evict(MeshCacheItem* item, AddressAllocator* allocator, MeshBase* asking) {
  (void)allocator;
  // The size is read before DetachItem deletes the item.
  const uint64_t bytes = item->GetBytes();
  DetachItem(item, asking, true);
  return bytes;
}

// Gives no item in this class: out is null and the result is Alloc_Failed.
int MeshCache::AllocCacheItem(MeshCacheItem** out, uint32_t, const MeshListView&, uint64_t, uint32_t, uint32_t, bool) {
  *out = nullptr;
  return Alloc_Failed;
}

// Maps nothing here: both pointers are set to null and the call returns false.
bool MeshCache::LockItemBuffers(MeshCacheItem*, uint8_t** vertices, uint8_t** indices) {
  *vertices = *indices = nullptr;
  return false;
}

bool MeshCache::SetParams(const MeshCacheParams& params) {
  params_ = params;
  return true;
}

MeshCacheItem* MeshCache::FindInstanceSet(MeshBase* const* meshes, uint32_t count, uint32_t key) const {
  // Keys can collide, so every item under the key is compared on its mesh list, and the first
  // match is returned.
  auto range = instanceSets_.equal_range(key);
  for (auto i = range.first; i != range.second; ++i) {
    if (i->second->SameMeshes(meshes, count)) return i->second;
  }
  return nullptr;
}

bool MeshCache::AddInstanceSet(MeshCacheItem* item) {
  // This is a multimap, so items with the same key are kept side by side.
  instanceSets_.emplace(item->GetKey(), item);
  return true;
}

void MeshCache::RemoveInstanceSet(MeshCacheItem* item) {
  // Erases only the entry for this exact item; nothing happens when the item is absent.
  auto range = instanceSets_.equal_range(item->GetKey());
  for (auto i = range.first; i != range.second; ++i) {
    if (i->second == item) {
      instanceSets_.erase(i);
      return;
    }
  }
}

MeshCacheItem* MeshCache::FindOwnItem(MeshBase* base) {
  auto* mesh = static_cast<Mesh*>(base);
  for (size_t i = 0; i < mesh->GetHolderCount(); ++i) {
    MeshCacheItem* item = mesh->GetHolder(i);
    // A mesh's own item is a mesh-list item that holds that mesh alone.
    if (item->GetMeshCount() == 1 && item->GetMesh(0) == base && item->GetKind() == MeshCacheItem::Kind_MeshList) return item;
  }
  return nullptr;
}

void MeshCache::DetachItem(MeshCacheItem* item, MeshBase* asking, bool destroy) {
  // Unlinking comes first, so the item is off its list whatever follows.
  lists_.Unlink(item);
  const uint32_t kind = item->GetKind();
  if (kind == MeshCacheItem::Kind_MeshList || kind == MeshCacheItem::Kind_Complex) item->ReleaseBatches();
  if (kind == MeshCacheItem::Kind_Complex && item->IsValid() && item->GetMeshCount()) {
    MeshBase* mesh = item->GetMesh(0);
    // The asking mesh is skipped because it is already dropping this item, and a mesh that now
    // points at another item is not told.
    if (mesh != asking && mesh->GetCacheItem() == item) mesh->OnCacheItemReleased();
  } else if (kind == MeshCacheItem::Kind_MeshList) {
    RemoveInstanceSet(item);
    if (item->IsValid()) {
      for (uint32_t i = 0; i < item->GetMeshCount(); ++i) {
        auto* mesh = static_cast<Mesh*>(item->GetMesh(i));
        // The asking mesh is left to remove its holder itself.
        if (mesh == asking) continue;
        mesh->RemoveHolder(item);
        // A mesh left unreferenced is reported to its provider as evicted.
        if (mesh->IsUnreferenced() && mesh->GetProvider()) mesh->GetProvider()->OnMeshEvicted(mesh);
      }
    }
  }
  // Kind_Detached is set before the optional delete, so an item that a caller keeps is marked as
  // detached.
  item->SetKind(MeshCacheItem::Kind_Detached);
  if (destroy) delete item;
}

void MeshCache::WriteVertices(const VertexFormat& source, const void* vertices, const VertexFormat& target, uint8_t* destination,
                              uint32_t count, uint8_t batchIndex, const Matrix2x4* positions) {
  // Item memory may be mapped GPU memory: written in order, never read back.
  if (positions) ConvertVerticesMapped(source, vertices, target, destination, count, batchIndex, *positions);
  else ConvertVerticesChunked(source, vertices, target, destination, count, batchIndex);
}

// Each index is offset by `base`, the position of this mesh's first vertex in the item.
void MeshCache::WriteIndices(uint16_t* destination, const uint16_t* indices, uint32_t count, uint16_t base) {
  RebaseIndices(destination, indices, count, base);
}

bool MeshCache::BeginWrite(MeshRequest* request, uint32_t vertexCount, uint32_t indexCount, const float bounds[8]) {
  MeshBase* mesh = request->Mesh;
  MeshCacheData& data = mesh->GetCacheData();
  OnGenerationBegin();
  const uint32_t mergedSize = request->MergedFormat ? request->MergedFormat->Size : 0;
  // A mesh gets its own item when it is already marked not mergeable, when it has only a single
  // format, or when its merged size exceeds MergeMeshBytesLimit; the product is taken in 64 bits.
  // Example: 1000 vertices of a 12-byte merged format make 12000 bytes, which is over the default
  // of 8192.
  const bool own = data.NotMergeable || (!request->MergedFormat && request->SingleFormat) ||
                   uint64_t(vertexCount) * mergedSize > params_.MergeMeshBytesLimit;
  if (own) {
    data.VertexCount = vertexCount;
    data.IndexCount = indexCount;
    // The mark stays, so later generation and CreateBatchItem treat this mesh as owning its item.
    data.NotMergeable = true;
    MeshBase* list[1] = {mesh};
    const MeshListView view{list, 1, MeshListView::KeyOf(list, 1)};
    const uint32_t singleSize = request->SingleFormat ? request->SingleFormat->Size : 0;
    MeshCacheItem* item = nullptr;
    switch (AllocCacheItem(&item, MeshCacheItem::Kind_MeshList, view, uint64_t(vertexCount) * singleSize, vertexCount,
                           indexCount, request->Wait)) {
      case Alloc_Created:
        request->Status = MeshGenerationRequest::Status_OwnItem;
        // A new own item goes on the in-use list before locking, and a lock failure changes only
        // the status.
        MoveToList(item, MeshCacheLists::List_InUse);
        if (!LockItemBuffers(item, &request->VertexData, &request->IndexData)) {
          request->Status = MeshGenerationRequest::Status_LockFailed;
        }
        break;
      case Alloc_NoRoom: request->Status = MeshGenerationRequest::Status_NoRoom; break;
      // Result 1 maps to Partial and 2 maps to LockFailed; any other result leaves the status as
      // it was.
      case 1: request->Status = MeshGenerationRequest::Status_Partial; break;
      case 2: request->Status = MeshGenerationRequest::Status_LockFailed; break;
      default: break;
    }
  } else {
    const uint32_t sourceSize = request->SourceFormat ? request->SourceFormat->Size : 0;
    // Mergeable meshes are staged in the source format, and the request's pointers point into the
    // ring at the offsets Allocate recorded.
    if (staging_.Allocate(mesh, vertexCount, sourceSize, indexCount)) {
      data.VertexCount = vertexCount;
      data.IndexCount = indexCount;
      data.StagingFormat = request->SourceFormat;
      request->Status = MeshGenerationRequest::Status_Staged;
      request->VertexData = staging_.GetData() + data.StagingOffset;
      request->IndexData = staging_.GetData() + data.StagingIndexStart;
    } else {
      request->Status = MeshGenerationRequest::Status_NoStagingRoom;
    }
  }
  // Bounds are stored whatever the outcome.
  if (bounds) std::memcpy(data.Bounds, bounds, sizeof(data.Bounds));
  // Only a staged or own-item status lets the provider write.
  return request->Status == MeshGenerationRequest::Status_Staged || request->Status == MeshGenerationRequest::Status_OwnItem;
}

bool MeshCache::GenerateInto(ComplexMeshRequest* request, const ComplexLayerDesc* layers, uint32_t count, const Matrix2x4& matrix) {
  ComplexMesh* mesh = request->Mesh;
  uint64_t vertexBytes = 0;
  uint32_t vertexCount = 0, indexCount = 0;
  // InitFills sizes all the layers, and a failure marks the mesh failed.
  if (!mesh->InitFills(request->Hal, layers, count, matrix, &vertexBytes, &vertexCount, &indexCount)) {
    mesh->SetFailed(true);
    return false;
  }
  request->Layers = layers;
  request->LayerCount = count;
  MeshBase* list[1] = {mesh};
  const MeshListView view{list, 1, MeshListView::KeyOf(list, 1)};
  MeshCacheItem* item = nullptr;
  const int result = AllocCacheItem(&item, MeshCacheItem::Kind_Complex, view, vertexBytes, vertexCount, indexCount, request->Wait);
  // The raw allocation result becomes the status that PrepareComplexMesh inspects.
  request->Status = result;
  // Result 1 marks the mesh failed; NoRoom does not, so the mesh can be tried again.
  if (result == 1) mesh->SetFailed(true);
  if (result != Alloc_Created) return false;
  // Counts are stored only once an item exists.
  mesh->GetCacheData().VertexCount = vertexCount;
  mesh->GetCacheData().IndexCount = indexCount;
  return LockItemBuffers(item, &request->VertexData, &request->IndexData);
}

bool MeshCache::PrepareComplexMesh(HAL* hal, ComplexMesh* mesh, bool wait) {
  // A null or failed mesh needs no work and is not retried.
  if (!mesh || mesh->IsFailed()) return true;
  if (!mesh->GetCacheItem()) {
    ComplexMeshRequest request(hal, mesh, this, wait);
    if (MeshProvider* provider = mesh->GetProvider()) provider->GetMeshData(hal, mesh, &request, mesh->GetVariant());
    // NoRoom returns false so that the caller can make room or wait; any other failure returns
    // true without listing the mesh.
    if (request.Status == Alloc_NoRoom) return false;
    if (request.Status != Alloc_Created || !mesh->GetCacheItem()) return true;
  }
  // The item, whether new or existing, moves to the prepared list.
  MoveToList(mesh->GetCacheItem(), MeshCacheLists::List_Prepared);
  return true;
}

int32_t GenerateMesh(MeshCache* cache, HAL* hal, MeshBase* mesh, const VertexFormat* source, const VertexFormat* single,
                     const VertexFormat* merged, bool wait) {
  MeshRequest request(cache, wait, mesh, source, single, merged);
  MeshProvider* provider = mesh->GetProvider();
  if (!provider || !provider->GetMeshData(hal, mesh, &request, mesh->GetVariant())) {
    // A provider that wrote nothing leaves nothing usable behind.
    if (request.Status == MeshGenerationRequest::Status_Staged) cache->GetStaging().Remove(mesh);
    if (request.Status == MeshGenerationRequest::Status_NotBegun || request.Status == MeshGenerationRequest::Status_Staged ||
        request.Status == MeshGenerationRequest::Status_OwnItem) {
      // Statuses that would otherwise look like success become Partial.
      request.Status = MeshGenerationRequest::Status_Partial;
    }
  }
  // NoRoom and LockFailed leave the mesh retryable; every other status apart from Staged and
  // OwnItem marks the mesh failed.
  if (request.Status != MeshGenerationRequest::Status_Staged && request.Status != MeshGenerationRequest::Status_OwnItem &&
      request.Status != MeshGenerationRequest::Status_NoRoom && request.Status != MeshGenerationRequest::Status_LockFailed) {
    mesh->GetCacheData().Failed = true;
  }
  return request.Status;
}

bool MeshCache::CreateBatchItem(HAL* hal, PrimitiveBatch* batch, MeshBase* const* meshes, uint32_t count, bool wait) {
  if (!count) return true;
  PrimitiveFill* fill = batch->GetPrimitive()->GetFill();
  const VertexFormat* source = fill ? fill->GetFormat() : nullptr;
  const VertexFormat* single = nullptr;
  const VertexFormat* merged = nullptr;
  const VertexFormat* instanced = nullptr;
  // The HAL maps the fill's source format to the single, merged and instanced formats; without a
  // HAL they stay null.
  if (hal && fill && source) hal->MapVertexFormat(fill->GetType(), source, &single, &merged, &instanced, 0);
  MeshBase* first = meshes[0];
  // Only the first mesh decides here: a non-mergeable one gives the whole batch its own item,
  // which is generated when missing. NoRoom returns false; otherwise the batch takes whatever
  // FindOwnItem returns, which may be null.
  if (first->GetCacheData().NotMergeable) {
    MeshCacheItem* item = FindOwnItem(first);
    if (!item) {
      const int32_t status = GenerateMesh(this, hal, first, source, single, merged, wait);
      if (status == MeshGenerationRequest::Status_NoRoom) return false;
      item = FindOwnItem(first);
    }
    batch->SetCacheItem(item);
    return true;
  }
  const VertexFormat* target = batch->Format;
  // With no target format there is nothing to merge, and no retry is asked for.
  if (!target) return true;
  // Every mesh needs its data in the staging ring; the pins keep it there while the item is
  // built.
  uint64_t vertexTotal = 0;
  uint32_t indexTotal = 0;
  bool complete = true;
  // The loop stops at the first mesh that cannot be staged; the meshes before it have been pinned,
  // but that one has not.
  for (uint32_t i = 0; i < count && complete; ++i) {
    MeshCacheData& data = meshes[i]->GetCacheData();
    if (!data.StagingOwner) {
      const int32_t status = GenerateMesh(this, hal, meshes[i], source, single, merged, wait);
      if (status != MeshGenerationRequest::Status_Staged) complete = false;
    }
    if (complete) {
      ++data.StagingUseCount;
      vertexTotal += data.StagingVertexCount;
      indexTotal += data.StagingIndexCount;
    }
  }
  // Lowers each mesh's pin count by one wherever it is above zero.
  auto unpin = [&]() {
    for (uint32_t i = 0; i < count; ++i) {
      MeshCacheData& data = meshes[i]->GetCacheData();
      if (data.StagingUseCount) --data.StagingUseCount;
    }
  };
  // 16-bit indices address at most 65536 vertices of one item.
  if (!complete || vertexTotal > 0x10000) {
    unpin();
    batch->Type = PrimitiveBatch::Type_Failed;
    return true;
  }
  const MeshListView view{meshes, count, MeshListView::KeyOf(meshes, count)};
  MeshCacheItem* item = nullptr;
  const int result = AllocCacheItem(&item, MeshCacheItem::Kind_MeshList, view, vertexTotal * target->Size, uint32_t(vertexTotal),
                                    indexTotal, wait);
  // Only NoRoom returns false and asks for a retry; any other failure fails the batch.
  if (result == Alloc_NoRoom) {
    unpin();
    return false;
  }
  if (result != Alloc_Created) {
    unpin();
    batch->Type = PrimitiveBatch::Type_Failed;
    return true;
  }
  uint8_t* vertices = nullptr;
  uint8_t* indices = nullptr;
  // Meshes are copied back to back in their given order; if the lock fails, the item is still
  // attached but nothing is written.
  if (LockItemBuffers(item, &vertices, &indices) && vertices && indices) {
    uint32_t vertexBase = 0, indexBase = 0;
    for (uint32_t i = 0; i < count; ++i) {
      MeshCacheData& data = meshes[i]->GetCacheData();
      const uint8_t* staged = staging_.GetData() + data.StagingOffset;
      // Instanced batches give every mesh batch index 0; otherwise mesh i gets index i.
      const uint8_t batchIndex = batch->IsInstanced() ? 0 : uint8_t(i);
      WriteVertices(*data.StagingFormat, staged, *target, vertices + size_t(vertexBase) * target->Size, data.StagingVertexCount,
                    batchIndex, data.HasVertexMatrix ? &data.VertexMatrix : nullptr);
      // Indices are rebased by the number of vertices already written: with a first mesh of 100
      // vertices, the second mesh's index 0 becomes 100.
      WriteIndices(reinterpret_cast<uint16_t*>(indices) + indexBase,
                   reinterpret_cast<const uint16_t*>(staging_.GetData() + data.StagingIndexStart), data.StagingIndexCount,
                   uint16_t(vertexBase));
      vertexBase += data.StagingVertexCount;
      indexBase += data.StagingIndexCount;
    }
    item->WrittenMeshes = count;
  }
  // The pins are dropped once the copy is done, on the success path too.
  unpin();
  batch->SetCacheItem(item);
  return true;
}

}  // namespace Calyxa::Render
