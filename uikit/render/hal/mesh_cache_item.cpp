/*
 * Keeps cached mesh items and the six lists that age them. Each item is linked at the newest end
 * of exactly one list, and each list's byte total moves with every link and unlink. EndFrameLists
 * splices whole lists to age a frame's items. The eviction walks pass items to the owning cache's
 * Evict, and any item Evict leaves in place is moved aside so the walk goes on.
 */
#include "uikit/render/hal/mesh_cache_item.h"

#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"

namespace Calyxa::Render {

// XOR makes the key independent of mesh order, and a mesh listed twice cancels itself out, so
// equal keys only narrow a search; SameMeshes decides.
uint32_t MeshListView::KeyOf(MeshBase* const* meshes, uint32_t count) {
  uint32_t key = 0;
  for (uint32_t i = 0; i < count; ++i) key ^= uint32_t(reinterpret_cast<uintptr_t>(meshes[i]) >> 5);
  return key;
}

MeshCacheItem::MeshCacheItem(MeshCacheLists* lists, uint32_t kind, const MeshListView& meshes, uint64_t bytes,
                             uint32_t vertexCount, uint32_t indexCount)
    : kind_(kind), key_(meshes.Key), lists_(lists), bytes_(bytes), meshCount_(meshes.Count), vertexCount_(vertexCount),
      indexCount_(indexCount) {
  // If the array cannot be sized, IsValid is false: a kind 0 item then neither holds its meshes
  // nor joins the instance-set table, but it is still linked.
  if (meshes_.Resize(meshes.Count)) {
    for (uint32_t i = 0; i < meshes.Count; ++i) meshes_[i] = meshes.Meshes[i];
  }
  if (kind == Kind_Complex && meshes.Count) {
    static_cast<ComplexMesh*>(meshes.Meshes[0])->SetCacheItem(this);
  } else if (kind == Kind_MeshList && IsValid()) {
    for (uint32_t i = 0; i < meshes.Count; ++i) static_cast<Mesh*>(meshes.Meshes[i])->AddHolder(this);
    if (MeshCache* cache = lists->GetOwner()) cache->AddInstanceSet(this);
  }
  lists->Link(this, MeshCacheLists::List_New);
}

MeshCacheItem::~MeshCacheItem() {
  if (fence_) fence_->Release();
}

MeshCache* MeshCacheItem::GetCache() const { return lists_ ? lists_->GetOwner() : nullptr; }

bool MeshCacheItem::SameMeshes(MeshBase* const* meshes, uint32_t count) const {
  if (count != meshCount_ || !IsValid()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (meshes_[i] != meshes[i]) return false;
  }
  return true;
}

void MeshCacheItem::SetFence(FenceHandle* fence) {
  // The new fence gains its reference before the old one loses its own, so setting the fence an
  // item already has never frees it in between.
  if (fence) fence->AddRef();
  if (fence_) fence_->Release();
  fence_ = fence;
}

bool MeshCacheItem::IsFencePending() const { return fence_ && fence_->IsPending(1); }

void MeshCacheItem::AddBatch(PrimitiveBatch* batch) {
  batch->ItemPrev = nullptr;
  batch->ItemNext = firstBatch_;
  if (firstBatch_) firstBatch_->ItemPrev = batch;
  firstBatch_ = batch;
}

void MeshCacheItem::RemoveBatch(PrimitiveBatch* batch) {
  if (batch->ItemPrev) batch->ItemPrev->ItemNext = batch->ItemNext;
  else if (firstBatch_ == batch) firstBatch_ = batch->ItemNext;
  if (batch->ItemNext) batch->ItemNext->ItemPrev = batch->ItemPrev;
  batch->ItemPrev = batch->ItemNext = nullptr;
}

void MeshCacheItem::ReleaseBatches() {
  while (PrimitiveBatch* batch = firstBatch_) batch->DropCacheItem();
}

void MeshCacheLists::Link(MeshCacheItem* item, uint32_t index) {
  List& list = lists_[index];
  // Link adds the item's bytes to the list total and does not check for an existing link, so the
  // item must be unlinked first.
  item->listIndex_ = index;
  item->prev_ = list.Newest;
  item->next_ = nullptr;
  if (list.Newest) list.Newest->next_ = item;
  else list.Oldest = item;
  list.Newest = item;
  list.Bytes += item->bytes_;
}

void MeshCacheLists::Unlink(MeshCacheItem* item) {
  List& list = lists_[item->listIndex_];
  // An item alone on its list has no neighbours, so being the oldest also counts as linked; an
  // unlinked item leaves the byte total unchanged.
  const bool linked = item->prev_ || item->next_ || list.Oldest == item;
  if (!linked) return;
  if (item->prev_) item->prev_->next_ = item->next_;
  else list.Oldest = item->next_;
  if (item->next_) item->next_->prev_ = item->prev_;
  else list.Newest = item->prev_;
  item->prev_ = item->next_ = nullptr;
  list.Bytes -= item->bytes_;
}

void MeshCacheLists::MoveToList(MeshCacheItem* item, uint32_t index) {
  Unlink(item);
  Link(item, index);
}

size_t MeshCacheLists::GetCount(uint32_t index) const {
  size_t n = 0;
  for (const MeshCacheItem* i = lists_[index].Oldest; i; i = i->next_) ++n;
  return n;
}

void MeshCacheLists::Append(uint32_t to, uint32_t from) {
  List& a = lists_[to];
  List& b = lists_[from];
  if (!b.Oldest) return;
  // Moved items are relabelled, then the whole chain is spliced after the newest of `to` and
  // `from` is emptied; an empty `from` changes nothing.
  for (MeshCacheItem* i = b.Oldest; i; i = i->next_) i->listIndex_ = to;
  if (a.Newest) {
    a.Newest->next_ = b.Oldest;
    b.Oldest->prev_ = a.Newest;
  } else {
    a.Oldest = b.Oldest;
  }
  a.Newest = b.Newest;
  a.Bytes += b.Bytes;
  b = List{};
}

void MeshCacheLists::EndFrameLists() {
  // The order matters: prepared items join the previous frame's list before that list moves whole
  // to the LRU list, and only then does the in-use list take its place.
  Append(List_PreviousFrame, List_Prepared);
  Append(List_LRU, List_PreviousFrame);
  Append(List_PreviousFrame, List_InUse);
}

void MeshCacheLists::EvictAll() {
  // Only lists 0 to 4 are walked here; items that Evict parks on the pending-free list are handled
  // by the second loop.
  for (uint32_t index = List_New; index <= List_LRU; ++index) {
    while (MeshCacheItem* item = lists_[index].Newest) {
      owner_->Evict(item, nullptr, nullptr);
      // An eviction that left the item where it was would never end the loop.
      if (lists_[index].Newest == item) DetachAndFree(item);
    }
  }
  while (MeshCacheItem* item = lists_[List_PendingFree].Newest) {
    // A fence not inserted yet is inserted by the first wait and waited for by the second.
    for (int attempt = 0; attempt < 2 && item->IsFencePending(); ++attempt) item->GetFence()->Wait(1);
    // A fence still pending after both waits is dropped so the item is evicted anyway.
    if (item->IsFencePending()) item->SetFence(nullptr);
    owner_->Evict(item, nullptr, nullptr);
    if (lists_[List_PendingFree].Newest == item) DetachAndFree(item);
  }
}

void MeshCacheLists::DetachAndFree(MeshCacheItem* item) { owner_->DetachItem(item, nullptr, true); }

bool MeshCacheLists::EvictUntilFree(uint32_t index, AddressAllocator* allocator, uint64_t needed) {
  // An item that Evict leaves at the oldest end goes to the pending-free list so the next one is
  // tried; false once the list empties with no eviction freeing `needed` bytes.
  while (MeshCacheItem* item = lists_[index].Oldest) {
    if (owner_->Evict(item, allocator, nullptr) >= needed) return true;
    if (lists_[index].Oldest == item) Unlink(item), Link(item, List_PendingFree);
  }
  return false;
}

bool MeshCacheLists::EvictWhileOver(uint32_t index, AddressAllocator* allocator, uint64_t needed, uint64_t limit) {
  while (lists_[index].Bytes > limit) {
    MeshCacheItem* item = lists_[index].Oldest;
    if (!item) break;
    if (owner_->Evict(item, allocator, nullptr) >= needed) return true;
    if (lists_[index].Oldest == item) Unlink(item), Link(item, List_PendingFree);
  }
  return false;
}

bool MeshCacheLists::EvictPendingFree(AddressAllocator* allocator, bool wait) {
  // Items put back land at the newest end, behind the walk.
  MeshCacheItem* item = lists_[List_PendingFree].Newest;
  // The count taken at the start bounds the walk, and the older neighbour is read before Evict,
  // which may unlink or free the item.
  size_t remaining = GetCount(List_PendingFree);
  while (item && remaining--) {
    MeshCacheItem* older = item->prev_;
    if (wait && item->IsFencePending()) item->GetFence()->Wait(1);
    if (!item->IsFencePending()) owner_->Evict(item, allocator, nullptr);
    item = older;
  }
  return false;
}

}  // namespace Calyxa::Render
