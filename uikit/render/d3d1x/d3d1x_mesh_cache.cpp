/*
 * Keeps meshes in two sets of GPU buffers, one for vertex bytes and one for index bytes, and hands
 * out ranges of them to cache items. Initialize takes the device, applies the parameters, creates
 * the staging area and the instancing quads, and reserves one buffer per set. AllocBuffer then
 * climbs a ladder of ever more costly steps, from a plain allocation up to waiting on the GPU.
 * Items whose fence is pending are parked on the pending-free list. EndFrame unmaps buffers and
 * destroys buffers whose last fenced user has passed. It then gives back on-demand buffers, newest
 * first, when the allocated bytes far exceed what recent frames used.
 */
#include "uikit/render/d3d1x/d3d1x_mesh_cache.h"

#include "platform/gpu/gpu_device.h"
#include "uikit/render/hal/render_sync.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Render::D3D1x {

namespace {

// The allocators' failure address, returned by every allocation path here in place of an address.
constexpr uint64_t kFailed = AddressAllocator::kFailed;

}  // namespace

MeshCache::MeshCache(MemoryHeap* heap, const MeshCacheParams& params)
    : Render::MeshCache(heap, params), vertices_(heap, false), indices_(heap, true) {
  // The set limits come from ChunkBytes here, before ApplyParams has clamped anything; ApplyParams
  // recomputes them the same way.
  vertices_.SetLimit = VertexPart(params_.ChunkBytes);
  indices_.SetLimit = IndexPart(params_.ChunkBytes);
}

MeshCache::~MeshCache() { Reset(); }

void MeshCache::Append(BufferList& list, MeshBuffer* buffer) {
  buffer->Prev = list.Last;
  buffer->Next = nullptr;
  if (list.Last) list.Last->Next = buffer;
  else list.First = buffer;
  list.Last = buffer;
  // Linked lets Unlink ignore buffers that were never appended, such as reserved ones passed to it
  // by DestroyBuffers.
  buffer->Linked = true;
}

void MeshCache::Unlink(BufferList& list, MeshBuffer* buffer) {
  // Calling it on an unlinked buffer is a no-op, so callers need not know which list, if any,
  // holds the buffer.
  if (!buffer->Linked) return;
  if (buffer->Prev) buffer->Prev->Next = buffer->Next;
  else list.First = buffer->Next;
  if (buffer->Next) buffer->Next->Prev = buffer->Prev;
  else list.Last = buffer->Prev;
  buffer->Prev = buffer->Next = nullptr;
  buffer->Linked = false;
}

size_t MeshCache::Count(const BufferList& list) {
  size_t n = 0;
  for (const MeshBuffer* b = list.First; b; b = b->Next) ++n;
  return n;
}

void MeshCache::ApplyParams(const MeshCacheParams& params) {
  params_ = params;
  // Forced whatever the caller passes; it caps the bytes AllocBuffer may evict from recently used
  // items within one lock period.
  params_.InFlightEvictBytes = 0x40000;
  // Clamped to 1..24, the same 24 as the instances built into the quad buffer in Initialize.
  params_.BatchInstanceLimit = std::clamp<uint32_t>(params_.BatchInstanceLimit, 1, 24);
  // Widened to 64 bits before multiplying so large limits cannot wrap. For example, 2 × 16384 + 4
  // × 6144 gives 57344, and a larger StagingBytes is kept as it is.
  const uint64_t staging = 2 * uint64_t(params_.MergeBatchBytesLimit) + 4 * uint64_t(params_.MergeBatchIndexLimit);
  params_.StagingBytes = std::max(params_.StagingBytes, staging);
  // Reads shaderLevel_, so Initialize must set shaderLevel_ before calling this.
  if (shaderLevel_ < 2) params_.InstancingThreshold = 0;
  vertices_.SetLimit = VertexPart(params_.ChunkBytes);
  indices_.SetLimit = IndexPart(params_.ChunkBytes);
}

