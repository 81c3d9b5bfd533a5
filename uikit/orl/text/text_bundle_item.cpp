#include "uikit/orl/text/text_bundle_item.h"

#include "uikit/orl/text/text_primitive_bundle.h"
#include "uikit/render/context/tree_cache.h"

namespace Calyxa::Orl {

namespace {

// Beside the render side's own handler ids, which leave 3 free.
constexpr uint32_t kTextHandlerId = 3;

class TextItemHandler : public Render::CountedItemHandler {
 public:
  TextItemHandler() : CountedItemHandler(kTextHandlerId, Handler_Mergeable) {}

  // A text item without a list starts a bundle of its own.
  bool PrepareOwnerList(Render::HAL* hal, Render::RenderItem* item, const Render::ItemRange* range) const override {
    (void)range;
    if (!item || item->Handler != this) return false;
    if (item->Owner) return true;
    auto* bundle = new (GlobalHeap) TextPrimitiveBundle();
    if (!bundle) return false;
    const bool ok = item->SetOwner(hal, bundle, 0);
    bundle->Release();
    return ok && item->Owner;
  }
};

const TextItemHandler gTextItemHandler;

}  // namespace

const Render::RenderItemHandler& TextBundleItem::Handler() { return gTextItemHandler; }

namespace {
TextBundleItem::Source* SourceOf(const Render::RenderItem* item) {
  return item && item->Handler == &gTextItemHandler && !item->Data ? dynamic_cast<TextBundleItem::Source*>(item->Node)
                                                                     : nullptr;
}
}  // namespace

TextBundleItem* TextBundleItem::Of(const Render::RenderItem* item) {
  if (!item || item->Handler != &gTextItemHandler) return nullptr;
  if (item->Data) return reinterpret_cast<TextBundleItem*>(item->Data);
  Source* source = SourceOf(item);
  return source ? source->PeekCacheItem() : nullptr;
}

TextBundleItem* TextBundleItem::Make(Render::HAL* hal, const Render::RenderItem* item) {
  // The node is asked every time: a text changed since its item was made gets a new one.
  if (Source* source = SourceOf(item)) return source->GetCacheItem(hal);
  return Of(item);
}

}  // namespace Calyxa::Orl
