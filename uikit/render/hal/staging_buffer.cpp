/*
 * Manages one heap block as a ring of staged mesh data. Live allocations form a list, oldest to
 * newest, threaded through each mesh's StagingPrev/StagingNext, while offset, size and counts sit
 * in the mesh's cache data. Allocate rounds the size, drops the mesh's earlier allocation, asks
 * Reserve for an offset and appends the mesh as newest. Reserve finds room behind the newest
 * allocation or before the oldest, retiring the oldest ones as needed. Create must give the ring a
 * block first, since Reserve fails without one.
 */
#include "uikit/render/hal/staging_buffer.h"

#include "uikit/render/mesh/mesh.h"

#include <cstring>

namespace Calyxa::Render {

bool StagingBuffer::Create(MemoryHeap* heap, uint64_t size) {
  // Same size with a block already present: the block is kept, with its live allocations.
  if (data_ && size_ == size) return true;
  Release();
  // A zero size leaves no block; Create still succeeds, and every later Reserve fails.
  if (size == 0) return true;
  AllocInfo info{StatRender_MeshCacheMgmt_Mem};
  // 16-byte alignment matches the 16-byte rounding of sizes in Allocate; move targets are 0 or an
  // allocation's end, so offsets stay 16-aligned.
  data_ = static_cast<uint8_t*>(heap->Alloc(size, 16, &info));
  if (!data_) return false;
  heap_ = heap;
  size_ = size;
  return true;
}

// Drop clears each mesh's staging fields, so no mesh keeps an offset into the block freed next.
void StagingBuffer::Release() {
  while (oldest_) Drop(oldest_);
  if (data_) heap_->Free(data_);
  data_ = nullptr;
  size_ = 0;
}

void StagingBuffer::Append(MeshBase* mesh) {
  mesh->StagingPrev = newest_;
  mesh->StagingNext = nullptr;
  if (newest_) newest_->StagingNext = mesh;
  else oldest_ = mesh;
  newest_ = mesh;
  ++count_;
}

void StagingBuffer::Unlink(MeshBase* mesh) {
  if (mesh->StagingPrev) mesh->StagingPrev->StagingNext = mesh->StagingNext;
  else oldest_ = mesh->StagingNext;
  if (mesh->StagingNext) mesh->StagingNext->StagingPrev = mesh->StagingPrev;
  else newest_ = mesh->StagingPrev;
  mesh->StagingPrev = mesh->StagingNext = nullptr;
  --count_;
}

void StagingBuffer::Drop(MeshBase* mesh) {
  Unlink(mesh);
  MeshCacheData& data = mesh->GetCacheData();
  data.StagingOwner = nullptr;
  data.StagingSize = 0;
  data.StagingUseCount = 0;
}

// Only an allocation owned by this buffer is dropped; a mesh with no owner or another owner is
// left alone.
void StagingBuffer::Remove(MeshBase* mesh) {
  if (mesh->GetCacheData().StagingOwner == this) Drop(mesh);
}

uint64_t StagingBuffer::Reserve(uint64_t size) {
  // With a 1024-byte ring, a 600-byte request fails at once while 512 may fit.
  if (!data_ || size > size_ / 2) return kFailed;
  // Every allocation live now is retired at most once: the search ends after one rotation even
  // when the ones in use leave no room.
  size_t rotation = GetAllocationCount();
  for (;;) {
    if (!oldest_) return 0;
    const MeshCacheData& n = newest_->GetCacheData();
    const MeshCacheData& o = oldest_->GetCacheData();
    const uint64_t endN = n.StagingOffset + n.StagingSize;
    // Oldest below the newest's end: live data runs unwrapped, so room is after endN or else from
    // 0 up to the oldest. E.g. ring 1024, oldest at 256, endN 900, request 200: the 124 bytes
    // after endN are too few, the 256 before the oldest fit, so the offset is 0.
    if (o.StagingOffset < endN) {
      if (size_ - endN >= size) return endN;
      if (o.StagingOffset >= size) return 0;
    } else if (o.StagingOffset - endN >= size) {
      // Wrapped: the only gap is between the newest's end and the oldest.
      return endN;
    }
    if (rotation-- == 0) return kFailed;
    MeshBase* old = oldest_;
    MeshCacheData& data = old->GetCacheData();
    if (data.StagingUseCount != 0) {
      // In use by the item being built: its data moves down to close the gap before it (behind
      // the newest allocation, or at the start) and it becomes the newest allocation.
      const uint64_t target = data.StagingOffset >= endN ? endN : 0;
      if (target != data.StagingOffset) {
        std::memmove(data_ + target, data_ + data.StagingOffset, data.StagingSize);
        // The index start keeps its distance from the offset: offset 512 with indices at 560,
        // moved to 0, gives 48.
        data.StagingIndexStart = data.StagingIndexStart - data.StagingOffset + target;
        data.StagingOffset = target;
      }
      Unlink(old);
      Append(old);
    } else {
      Drop(old);
    }
  }
}

bool StagingBuffer::Allocate(MeshBase* mesh, uint32_t vertexCount, uint32_t vertexSize, uint32_t indexCount) {
  const uint64_t vertexBytes = uint64_t(vertexSize) * vertexCount;
  // E.g. 10 vertices of 12 bytes (120) and 30 indices (60 bytes) make 180, rounded to 192; indices
  // start 120 bytes after the offset.
  const uint64_t size = (2 * uint64_t(indexCount) + vertexBytes + 15) & ~uint64_t{15};
  // The earlier allocation goes first, so Reserve neither counts nor moves it; if Reserve then
  // fails, the mesh has none.
  Remove(mesh);
  const uint64_t offset = Reserve(size);
  if (offset == kFailed) return false;
  MeshCacheData& data = mesh->GetCacheData();
  data.StagingOwner = this;
  data.StagingOffset = offset;
  data.StagingSize = size;
  data.StagingVertexCount = vertexCount;
  data.StagingIndexCount = indexCount;
  data.StagingIndexStart = offset + vertexBytes;
  // A zero use count lets a later Reserve drop this allocation until its user raises the count.
  data.StagingUseCount = 0;
  Append(mesh);
  return true;
}

}  // namespace Calyxa::Render
