/*
 * Implements the matrix-handle list and counted resources of the blend, filter and mask items,
 * their prepare and emit steps, the push-or-pop stack items and the two-slot result holder.
 * Prepare asks the HAL to prepare a cached layer where one is needed and always reports done; Emit
 * then pushes or pops the matching HAL state. Blend and filter emits remember the last entry
 * emitted, so the same entry twice in a row acts once. Stored counted pointers are referenced
 * before the old ones are released.
 */
#include "uikit/render/hal/queue_items.h"

#include "uikit/render/context/filter_set.h"
#include "uikit/render/hal/hal.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

// Matrix items

MatrixQueueItem::~MatrixQueueItem() {
  // Both resource slots and every handle are released here, before the members are destroyed.
  SetResource(0, nullptr);
  SetResource(1, nullptr);
  RemoveMatrices(0, matrices_.GetSize());
}

Matrix2x4 MatrixQueueItem::GetBoundsMatrix() const {
  // Without handles, or with a null first handle, the bounds are the identity matrix.
  if (matrices_.GetSize() && !matrices_[0].IsNull()) return matrices_[0].GetMatrix2D();
  Matrix2x4 m;
  m.SetIdentity();
  return m;
}

Cxform MatrixQueueItem::GetBoundsCxform() const {
  if (matrices_.GetSize() && !matrices_[0].IsNull() && matrices_[0].HasCxform()) return matrices_[0].GetCxform();
  return Cxform();
}

void MatrixQueueItem::SetResource(unsigned index, RefCountBase* object) {
  // The index is masked to one bit, so 2 lands in slot 0; the new object is referenced before the
  // old one is released, so setting the same object again keeps it alive.
  RefCountBase*& slot = resources_[index & 1];
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

bool MatrixQueueItem::InsertMatrix(size_t index, const MatrixHandle& handle) {
  const size_t n = matrices_.GetSize();
  // Resize appends a null handle; on failure nothing has moved.
  if (index > n || !matrices_.Resize(n + 1)) return false;
  // Handles move as bytes: the tail moves up over the new last element (a null handle).
  MatrixHandle* data = matrices_.GetData();
  std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), (n - index) * sizeof(MatrixHandle));
  // The slot at index now holds a byte copy of the handle moved up, so a new handle is built over
  // it without destroying it.
  new (&data[index]) MatrixHandle(handle);
  return true;
}

bool MatrixQueueItem::RemoveMatrices(size_t start, size_t count) {
  const size_t n = matrices_.GetSize();
  if (start > n || count > n - start) return false;
  if (count == 0) return true;
  MatrixHandle* data = matrices_.GetData();
  // Example: size 5, start 1, count 2 releases handles 2 then 1, moves 3 and 4 down to 1 and 2,
  // and rebuilds slots 3 and 4 as null handles.
  for (size_t i = start + count; i-- > start;) data[i].Release();
  std::memmove(static_cast<void*>(data + start), static_cast<const void*>(data + start + count), (n - start - count) * sizeof(MatrixHandle));
  // Slots past the new end still hold byte copies of moved handles; making them null means what
  // Resize drops holds no copy of a handle still in use.
  for (size_t i = n - count; i < n; ++i) new (&data[i]) MatrixHandle();
  matrices_.Resize(n - count);
  return true;
}

bool MatrixQueueItem::RemoveMatricesAndReset(size_t start, size_t count) {
  const size_t n = matrices_.GetSize();
  // The range is checked before any reset, so a bad range changes nothing.
  if (start > n || count > n - start) return false;
  // Exactly the removed entries are reset.
  for (size_t i = start; i < start + count; ++i) ResetEntryMatrix(i);
  return RemoveMatrices(start, count);
}

