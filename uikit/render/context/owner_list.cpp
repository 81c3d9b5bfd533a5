/*
 * Owner lists keep the render items that share one way of drawing, each item's Index kept equal to
 * its slot, next to a HAL-side structure that runs parallel to them: a matrix primitive, a shape
 * primitive, or an array of {matrix, mesh} pairs. Derived lists change their own structure and the
 * base array together, undoing the first change when the second fails, so both keep the same
 * length. Before queueing, Emit pulls the current matrix handles and meshes from the items' nodes.
 * The complex shape list is also its own queue interface: Emit queues one entry per run of equal
 * meshes, and Prepare and Emit then read that entry's index back.
 */
#include "uikit/render/context/owner_list.h"

#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_cache_effects.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

// The base

OwnerList::~OwnerList() = default;

// The item's own Index is tried first; a stale Index or an item from another list falls back to a
// linear scan. InsertItem rejects null, so a null item is never found and gives -1.
int32_t OwnerList::FindItem(const RenderItem* item) const {
  const size_t n = items_.GetSize();
  if (item && item->Index < n && items_[item->Index] == item) return int32_t(item->Index);
  for (size_t i = 0; i < n; ++i) {
    if (items_[i] == item) return int32_t(i);
  }
  return -1;
}

bool OwnerList::InsertItem(HAL* hal, uint32_t index, RenderItem* item) {
  (void)hal;
  const size_t n = items_.GetSize();
  // The array grows before anything moves, so a failed resize leaves the list unchanged. For n=3
  // and index=1, slots 1 and 2 move to 2 and 3, and Index is rewritten for slots 1..3. With index
  // == n the item is appended and no bytes move.
  if (!item || index > n || !items_.Resize(n + 1)) return false;
  RenderItem** data = items_.GetData();
  std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), (n - index) * sizeof(RenderItem*));
  data[index] = item;
  for (size_t i = index; i <= n; ++i) data[i]->Index = uint32_t(i);
  Dirty = true;
  return true;
}

void OwnerList::RemoveItems(uint32_t index, uint32_t count) {
  const size_t n = items_.GetSize();
  if (index >= n || count == 0) return;
  // Here the range is cut to the list. For n=5, index=3 and count=10, count becomes 2, and only
  // the items after index are renumbered.
  if (count > n - index) count = uint32_t(n - index);
  RenderItem** data = items_.GetData();
  std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + count), (n - index - count) * sizeof(RenderItem*));
  items_.Resize(n - count);
  for (size_t i = index; i < items_.GetSize(); ++i) items_[i]->Index = uint32_t(i);
  Dirty = true;
}

// Lists over a matrix item

MatrixOwnerList::~MatrixOwnerList() {
  if (primitive_) primitive_->Release();
}

bool MatrixOwnerList::InsertItem(HAL* hal, uint32_t index, RenderItem* item) {
  // The HAL primitive takes the handle first. If the base insert then fails, that handle is
  // removed again, so the matrices and the items stay the same length.
  if (!primitive_ || index > primitive_->GetMatrixCount()) return false;
  if (!primitive_->InsertMatrix(index, HandleOf(item))) return false;
  if (OwnerList::InsertItem(hal, index, item)) return true;
  primitive_->RemoveMatrices(index, 1);
  return false;
}

void MatrixOwnerList::RemoveItems(uint32_t index, uint32_t count) {
  const size_t n = GetItemCount();
  if (index >= n || count == 0) return;
  // The count is cut here as well as in the base, because the primitive is given the same range
  // and must not remove more matrices than there are items.
  if (count > n - index) count = uint32_t(n - index);
  if (primitive_) primitive_->RemoveMatrices(index, count);
  OwnerList::RemoveItems(index, count);
}

void MatrixOwnerList::RefreshHandles() {
  if (!primitive_) return;
  const size_t n = GetItemCount();
  for (size_t i = 0; i < n && i < primitive_->GetMatrixCount(); ++i) {
    const MatrixHandle h = HandleOf(items_[i]);
    if (h == primitive_->GetMatrix(i)) continue;
    // Same index, another handle: the new one in first, so that a failure keeps the old.
    if (primitive_->InsertMatrix(i, h)) primitive_->RemoveMatrices(i + 1, 1);
  }
}

// RefreshHandles runs before each draw, so the primitive queues the handles the effects hold now.
void MatrixOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  if (!primitive_) return;
  RefreshHandles();
  hal->Draw(primitive_, nullptr);
}

namespace {
// This looks up the effect of `type` on the item's node and returns its handle. It gives a null
// handle when the item, the node or the effect is missing. The blend and filter lists use it; the
// mask list reads MaskMatrix instead.
MatrixHandle EffectHandle(const RenderItem* item, unsigned type) {
  TreeCacheEffect* e = item && item->Node ? FindEffect(item->Node->GetEffects(), type) : nullptr;
  return e ? static_cast<MatrixEffect*>(e)->Handle : MatrixHandle();
}
}  // namespace

