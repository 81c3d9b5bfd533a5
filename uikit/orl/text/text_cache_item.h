#pragma once
// A text cache node's item in a text primitive bundle: the layers of the node's text meshes
// that can be batched with other texts' (quads of glyphs, prerendered glyphs and images, each
// a plain mesh on its layer's fill), keyed by layer type and fill, and, for a clipped text, the
// area of its clip mask. The node makes it from its built meshes and lets it go (Forget) before
// they go.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/text/text_bundle_item.h"

#include <cstdint>

namespace Calyxa::Render {
class HAL;
class TextMeshProvider;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class TextCacheItem final : public TextBundleItem {
 public:
  // The item of a built provider drawn with `matrix`; null when the provider is not built or
  // memory runs out. A clipped text's mask area comes from the HAL's matrix pool.
  static TextCacheItem* Create(Render::HAL* hal, Render::TextMeshProvider* provider, const Render::MatrixHandle& matrix);

  uint32_t GetLayerEntryCount() const override { return uint32_t(entries_.GetSize()); }
  LayerEntry GetLayerEntry(uint32_t index) const override;
  Render::MatrixHandle GetMatrix() const override { return matrix_; }
  bool HasMask() const override { return !maskArea_.IsNull(); }
  Render::MatrixHandle GetMaskArea() const override { return maskArea_; }

  // The meshes are going: the item leaves its bundle and has no layers from now on.
  void Forget();

 private:
  TextCacheItem() = default;
  ~TextCacheItem() override = default;

  ArrayBuf<LayerEntry> entries_;
  Render::MatrixHandle matrix_;
  Render::MatrixHandle maskArea_;
};

}  // namespace Calyxa::Orl
