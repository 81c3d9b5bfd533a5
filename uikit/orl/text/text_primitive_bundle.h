#pragma once
// Text nodes drawn one after another share a bundle that merges the layers of all their items
// into one list ordered by (kind, key), so that each kind of layer with each batch key is one
// primitive drawn once for every item together. Layers of kind 11 and above are drawn inside
// the items' masks: the mask list (one area per masked item) is pushed on the HAL's mask stack
// before the first of them, layers of kind 11 draw the mask shapes, and the submission ends
// before the first layer above 11.
//
// The bundle is the owner list of its text items' render items: entries join it at once, their
// text items on the next draw. Render thread only; a bundle drawn through the render queue must
// live until the queue has been emitted, as every queued item.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/owner_list.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {
class HAL;
class MaskPrimitive;
class Primitive;
class PrimitiveFill;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class TextBundleItem;

class TextPrimitiveBundle : public Render::OwnerList {
 public:
  static constexpr uint32_t kMaskedKind = 11;

  class Layer : public RefCountBase {
   public:
    uint32_t GetKind() const { return kind_; }
    Render::PrimitiveFill* GetKey() const { return key_; }
    // One mesh entry per item entry, in the order of the items below.
    Render::Primitive* GetBatch() const { return batch_; }
    size_t GetItemCount() const { return items_.GetSize(); }
    TextBundleItem* GetItem(size_t i) const { return items_[i]; }

   private:
    friend class TextPrimitiveBundle;
    Layer(uint32_t kind, Render::PrimitiveFill* key, Render::Primitive* batch) : kind_(kind), key_(key), batch_(batch) {}
    ~Layer() override;

    uint32_t kind_;
    Render::PrimitiveFill* key_;  // held by the batch
    Render::Primitive* batch_;    // counted
    ArrayBuf<TextBundleItem*> items_;
  };

  TextPrimitiveBundle() = default;
  ~TextPrimitiveBundle() override;

  // Adds every layer entry of the item and its mask area; the item then records this bundle.
  // False, with nothing of the item kept, when memory runs out or the item is in another bundle.
  // An item already in this bundle is added afresh.
  bool AddItem(Render::HAL* hal, TextBundleItem* item);
  // Takes the item out of every layer, drops the layers left empty and the mask list when no
  // masked item is left, and detaches the item.
  void RemoveItem(TextBundleItem* item);
  // Detaches every item; no layer and no mask list are left.
  void Clear();

  // Entries: the text items of the removed entries leave the bundle; an updated entry's item
  // leaves it and is added again on the next draw.
  void RemoveItems(uint32_t index, uint32_t count) override;
  void UpdateItem(Render::HAL* hal, Render::RenderItem* item, float value) override;
  // Adds the entries' items that wait, then queues the layers; once for all entries, at the first.
  void Emit(Render::HAL* hal, Render::RenderItem* item) override;

  // Queues the layers and the mask steps in the HAL's render queue.
  void Draw(Render::HAL* hal);
  // Draws the layers' prepared batches and works the mask stack at once.
  void DrawWithMasks(Render::HAL* hal);

  size_t GetLayerCount() const { return layers_.GetSize(); }
  const Layer* GetLayer(size_t i) const { return layers_[i]; }
  Render::MaskPrimitive* GetMaskList() const { return maskList_; }
  size_t GetAttachedCount() const { return attached_.GetSize(); }

 private:
  // The layer of (kind, key) from `*at` on, made and inserted there when missing; *at is left at
  // the layer. Null when memory runs out.
  Layer* LayerAt(size_t* at, uint32_t kind, Render::PrimitiveFill* key);
  // Takes the item's entries out of the layers and the mask list.
  void Withdraw(TextBundleItem* item);
  void EraseLayer(size_t i);
  template <typename Sink>
  void Walk(Sink& sink);

  ArrayBuf<Layer*> layers_;  // counted
  Render::MaskPrimitive* maskList_ = nullptr;  // counted
  ArrayBuf<TextBundleItem*> maskOwners_;  // one per mask area, in the mask list's order
  ArrayBuf<TextBundleItem*> attached_;  // counted
};

}  // namespace Calyxa::Orl