// The primitive made here is the reference that MatrixOwnerList keeps and releases in its
// destructor.
MaskOwnerList::MaskOwnerList() : MatrixOwnerList(new (GlobalHeap) MaskPrimitive()) {}

MaskPrimitive* MaskOwnerList::GetMaskPrimitive() const { return static_cast<MaskPrimitive*>(GetPrimitive()); }

MatrixHandle MaskOwnerList::HandleOf(const RenderItem* item) const {
  TreeCacheEffect* e = item && item->Node ? FindEffect(item->Node->GetEffects(), TreeCacheEffect::Effect_Mask) : nullptr;
  return e ? static_cast<MaskEffect*>(e)->MaskMatrix : MatrixHandle();
}

// HasMask is stored as 1 or 0, and only when a primitive exists.
BlendOwnerList::BlendOwnerList(uint32_t value, bool maskInside) : MatrixOwnerList(new (GlobalHeap) BlendPrimitive(value)), value_(value) {
  if (GetPrimitive()) GetPrimitive()->HasMask = maskInside ? 1 : 0;
}

BlendPrimitive* BlendOwnerList::GetBlendPrimitive() const { return static_cast<BlendPrimitive*>(GetPrimitive()); }

MatrixHandle BlendOwnerList::HandleOf(const RenderItem* item) const { return EffectHandle(item, TreeCacheEffect::Effect_Blend); }

FilterOwnerList::FilterOwnerList(FilterSet* filters, bool maskInside) : MatrixOwnerList(new (GlobalHeap) FilterPrimitive(filters)) {
  if (GetPrimitive()) GetPrimitive()->HasMask = maskInside ? 1 : 0;
}

FilterPrimitive* FilterOwnerList::GetFilterPrimitive() const { return static_cast<FilterPrimitive*>(GetPrimitive()); }

MatrixHandle FilterOwnerList::HandleOf(const RenderItem* item) const { return EffectHandle(item, TreeCacheEffect::Effect_Filter); }

// Stack lists

ViewMatrixOwnerList::ViewMatrixOwnerList(const Matrix3x4* matrix) : item_(new (GlobalHeap) View3DItem()) {
  // Push and the matrix are set only when a matrix is given; with null, the queue item stays as it
  // was constructed.
  if (item_ && matrix) {
    item_->Push = true;
    item_->Matrix = *matrix;
  }
}

ViewMatrixOwnerList::~ViewMatrixOwnerList() { delete item_; }

void ViewMatrixOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  if (item_) hal->Draw(item_, nullptr);
}

ProjectionOwnerList::ProjectionOwnerList(const Matrix4x4* matrix) : item_(new (GlobalHeap) ProjectionItem()) {
  if (item_ && matrix) {
    item_->Push = true;
    item_->Matrix = *matrix;
  }
}

ProjectionOwnerList::~ProjectionOwnerList() { delete item_; }

void ProjectionOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  if (item_) hal->Draw(item_, nullptr);
}

// The list holds its own reference on the info while the queue item points at it. The destructor
// deletes the item before that reference goes.
UserDataOwnerList::UserDataOwnerList(NodeInfo* info) : info_(info), item_(new (GlobalHeap) UserDataItem()) {
  if (info_) info_->AddRef();
  if (item_) item_->Object = info_;
}

UserDataOwnerList::~UserDataOwnerList() {
  delete item_;
  if (info_) info_->Release();
}

void UserDataOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  if (item_) hal->Draw(item_, nullptr);
}

// Shapes

namespace {
// The item's node when it is a mesh node.
TreeCacheMeshNode* MeshNodeOf(const RenderItem* item) { return item && item->Node ? item->Node->AsMeshNode() : nullptr; }

MatrixHandle ItemMatrix(const RenderItem* item) {
  const auto* node = MeshNodeOf(item);
  return node ? node->GetMatrixHandle() : MatrixHandle();
}
}  // namespace

ComplexMesh* ItemComplexMesh(const RenderItem* item) {
  const auto* node = MeshNodeOf(item);
  return node ? node->GetComplexMesh() : nullptr;
}

Mesh* ItemMesh(const RenderItem* item, HAL* hal, float value) {
  auto* node = MeshNodeOf(item);
  return node ? node->GetItemMesh(hal, value) : nullptr;
}

PrimitiveFill* ItemFill(const RenderItem* item) {
  const auto* node = MeshNodeOf(item);
  return node ? node->GetItemFill() : nullptr;
}

ShapeOwnerList::~ShapeOwnerList() {
  if (primitive_) primitive_->Release();
}

