#include "uikit/orl/text/text_primitive_bundle.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/text_bundle_item.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/mesh/primitive.h"

#include <cstring>
#include <functional>

namespace Calyxa::Orl {

namespace {

using Render::HAL;

MemoryHeap* BundleHeap(const void* object) {
  MemoryHeap* heap = GlobalHeap->GetHeapOf(object);
  return heap ? heap : GlobalHeap;
}

bool FillKeyBefore(const Render::PrimitiveFill* a, const Render::PrimitiveFill* b) {
  return std::less<const Render::PrimitiveFill*>()(a, b);
}

// (kind, key) of a layer against those of an entry: <0 before, 0 the same, >0 after.
int LayerOrder(uint32_t kind, const Render::PrimitiveFill* key, uint32_t entryKind, const Render::PrimitiveFill* entryKey) {
  if (kind != entryKind) return kind < entryKind ? -1 : 1;
  if (key == entryKey) return 0;
  return FillKeyBefore(key, entryKey) ? -1 : 1;
}

template <typename T>
bool InsertEntry(ArrayBuf<T>* a, size_t at, const T& value) {
  const size_t n = a->GetSize();
  if (!a->Resize(n + 1)) return false;
  T* data = a->GetData();
  std::memmove(static_cast<void*>(data + at + 1), static_cast<const void*>(data + at), (n - at) * sizeof(T));
  data[at] = value;
  return true;
}

template <typename T>
void EraseEntry(ArrayBuf<T>* a, size_t at) {
  const size_t n = a->GetSize();
  T* data = a->GetData();
  std::memmove(static_cast<void*>(data + at), static_cast<const void*>(data + at + 1), (n - at - 1) * sizeof(T));
  a->Truncate(n - 1);
}

// The ends of a mask's submission and of the mask itself, as queue items: the data is 1 to end
// the submission, 2 to pop.
class BundleMaskStep : public Render::RenderQueueItem::Interface {
 public:
  void Emit(Render::RenderQueueItem& entry, Render::RenderQueueProcessor* processor) override {
    if (processor->SkipCachedLayer) return;
    if (entry.Data == reinterpret_cast<void*>(1)) processor->GetHAL()->EndMaskSubmit();
    if (entry.Data == reinterpret_cast<void*>(2)) processor->GetHAL()->PopMask();
  }
};
BundleMaskStep gBundleMaskStep;

// Through the render queue: each layer's primitive prepares its batches before it is drawn.
struct BundleQueueSink {
  HAL* hal;
  void Push(Render::MaskPrimitive* mask) { hal->Draw(mask, nullptr); }
  void EndSubmit() { hal->Draw(&gBundleMaskStep, reinterpret_cast<void*>(1)); }
  void Pop() { hal->Draw(&gBundleMaskStep, reinterpret_cast<void*>(2)); }
  void Draw(Render::Primitive* batch) { hal->Draw(batch, batch); }
};

// At once, with batches already prepared.
struct BundleDirectSink {
  HAL* hal;
  void Push(Render::MaskPrimitive* mask) { hal->PushMask_BeginSubmit(mask); }
  void EndSubmit() { hal->EndMaskSubmit(); }
  void Pop() { hal->PopMask(); }
  void Draw(Render::Primitive* batch) {
    if (batch->First() == batch->End()) return;
    batch->UpdateStartIndices();
    hal->DrawProcessedPrimitive(batch, batch->First(), batch->End());
  }
};

}  // namespace

TextPrimitiveBundle::Layer::~Layer() {
  if (batch_) batch_->Release();
}

TextPrimitiveBundle::~TextPrimitiveBundle() { Clear(); }

TextPrimitiveBundle::Layer* TextPrimitiveBundle::LayerAt(size_t* at, uint32_t kind, Render::PrimitiveFill* key) {
  size_t i = *at;
  int order = -1;
  while (i < layers_.GetSize() && (order = LayerOrder(layers_[i]->kind_, layers_[i]->key_, kind, key)) < 0) ++i;
  *at = i;
  if (i < layers_.GetSize() && order == 0) return layers_[i];
  MemoryHeap* heap = BundleHeap(this);
  Render::Primitive* batch = Render::Primitive::Create(key, heap);
  if (!batch) return nullptr;
  auto* layer = new (heap) Layer(kind, key, batch);
  if (!layer) {
    batch->Release();
    return nullptr;
  }
  if (!InsertEntry(&layers_, i, layer)) {
    layer->Release();
    return nullptr;
  }
  return layer;
}

bool TextPrimitiveBundle::AddItem(HAL* hal, TextBundleItem* item) {
  if (!item) return false;
  if (item->bundle_ && item->bundle_ != this) return false;
  if (item->bundle_ == this) RemoveItem(item);
  // Held while it is added, whatever happens to it on the way.
  item->AddRef();
  bool ok = attached_.PushBack(item);
  if (ok) item->AddRef();
  size_t at = 0;
  const uint32_t count = ok ? item->GetLayerEntryCount() : 0;
  const Render::MatrixHandle matrix = count ? item->GetMatrix() : Render::MatrixHandle();
  uint32_t prevKind = 0;
  Render::PrimitiveFill* prevKey = nullptr;
  for (uint32_t e = 0; e < count && ok; ++e) {
    const TextBundleItem::LayerEntry entry = item->GetLayerEntry(e);
    if (!entry.Key || !entry.Mesh) continue;
    // The walk goes on from the previous entry's layer; an entry out of order starts it afresh,
    // so the list stays sorted whatever the item gives.
    if (e && LayerOrder(entry.Kind, entry.Key, prevKind, prevKey) < 0) at = 0;
    prevKind = entry.Kind;
    prevKey = entry.Key;
    Layer* layer = LayerAt(&at, entry.Kind, entry.Key);
    if (!layer) {
      ok = false;
      break;
    }
    Render::Primitive* batch = layer->batch_;
    const auto index = uint32_t(batch->GetEntryCount());
    if (!layer->items_.PushBack(item)) {
      ok = false;
    } else if (!batch->Insert(hal, index, entry.Mesh, matrix)) {
      layer->items_.Truncate(layer->items_.GetSize() - 1);
      ok = false;
    } else {
      item->AddRef();
    }
  }
  if (ok && item->HasMask()) {
    if (!maskList_) maskList_ = new (BundleHeap(this)) Render::MaskPrimitive();
    ok = maskList_ && maskOwners_.PushBack(item);
    if (ok && !maskList_->InsertMatrix(maskList_->GetMatrixCount(), item->GetMaskArea())) {
      maskOwners_.Truncate(maskOwners_.GetSize() - 1);
      ok = false;
    }
  }
  item->bundle_ = this;
  if (!ok) RemoveItem(item);
  item->Release();
  return ok;
}

void TextPrimitiveBundle::EraseLayer(size_t i) {
  Layer* layer = layers_[i];
  EraseEntry(&layers_, i);
  layer->Release();
}

void TextPrimitiveBundle::Withdraw(TextBundleItem* item) {
  for (size_t l = layers_.GetSize(); l-- > 0;) {
    Layer* layer = layers_[l];
    for (size_t i = layer->items_.GetSize(); i-- > 0;) {
      if (layer->items_[i] != item) continue;
      layer->batch_->RemoveRange(uint32_t(i), 1);
      EraseEntry(&layer->items_, i);
      item->Release();
    }
    if (layer->items_.GetSize() == 0) EraseLayer(l);
  }
  for (size_t i = maskOwners_.GetSize(); i-- > 0;) {
    if (maskOwners_[i] != item) continue;
    EraseEntry(&maskOwners_, i);
    if (maskList_) maskList_->RemoveMatrices(i, 1);
  }
  if (maskList_ && maskOwners_.GetSize() == 0) {
    maskList_->Release();
    maskList_ = nullptr;
  }
}

void TextPrimitiveBundle::RemoveItem(TextBundleItem* item) {
  if (!item) return;
  // The layers may hold the last references but one.
  item->AddRef();
  Withdraw(item);
  for (size_t i = attached_.GetSize(); i-- > 0;) {
    if (attached_[i] != item) continue;
    EraseEntry(&attached_, i);
    item->Release();
  }
  if (item->bundle_ == this) item->bundle_ = nullptr;
  item->Release();
}

void TextPrimitiveBundle::Clear() {
  // Every layer entry and mask area belongs to an attached item, so this empties the bundle.
  while (attached_.GetSize()) RemoveItem(attached_[attached_.GetSize() - 1]);
}

void TextPrimitiveBundle::RemoveItems(uint32_t index, uint32_t count) {
  const size_t n = GetItemCount();
  for (size_t i = index; i < n && i - index < count; ++i) {
    TextBundleItem* text = TextBundleItem::Of(GetItem(i));
    if (text && text->bundle_ == this) RemoveItem(text);
  }
  OwnerList::RemoveItems(index, count);
}

void TextPrimitiveBundle::UpdateItem(HAL* hal, Render::RenderItem* item, float value) {
  (void)hal, (void)value;
  if (FindItem(item) < 0) return;
  TextBundleItem* text = TextBundleItem::Of(item);
  if (text && text->bundle_ == this) RemoveItem(text);
}

void TextPrimitiveBundle::Emit(HAL* hal, Render::RenderItem* item) {
  if (!hal || FindItem(item) > 0) return;
  // Entries whose items wait join in order; when one cannot be added the rest wait on.
  for (size_t i = 0; i < GetItemCount(); ++i) {
    // A text cache node makes its item now, from its text, when it has none yet.
    TextBundleItem* text = TextBundleItem::Make(hal, GetItem(i));
    if (!text || text->bundle_) continue;
    if (!AddItem(hal, text)) break;
  }
  Draw(hal);
}

template <typename Sink>
void TextPrimitiveBundle::Walk(Sink& sink) {
  bool pushed = false, submitting = false;
  for (size_t i = 0; i < layers_.GetSize(); ++i) {
    const Layer* layer = layers_[i];
    if (layer->kind_ >= kMaskedKind && !pushed && maskList_) {
      sink.Push(maskList_);
      pushed = submitting = true;
    }
    if (layer->kind_ > kMaskedKind && submitting) {
      sink.EndSubmit();
      submitting = false;
    }
    sink.Draw(layer->batch_);
  }
  // A mask is never left in submission, nor on the stack.
  if (submitting) sink.EndSubmit();
  if (pushed) sink.Pop();
}

void TextPrimitiveBundle::Draw(HAL* hal) {
  if (!hal) return;
  BundleQueueSink sink{hal};
  Walk(sink);
}

void TextPrimitiveBundle::DrawWithMasks(HAL* hal) {
  if (!hal) return;
  BundleDirectSink sink{hal};
  Walk(sink);
}

}  // namespace Calyxa::Orl