bool MeshCache::Initialize(GpuDevice* device, int shaderLevel) {
  if (!device) return false;
  device_ = device;
  context_ = &device->GetContext();
  // shaderLevel_ is stored before ApplyParams runs, so the instancing rule sees the new level.
  shaderLevel_ = shaderLevel;
  // Re-applies the stored parameters so that the shader-level rule takes effect.
  ApplyParams(params_);
  if (!GetStaging().Create(GetHeap(), params_.StagingBytes)) {
    Reset();
    return false;
  }
  // Six vertices of the unit square per instance, each carrying its instance's index.
  uint8_t quad[kInstanceQuadBytes];
  const float corners[6][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (uint32_t i = 0; i < 24; ++i) {
    for (uint32_t v = 0; v < 6; ++v) {
      // Each vertex is 12 bytes: two floats for the corner, then four bytes. memset writes the low
      // byte of i into all four, so each holds the instance number 0..23.
      uint8_t* vertex = quad + (i * 6 + v) * 12;
      std::memcpy(vertex, corners[v], 8);
      std::memset(vertex + 8, int(i), 4);
    }
  }
  if (!device->CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDefault, kInstanceQuadBytes, quad, &quad_) ||
      (params_.ReserveBytes > 0 && !Reserve(params_.ReserveBytes))) {
    Reset();
    return false;
  }
  return true;
}

bool MeshCache::Reserve(uint64_t bytes) {
  MeshBuffer* vertex = vertices_.CreateBuffer(VertexPart(bytes), MeshBuffer::Kind_Reserved, device_);
  if (!vertex) return false;
  // The index buffer is reserved only after the vertex one. On failure the vertex buffer is
  // removed and deleted, so the two sets stay paired.
  if (!indices_.CreateBuffer(IndexPart(bytes), MeshBuffer::Kind_Reserved, device_)) {
    vertices_.RemoveBuffer(vertex);
    delete vertex;
    return false;
  }
  return true;
}

void MeshCache::DestroyBuffer(MeshBuffer* buffer) {
  // A buffer still mapped in this lock period is unmapped first. It is swap-removed from
  // lockedBuffers_, so UnlockBuffers will not touch freed memory.
  for (size_t i = 0; i < lockedBuffers_.GetSize(); ++i) {
    if (lockedBuffers_[i] == buffer) {
      buffer->Unmap(context_);
      lockedBuffers_[i] = lockedBuffers_[lockedBuffers_.GetSize() - 1];
      lockedBuffers_.Truncate(lockedBuffers_.GetSize() - 1);
      break;
    }
  }
  delete buffer;
}

void MeshCache::DestroyBuffers(int32_t kind) {
  EvictAll();
  for (MeshBufferSet* set : {&vertices_, &indices_}) {
    for (uint32_t i = 0; i < set->GetSlotCount(); ++i) {
      MeshBuffer* buffer = set->GetSlot(i);
      // A kind of 0 matches every buffer; otherwise only buffers of that BufferKind go.
      if (!buffer || (kind != 0 && buffer->BufferKind != kind)) continue;
      // Unlink is a no-op for reserved buffers, which are never linked into onDemand_.
      Unlink(onDemand_, buffer);
      set->RemoveBuffer(buffer);
      DestroyBuffer(buffer);
    }
  }
}

void MeshCache::Reset() {
  if (device_) {
    // Unmapping comes before destruction, so no buffer is deleted while it is still mapped.
    UnlockBuffers();
    DestroyBuffers(0);
    onDemand_ = BufferList{};
    // Drained without fence checks: every buffer waiting on a GPU fence is destroyed here.
    while (MeshBuffer* buffer = destroyLater_.First) {
      Unlink(destroyLater_, buffer);
      DestroyBuffer(buffer);
    }
  }
  // The quad and staging are released even when Initialize never took a device.
  GpuRelease(quad_);
  GetStaging().Release();
  device_ = nullptr;
  context_ = nullptr;
}

bool MeshCache::ClearCache() {
  EvictAll();
  for (MeshBufferSet* set : {&vertices_, &indices_}) {
    for (uint32_t i = 0; i < set->GetSlotCount(); ++i) {
      MeshBuffer* buffer = set->GetSlot(i);
      // Only on-demand buffers go; reserved buffers survive a clear.
      if (!buffer || buffer->BufferKind != MeshBuffer::Kind_OnDemand) continue;
      set->RemoveBuffer(buffer);
      DestroyBuffer(buffer);
    }
  }
  // The list is dropped wholesale, since every buffer on it has just been deleted.
  onDemand_ = BufferList{};
  GetStaging().Release();
  // The result reports only whether the staging area could be created again.
  return GetStaging().Create(GetHeap(), params_.StagingBytes);
}