bool ShapeOwnerList::InsertItem(HAL* hal, uint32_t index, RenderItem* item) {
  // The entry is inserted into the primitive before the base array, and it is removed again when
  // the base insert fails.
  if (!primitive_ || index > primitive_->GetEntryCount()) return false;
  // The batches read every entry's mesh: an item without one is not drawn.
  Mesh* mesh = ItemMesh(item, hal, 0);
  if (!mesh || !primitive_->Insert(hal, index, mesh, ItemMatrix(item))) return false;
  if (OwnerList::InsertItem(hal, index, item)) return true;
  primitive_->RemoveRange(index, 1);
  return false;
}

void ShapeOwnerList::RemoveItems(uint32_t index, uint32_t count) {
  const size_t n = GetItemCount();
  if (index >= n || count == 0) return;
  if (count > n - index) count = uint32_t(n - index);
  if (primitive_) primitive_->RemoveRange(index, count);
  OwnerList::RemoveItems(index, count);
}

void ShapeOwnerList::UpdateItem(HAL* hal, RenderItem* item, float value) {
  // An item that FindItem does not know, such as one from another list, is ignored, as is an index
  // past the primitive's entries.
  const int32_t at = FindItem(item);
  if (at < 0 || !primitive_ || size_t(at) >= primitive_->GetEntryCount()) return;
  // A node left without a mesh leaves the list itself; the entry keeps a mesh meanwhile.
  if (Mesh* mesh = ItemMesh(item, hal, value)) primitive_->SetMesh(uint32_t(at), mesh);
}

// primitive_ is not checked here; Emit checks it (and hal) before calling.
void ShapeOwnerList::RefreshHandles(HAL* hal) {
  const size_t n = GetItemCount();
  for (size_t i = 0; i < n && i < primitive_->GetEntryCount(); ++i) {
    const MatrixHandle h = ItemMatrix(items_[i]);
    if (h == primitive_->GetEntry(i).Matrix) continue;
    // Same index, another handle, the mesh it had: the new entry in first, so that a failure
    // keeps the old one.
    if (primitive_->Insert(hal, uint32_t(i), primitive_->GetMesh(i), h)) primitive_->RemoveRange(uint32_t(i + 1), 1);
  }
}

void ShapeOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  if (!primitive_ || !hal) return;
  RefreshHandles(hal);
  hal->Draw(primitive_, primitive_);
}

namespace {

// AddRef comes before Release, so putting a mesh into the slot that already holds it never lets
// its count fall to zero on the way.
void HoldMesh(ComplexMesh*& slot, ComplexMesh* mesh) {
  if (mesh) mesh->AddRef();
  if (slot) slot->Release();
  slot = mesh;
}
}  // namespace

ComplexShapeOwnerList::~ComplexShapeOwnerList() {
  for (size_t i = pairs_.GetSize(); i-- > 0;) HoldMesh(pairs_[i].Mesh, nullptr);
}

bool ComplexShapeOwnerList::ResizePairs(size_t n) {
  // The meshes of pairs cut off by shrinking are released back to front before the resize.
  for (size_t i = pairs_.GetSize(); i-- > n;) HoldMesh(pairs_[i].Mesh, nullptr);
  return pairs_.Resize(n);
}

bool ComplexShapeOwnerList::InsertItem(HAL* hal, uint32_t index, RenderItem* item) {
  const size_t n = pairs_.GetSize();
  // The base insert goes first; if the pairs then fail to grow, it is undone so items and pairs
  // stay parallel.
  if (index > n || !OwnerList::InsertItem(hal, index, item)) return false;
  if (!ResizePairs(n + 1)) {
    OwnerList::RemoveItems(index, 1);
    return false;
  }
  // Pairs move as bytes: the tail moves up over the new last pair (a null one).
  ComplexShapePair* data = pairs_.GetData();
  std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), (n - index) * sizeof(ComplexShapePair));
  // The slot still holds the bytes of the pair that moved up. Constructing over it without
  // releasing anything keeps that mesh's reference owned once, by the moved pair.
  new (&data[index]) ComplexShapePair();
  data[index].Matrix = ItemMatrix(item);
  HoldMesh(data[index].Mesh, ItemComplexMesh(item));
  return true;
}

void ComplexShapeOwnerList::RemoveItems(uint32_t index, uint32_t count) {
  const size_t n = pairs_.GetSize();
  if (index >= n || count == 0) return;
  if (count > n - index) count = uint32_t(n - index);
  ComplexShapePair* data = pairs_.GetData();
  // For n=4, index=1 and count=2, pairs 1 and 2 are released, pair 3 moves to slot 1, and slots 2
  // and 3 are reset to null. Then ResizePairs(2) finds nothing left to release, so nothing is
  // released twice.
  for (size_t i = index + count; i-- > index;) {
    HoldMesh(data[i].Mesh, nullptr);
    data[i].Matrix.Release();
  }
  std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + count), (n - index - count) * sizeof(ComplexShapePair));
  for (size_t i = n - count; i < n; ++i) new (&data[i]) ComplexShapePair();
  ResizePairs(n - count);
  OwnerList::RemoveItems(index, count);
}

