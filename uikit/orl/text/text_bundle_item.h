#pragma once
// What one text node hands to the text primitive bundle that draws it: the layers of its text
// (background, glyphs, underline, cursor, images, ...), each a mesh with the kind and batch key
// that decide which of the bundle's layers it joins, the matrix they are drawn with, and, when
// the node is masked, the area its mask covers. The render side's text cache item gives these.
//
// A render item of the handler below carries its text item as its data (counted), and its
// owner list is a TextPrimitiveBundle.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>

namespace Calyxa::Render {
class HAL;
class Mesh;
class PrimitiveFill;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class TextPrimitiveBundle;

class TextBundleItem : public RefCountBase {
 public:
  struct LayerEntry {
    uint32_t Kind = 0;
    Render::PrimitiveFill* Key = nullptr;
    Render::Mesh* Mesh = nullptr;
  };

  // What a render item's node is when it makes its text item itself (the text cache node):
  // the item is made from the node's text when first asked for and kept until its meshes go.
  class Source {
   public:
    // Made when missing; null when the text has nothing to draw or memory runs out.
    virtual TextBundleItem* GetCacheItem(Render::HAL* hal) = 0;
    // The item made so far, or null.
    virtual TextBundleItem* PeekCacheItem() const = 0;

   protected:
    ~Source() = default;
  };

  static const Render::RenderItemHandler& Handler();
  // The text item of a render item of that handler: its data, or the one its node has made;
  // null for any other item.
  static TextBundleItem* Of(const Render::RenderItem* item);
  // The same, asking the node for its item (made now when it has none or its text changed).
  static TextBundleItem* Make(Render::HAL* hal, const Render::RenderItem* item);

  // The entries come in (kind, key) order, keys compared as addresses.
  virtual uint32_t GetLayerEntryCount() const = 0;
  virtual LayerEntry GetLayerEntry(uint32_t index) const = 0;
  virtual Render::MatrixHandle GetMatrix() const = 0;
  virtual bool HasMask() const { return false; }
  // The unit square onto the masked area.
  virtual Render::MatrixHandle GetMaskArea() const { return Render::MatrixHandle(); }

  // The bundle the item is drawn in; null while it waits to be added to one.
  TextPrimitiveBundle* GetBundle() const { return bundle_; }

 private:
  friend class TextPrimitiveBundle;
  // Not counted: a bundle holds its items and detaches them before it goes.
  TextPrimitiveBundle* bundle_ = nullptr;
};

}  // namespace Calyxa::Orl