bool MeshCache::SetParams(const MeshCacheParams& params) {
  const MeshCacheParams old = params_;
  // Without a device there are no buffers or staging to rebuild, so the parameters are just
  // stored.
  if (!device_) {
    ApplyParams(params);
    return true;
  }
  EvictAll();
  ApplyParams(params);
  if (params_.StagingBytes != old.StagingBytes) {
    GetStaging().Release();
    if (!GetStaging().Create(GetHeap(), params_.StagingBytes)) {
      // On failure the old parameters return and their staging size is created again. The call
      // still reports false.
      ApplyParams(old);
      GetStaging().Create(GetHeap(), params_.StagingBytes);
      return false;
    }
  }
  if (params_.ReserveBytes != old.ReserveBytes || params_.ChunkBytes != old.ChunkBytes) {
    // A new reserve or chunk size rebuilds the sets from scratch: every buffer goes, then the
    // reserve is made at the new size.
    DestroyBuffers(0);
    onDemand_ = BufferList{};
    if (params_.ReserveBytes > 0 && !Reserve(params_.ReserveBytes)) {
      if (old.ReserveBytes > 0) Reserve(old.ReserveBytes);
      // If the new reserve fails, the old one is attempted again and ReserveBytes reverts.
      params_.ReserveBytes = old.ReserveBytes;
      return false;
    }
  }
  return true;
}

bool MeshCache::BeginLock() {
  locked_ = true;
  // evictedBytes_ counts per lock period; AllocBuffer compares it against InFlightEvictBytes.
  evictedBytes_ = 0;
  // Bit 0 of the lock record marks this cache as a lock holder until UnlockBuffers clears it.
  if (QueueLockHolders* record = GetLockRecord()) record->Mask |= 1u;
  return true;
}

void MeshCache::UnlockBuffers() {
  for (size_t i = 0; i < lockedBuffers_.GetSize(); ++i) lockedBuffers_[i]->Unmap(context_);
  lockedBuffers_.Truncate(0);
  locked_ = false;
  if (QueueLockHolders* record = GetLockRecord()) record->Mask &= ~1u;
}

bool MeshCache::LockItemBuffers(Render::MeshCacheItem* base, uint8_t** vertices, uint8_t** indices) {
  auto* item = static_cast<MeshCacheItem*>(base);
  uint8_t* out[2] = {nullptr, nullptr};
  MeshBuffer* buffers[2] = {item->VertexBuffer, item->IndexBuffer};
  const uint64_t offsets[2] = {item->VertexOffset, item->IndexOffset};
  for (int i = 0; i < 2; ++i) {
    MeshBuffer* buffer = buffers[i];
    if (!buffer || !context_) continue;
    // Each buffer is mapped at most once per lock period; a second item in the same buffer reuses
    // Mapped. So two items sharing a vertex and an index buffer cost two maps, not four.
    if (!buffer->Mapped) {
      bool listed = false;
      for (size_t j = 0; j < lockedBuffers_.GetSize() && !listed; ++j) listed = lockedBuffers_[j] == buffer;
      // If the buffer cannot be recorded, it is left unmapped. Every mapped buffer is thus in
      // lockedBuffers_ and gets unmapped.
      if (!listed && !lockedBuffers_.PushBack(buffer)) continue;
      ++MapCount;
      buffer->Map(context_);
    }
    if (buffer->Mapped) out[i] = buffer->Mapped + offsets[i];
  }
  *vertices = out[0];
  *indices = out[1];
  // True only when both the vertex and the index pointer were obtained.
  return out[0] && out[1];
}

uint64_t MeshCache::TryAlloc(MeshBufferSet& set, uint64_t size) {
  return set.GetAllocator().Alloc(MeshBufferSet::Units(size));
}

uint64_t MeshCache::EvictFromNewest(uint32_t list, MeshBufferSet& set, uint64_t size, bool wait) {
  Render::MeshCacheItem* item = lists_.GetNewest(list);
  while (item) {
    Render::MeshCacheItem* older = MeshCacheLists::Older(item);
    // Items with a pending fence are skipped. When waiting is allowed, a wait succeeding brings
    // the item back into play.
    if (item->IsFencePending() && (!wait || !item->GetFence()->Wait(1))) {
      item = older;
      continue;
    }
    // Evict reports the free block it produced in bytes. The allocation is attempted only once at
    // least size bytes came free.
    if (Evict(item, &set.GetAllocator(), nullptr) >= size) {
      const uint64_t address = TryAlloc(set, size);
      if (address != kFailed) return address;
    }
    // The walk restarts from the newest item, since the eviction has changed the list.
    item = lists_.GetNewest(list);
  }
  return kFailed;
}