void ComplexShapeOwnerList::RefreshPairs() {
  // Only the indices both arrays have are walked; the mesh is swapped through HoldMesh so its
  // counts stay right.
  const size_t n = pairs_.GetSize() < GetItemCount() ? pairs_.GetSize() : GetItemCount();
  for (size_t i = 0; i < n; ++i) {
    ComplexShapePair& p = pairs_[i];
    const MatrixHandle h = ItemMatrix(items_[i]);
    if (h != p.Matrix) p.Matrix = h;
    ComplexMesh* mesh = ItemComplexMesh(items_[i]);
    if (mesh != p.Mesh) HoldMesh(p.Mesh, mesh);
  }
}

// For meshes A, A, B, A the runs are 2 from index 0, 1 from 2 and 1 from 3. These are the three
// draws the test expects.
uint32_t ComplexShapeOwnerList::RunLength(uint32_t start) const {
  const size_t n = pairs_.GetSize();
  if (start >= n) return 0;
  uint32_t run = 1;
  while (start + run < n && pairs_[start + run].Mesh == pairs_[start].Mesh) ++run;
  return run;
}

void ComplexShapeOwnerList::Emit(HAL* hal, RenderItem* item) {
  (void)item;
  RefreshPairs();
  const uint32_t n = uint32_t(pairs_.GetSize());
  // Each step moves on by the run length, which is at least 1 while i < n, so each run is looked
  // at once. A run whose first pair lacks a mesh or has a null handle is skipped whole.
  for (uint32_t i = 0; i < n; i += RunLength(i)) {
    // The run's first index travels as the entry's data pointer; Prepare and Emit below cast it
    // back.
    if (pairs_[i].Mesh && !pairs_[i].Matrix.IsNull()) hal->Draw(static_cast<RenderQueueItem::Interface*>(this), reinterpret_cast<void*>(uintptr_t(i)));
  }
}

int ComplexShapeOwnerList::Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
  const uint32_t i = uint32_t(reinterpret_cast<uintptr_t>(entry.Data));
  if (i >= pairs_.GetSize() || processor->SkipCachedLayer) return RenderQueueItem::Prepare_Done;
  MeshCache* cache = processor->GetHAL()->GetMeshCache();
  if (!cache) return RenderQueueItem::Prepare_Done;
  // The entry counts as done when the cache prepares the mesh, when waitFlag is set, or when this
  // entry has already waited once. So an entry waits at most once, and the wait mark is cleared.
  if (cache->PrepareComplexMesh(processor->GetHAL(), pairs_[i].Mesh, waitFlag) || waitingFor_ == &entry || waitFlag) {
    waitingFor_ = nullptr;
    return RenderQueueItem::Prepare_Done;
  }
  // No room in the cache: what is queued before is drawn first, and the mesh asked for again.
  waitingFor_ = &entry;
  return RenderQueueItem::Prepare_EmitAndWait;
}

void ComplexShapeOwnerList::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  const uint32_t i = uint32_t(reinterpret_cast<uintptr_t>(entry.Data));
  // An entry still marked as waiting (its Prepare asked to emit and wait) draws nothing here.
  if (processor->SkipCachedLayer || waitingFor_ == &entry || i >= pairs_.GetSize()) return;
  const uint32_t run = RunLength(i);
  // The HAL is given the end index of the run (i + run), the 16-byte stride and the start index.
  // The test records these as (end, start), for example (2,0).
  processor->GetHAL()->DrawProcessedComplexMeshes(pairs_[i].Mesh, pairs_.GetData(), i + run, sizeof(ComplexShapePair), i);
}

// The mask inside a layer

bool HasMaskDirectlyInside(const RenderItem* begin) {
  // Items with the begin's handler id open a nested scope, and the id one above it closes one. The
  // begin item itself takes the depth to 1. For begin, inner begin, mask, mask end, inner end,
  // end, the mask lies at depth 2 and is ignored. The last end then arrives at depth 1 and the
  // answer is false.
  if (!begin) return false;
  const uint32_t own = begin->GetHandlerId();
  int depth = 0;
  for (const RenderItem* i = begin; i; i = i->Next) {
    const uint32_t id = i->GetHandlerId();
    if (id == own) {
      ++depth;
    } else if (id == own + 1) {
      if (depth <= 1) return false;
      --depth;
    } else if (depth == 1 && (id == 3 || id == RenderItemHandler::Id_MaskBegin || id == RenderItemHandler::Id_MaskEnd)) {
      return true;
    }
  }
  return false;
}

}  // namespace Calyxa::Render