void MatrixQueueItem::ResetEntryMatrix(size_t index) {
  if (index >= matrices_.GetSize()) return;
  MatrixHandle& h = matrices_[index];
  if (h.IsNull()) return;
  if (h.HasTextureMatrix(0)) h.SetMatrix2D(h.GetTextureMatrix(0));
  Matrix2x4 zero;
  std::memset(zero.M, 0, sizeof(zero.M));
  // Texture matrix 1 becomes all zeros, not identity.
  h.SetTextureMatrix(zero, 1);
}

// Blend and filter items prepare cached layers and push or pop once per queue entry.

int BlendPrimitive::Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
  (void)entry;
  // Mode 21 prepares the layer with true, modes up to 19 that need a layer with false, and mode 20
  // prepares nothing.
  if (Mode == 21) {
    processor->GetHAL()->PrepareCachedPrimitive(this, true, waitFlag);
  } else if (Mode <= 19 && BlendModeNeedsLayer(Mode)) {
    processor->GetHAL()->PrepareCachedPrimitive(this, false, waitFlag);
  }
  return RenderQueueItem::Prepare_Done;
}

void BlendPrimitive::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  // Skipped when this entry was the last one emitted.
  if (processor->IsLastEmitted(&entry)) return;
  processor->SetLastEmitted(&entry);
  // Modes 20 and up pop the blend mode.
  if (Mode > 19) {
    processor->GetHAL()->PopBlendMode();
  } else {
    processor->GetHAL()->PushBlendMode(this);
  }
}

FilterPrimitive::FilterPrimitive(FilterSet* filters) : filters_(filters) {
  if (filters_) filters_->AddRef();
}

FilterPrimitive::~FilterPrimitive() {
  if (filters_) filters_->Release();
}

int FilterPrimitive::Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
  (void)entry;
  HAL* hal = processor->GetHAL();
  // The second argument is true only for the item without filters, the one that pops.
  if (hal->ShouldRenderFilters(this, waitFlag)) hal->PrepareCachedPrimitive(this, filters_ == nullptr, waitFlag);
  return RenderQueueItem::Prepare_Done;
}

void FilterPrimitive::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  if (processor->IsLastEmitted(&entry)) return;
  processor->SetLastEmitted(&entry);
  if (filters_) {
    processor->GetHAL()->PushFilters(this);
  } else {
    processor->GetHAL()->PopFilters();
  }
}

void MaskPrimitive::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  // Nothing is pushed while the processor skips cached layers.
  if (!processor->SkipCachedLayer) processor->GetHAL()->PushMask_BeginSubmit(this);
}

// Stack items

void ProjectionItem::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  if (Push) {
    processor->GetHAL()->PushProjection(Matrix);
  } else {
    processor->GetHAL()->PopProjection();
  }
}

void View3DItem::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  if (Push) {
    processor->GetHAL()->Push3DView(Matrix);
  } else {
    processor->GetHAL()->Pop3DView();
  }
}

void UserDataItem::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  if (Object) {
    processor->GetHAL()->PushUserData(Object);
  } else {
    processor->GetHAL()->PopUserData();
  }
}

// Cached results

CachedResults::~CachedResults() {
  // Slots are emptied as they are released.
  for (RefCountBase*& r : results_) {
    if (r) r->Release();
    r = nullptr;
  }
}

void CachedResults::Set(uint32_t value, RefCountBase* const* results, unsigned count) {
  value_ = value;
  for (unsigned i = 0; i < 2; ++i) {
    // Slots at or past count, or both when results is null, become empty.
    RefCountBase* next = (results && i < count) ? results[i] : nullptr;
    if (next) next->AddRef();
    if (results_[i]) results_[i]->Release();
    results_[i] = next;
  }
  // OnCleared runs after the results have been replaced.
  if (value == 0) OnCleared();
}

unsigned CachedResults::Get(RefCountBase** out, unsigned count) const {
  if (count > 2) count = 2;
  // The pointers are copied without adding references.
  for (unsigned i = 0; i < count; ++i) out[i] = results_[i];
  return count;
}

}  // namespace Calyxa::Render