uint64_t MeshCache::AllocBuffer(MeshBufferSet& set, uint64_t size, bool wait) {
  // Every range is at least 16 bytes. Callers free with the same rounded size.
  size = std::max<uint64_t>(size, 16);
  uint64_t address = TryAlloc(set, size);
  if (address != kFailed) return address;
  AddressAllocator* allocator = &set.GetAllocator();
  lists_.EvictPendingFree(allocator, false);
  const uint64_t allocated = vertices_.AllocatedBytes + indices_.AllocatedBytes;
  // New buffers are made only while the limit leaves at least 0x4000 bytes of headroom over the
  // allocated bytes.
  if (params_.LimitBytes >= allocated + 0x4000) {
    if (lists_.EvictWhileOver(MeshCacheLists::List_LRU, allocator, size, params_.LruTailBytes)) {
      address = TryAlloc(set, size);
      if (address != kFailed) return address;
    }
    // A size over the set's chunk share cannot be met by any new buffer, so it fails here rather
    // than evicting further.
    if (size > set.SetLimit) return kFailed;
    // The new buffer takes all remaining room up to one chunk share. With ChunkBytes 0x90000 and a
    // large limit, a vertex buffer of 0x50000 is made even for a 0x20000 request.
    const uint64_t room = std::min(params_.LimitBytes - allocated, set.SetLimit);
    if (size <= room) {
      if (MeshBuffer* buffer = set.CreateBuffer(room, MeshBuffer::Kind_OnDemand, device_)) {
        Append(onDemand_, buffer);
        address = TryAlloc(set, size);
        if (address != kFailed) return address;
      }
    }
  }
  // From here on, space can only come from eviction. Least recently used items go first.
  if (lists_.EvictUntilFree(MeshCacheLists::List_LRU, allocator, size)) {
    address = TryAlloc(set, size);
    if (address != kFailed) return address;
  }
  // Once this lock period has evicted more than InFlightEvictBytes, recent items are spared and
  // the allocation fails.
  if (evictedBytes_ > params_.InFlightEvictBytes) return kFailed;
  address = EvictFromNewest(MeshCacheLists::List_PreviousFrame, set, size, false);
  if (address != kFailed) return address;
  if (wait) {
    address = EvictFromNewest(MeshCacheLists::List_InUse, set, size, true);
    if (address != kFailed) return address;
    // The last resort waits on pending-free fences, then retries once.
    lists_.EvictPendingFree(allocator, true);
    return TryAlloc(set, size);
  }
  return kFailed;
}

int MeshCache::AllocCacheItem(Render::MeshCacheItem** out, uint32_t kind, const MeshListView& meshes, uint64_t vertexBytes,
                              uint32_t vertexCount, uint32_t indexCount, bool wait) {
  *out = nullptr;
  if (!device_) return Alloc_Failed;
  if (!locked_ && !BeginLock()) return Alloc_Failed;
  // Indices are 16-bit, so each takes 2 bytes.
  const uint64_t indexBytes = 2 * uint64_t(indexCount);
  // A mesh no buffer could ever hold fails for good, rather than asking for room frame after
  // frame; it is never cut short.
  if (vertexBytes > std::max(vertices_.SetLimit, VertexPart(params_.ReserveBytes)) ||
      indexBytes > std::max(indices_.SetLimit, IndexPart(params_.ReserveBytes))) {
    return Alloc_Failed;
  }
  const uint64_t vertexAddress = AllocBuffer(vertices_, vertexBytes, wait);
  // The index range is sought only after the vertex range succeeded.
  const uint64_t indexAddress = vertexAddress == kFailed ? kFailed : AllocBuffer(indices_, indexBytes, wait);
  if (vertexAddress == kFailed || indexAddress == kFailed) {
    // A lone vertex range is freed with the same rounded size AllocBuffer used. Alloc_NoRoom tells
    // the caller that room may appear later.
    if (vertexAddress != kFailed) vertices_.GetAllocator().Free(vertexAddress, MeshBufferSet::Units(std::max<uint64_t>(vertexBytes, 16)));
    return Alloc_NoRoom;
  }
  auto* item = new (GetHeap()) MeshCacheItem(&lists_, kind, meshes, vertexBytes + indexBytes, vertexCount, indexCount);
  if (item && !item->IsValid()) {
    // A constructed but invalid item is detached and destroyed, and then handled like a failed
    // construction.
    DetachItem(item, nullptr, true);
    item = nullptr;
  }
  if (!item) {
    vertices_.GetAllocator().Free(vertexAddress, MeshBufferSet::Units(std::max<uint64_t>(vertexBytes, 16)));
    indices_.GetAllocator().Free(indexAddress, MeshBufferSet::Units(std::max<uint64_t>(indexBytes, 16)));
    return Alloc_Failed;
  }
  item->VertexBuffer = vertices_.BufferAt(vertexAddress);
  item->VertexOffset = MeshBufferSet::OffsetOf(vertexAddress);
  // Sizes are stored rounded up to 16, matching what the allocator handed out, so FreeRanges frees
  // exactly that.
  item->VertexSize = std::max<uint64_t>(vertexBytes, 16);
  item->IndexBuffer = indices_.BufferAt(indexAddress);
  item->IndexOffset = MeshBufferSet::OffsetOf(indexAddress);
  item->IndexSize = std::max<uint64_t>(indexBytes, 16);
  *out = item;
  return Alloc_Created;
}

