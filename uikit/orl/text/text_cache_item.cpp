/*
 * Turns a built text mesh provider into a bundle item. Only layers that are simple and have both a
 * mesh and a fill become entries, sorted by kind and then fill address. A clipped text also gets a
 * mask area from the HAL's matrix pool. Forget takes the item out of its bundle and empties it
 * before the meshes go.
 */
#include "uikit/orl/text/text_cache_item.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/text_primitive_bundle.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <algorithm>
#include <functional>

namespace Calyxa::Orl {

using Render::TextMeshProvider;

TextCacheItem* TextCacheItem::Create(Render::HAL* hal, TextMeshProvider* provider, const Render::MatrixHandle& matrix) {
  if (!provider || !provider->IsBuilt()) return nullptr;
  // The item goes on the provider's heap when the global heap knows it, otherwise on the global
  // heap.
  MemoryHeap* heap = GlobalHeap->GetHeapOf(provider);
  auto* item = new (heap ? heap : GlobalHeap) TextCacheItem();
  if (!item) return nullptr;
  item->matrix_ = matrix;
  for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
    const TextMeshProvider::Layer& layer = provider->GetLayer(i);
    // The other layers carry a matrix of their own (complex meshes) and stay with the node.
    if (!layer.Simple || !layer.Mesh || !layer.Fill) continue;
    // If PushBack fails, the partly filled item is released and the caller gets null.
    if (!item->entries_.PushBack({layer.Type, layer.Fill, static_cast<Render::Mesh*>(layer.Mesh)})) {
      item->Release();
      return nullptr;
    }
  }
  // The bundle walks its layers in (kind, key) order; the provider orders its fills its own way.
  std::stable_sort(item->entries_.GetData(), item->entries_.GetData() + item->entries_.GetSize(),
                   [](const LayerEntry& a, const LayerEntry& b) {
                     if (a.Kind != b.Kind) return a.Kind < b.Kind;
                     return std::less<const Render::PrimitiveFill*>()(a.Key, b.Key);
                   });
  if (provider->GetFlags() & TextMeshProvider::Flag_Clipped) {
    // Without a HAL, a null matrix pool is passed through.
    item->maskArea_ = provider->GetMaskMatrix(hal ? hal->GetMatrixPool() : nullptr, matrix);
  }
  return item;
}

TextBundleItem::LayerEntry TextCacheItem::GetLayerEntry(uint32_t index) const {
  // An index past the end gives an empty entry with a null mesh.
  return index < entries_.GetSize() ? entries_[index] : LayerEntry();
}

void TextCacheItem::Forget() {
  // The extra reference keeps the item alive even if RemoveItem drops the bundle's reference,
  // while entries and the mask area are still being cleared.
  AddRef();
  if (TextPrimitiveBundle* bundle = GetBundle()) bundle->RemoveItem(this);
  entries_.Clear();
  maskArea_.Release();
  Release();
}

}  // namespace Calyxa::Orl