void MeshCache::FreeRanges(MeshCacheItem* item, uint64_t* vertexFree, uint64_t* indexFree) {
  *vertexFree = *indexFree = 0;
  if (item->VertexBuffer) {
    *vertexFree = vertices_.GetAllocator().Free(MeshBufferSet::AddressOf(item->VertexBuffer, item->VertexOffset),
                                                MeshBufferSet::Units(item->VertexSize));
    // Clearing the pointer makes a second call free nothing for this range.
    item->VertexBuffer = nullptr;
  }
  if (item->IndexBuffer) {
    *indexFree = indices_.GetAllocator().Free(MeshBufferSet::AddressOf(item->IndexBuffer, item->IndexOffset),
                                              MeshBufferSet::Units(item->IndexSize));
    item->IndexBuffer = nullptr;
  }
}

uint64_t MeshCache::Evict(Render::MeshCacheItem* base, AddressAllocator* allocator, MeshBase* asking) {
  auto* item = static_cast<MeshCacheItem*>(base);
  // A fenced item is detached but keeps its ranges, because the GPU may still read them. It waits
  // on the pending-free list and reports 0 bytes freed.
  if (item->IsFencePending()) {
    if (item->GetKind() != MeshCacheItem::Kind_Detached) DetachItem(item, asking, false);
    if (item->GetListIndex() != MeshCacheLists::List_PendingFree) MoveToList(item, MeshCacheLists::List_PendingFree);
    return 0;
  }
  const uint64_t vertexSize = item->VertexBuffer ? item->VertexSize : 0;
  uint64_t vertexFree = 0, indexFree = 0;
  FreeRanges(item, &vertexFree, &indexFree);
  // Only vertex bytes count towards the in-flight eviction cap.
  evictedBytes_ += vertexSize;
  DetachItem(item, asking, true);
  // The freed amount is reported for the set the caller allocates from. With no allocator given,
  // the sum of both is reported.
  if (allocator == &vertices_.GetAllocator()) return vertexFree * 16;
  if (allocator == &indices_.GetAllocator()) return indexFree * 16;
  return (vertexFree + indexFree) * 16;
}

bool MeshCache::UsedByPendingItem(const MeshBuffer* buffer) const {
  for (Render::MeshCacheItem* i = lists_.GetOldest(MeshCacheLists::List_PendingFree); i; i = MeshCacheLists::Newer(i)) {
    auto* item = static_cast<MeshCacheItem*>(i);
    // RetiredBuffers are checked too, since ShrinkBuffers clears an item's buffer pointers when it
    // takes away a buffer the GPU may still read.
    const bool uses = item->VertexBuffer == buffer || item->IndexBuffer == buffer || item->RetiredBuffers[0] == buffer ||
                      item->RetiredBuffers[1] == buffer;
    if (uses && item->IsFencePending()) return true;
  }
  return false;
}

void MeshCache::ProcessDestroyLater() {
  for (MeshBuffer* buffer = destroyLater_.First; buffer;) {
    // next is read before the buffer may be unlinked and deleted.
    MeshBuffer* next = buffer->Next;
    if (!UsedByPendingItem(buffer)) {
      Unlink(destroyLater_, buffer);
      DestroyBuffer(buffer);
    }
    buffer = next;
  }
}

void MeshCache::ShrinkBuffers() {
  const uint64_t used = std::min(lists_.GetBytes(MeshCacheLists::List_LRU), params_.LruTailBytes) +
                        lists_.GetBytes(MeshCacheLists::List_PreviousFrame);
  const uint64_t allocated = vertices_.AllocatedBytes + indices_.AllocatedBytes;
  // A quarter of the used bytes is kept as headroom. With 0x100000 used, shrinking starts only
  // above 0x140000 allocated.
  if (allocated <= used + used / 4) return;
  uint64_t excess = allocated - used - used / 4;
  // Buffers go newest first, and only while the excess is over one chunk. For example, an excess
  // of 0xC0000 with ChunkBytes 0x90000 gives back at most one buffer.
  while (excess > params_.ChunkBytes && onDemand_.Last) {
    MeshBuffer* buffer = onDemand_.Last;
    Unlink(onDemand_, buffer);
    excess -= std::min(excess, buffer->Size);
    MeshBufferSet& set = *buffer->Set;
    bool pending = false;
    for (uint32_t list = 0; list < MeshCacheLists::List_Count; ++list) {
      // Each pass takes one item off this list's users of the buffer: an eviction may reach
      // other items through the meshes it lets go of.
      for (;;) {
        MeshCacheItem* user = nullptr;
        for (Render::MeshCacheItem* i = lists_.GetOldest(list); i && !user; i = MeshCacheLists::Newer(i)) {
          auto* item = static_cast<MeshCacheItem*>(i);
          if (item->VertexBuffer == buffer || item->IndexBuffer == buffer) user = item;
        }
        if (!user) break;
        // A user still read by the GPU loses its range in this buffer at once, and the buffer is
        // recorded as retired. The buffer then waits on destroyLater_ until UsedByPendingItem
        // finds no pending user.
        if (user->IsFencePending()) {
          pending = true;
          if (user->GetKind() != MeshCacheItem::Kind_Detached) DetachItem(user, nullptr, false);
          if (user->GetListIndex() != MeshCacheLists::List_PendingFree) MoveToList(user, MeshCacheLists::List_PendingFree);
          if (user->VertexBuffer == buffer) {
            set.GetAllocator().Free(MeshBufferSet::AddressOf(buffer, user->VertexOffset), MeshBufferSet::Units(user->VertexSize));
            user->VertexBuffer = nullptr;
            user->RetiredBuffers[0] = buffer;
          }
          if (user->IndexBuffer == buffer) {
            set.GetAllocator().Free(MeshBufferSet::AddressOf(buffer, user->IndexOffset), MeshBufferSet::Units(user->IndexSize));
            user->IndexBuffer = nullptr;
            user->RetiredBuffers[1] = buffer;
          }
        } else {
          Evict(user, nullptr, nullptr);
        }
      }
    }
    // The buffer leaves its set at once, so AllocatedBytes drops even while destruction waits on a
    // fence.
    set.RemoveBuffer(buffer);
    if (pending) Append(destroyLater_, buffer);
    else DestroyBuffer(buffer);
  }
}

void MeshCache::EndFrame() {
  // Buffers are unmapped before any list processing can free or destroy them.
  if (locked_) UnlockBuffers();
  EndFrameLists();
  // Pending-free items whose fence has passed are released first, so ProcessDestroyLater no longer
  // counts them as users.
  lists_.EvictPendingFree(nullptr, false);
  ProcessDestroyLater();
  ShrinkBuffers();
}

void MeshCache::GetStats(MeshCacheStats* out) const {
  *out = MeshCacheStats{};
  out->VertexBytes = vertices_.AllocatedBytes;
  out->IndexBytes = indices_.AllocatedBytes;
  // The allocator's free size is in 16-byte units. const_cast is needed because GetAllocator is
  // non-const.
  out->VertexFreeBytes = const_cast<MeshBufferSet&>(vertices_).GetAllocator().GetFreeSize() * 16;
  out->IndexFreeBytes = const_cast<MeshBufferSet&>(indices_).GetAllocator().GetFreeSize() * 16;
}

}  // namespace Calyxa::Render::D3D1x
