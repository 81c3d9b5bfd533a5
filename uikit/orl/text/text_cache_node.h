#pragma once
// The drawing side's node of a movie text (static text or text field): the render context's
// text node over the text engine's layout, adapted for the text mesh provider. The maker is
// installed when the first text node is made.

#include "uikit/orl/text/text_bundle_item.h"
#include "uikit/render/context/tree_cache_text.h"

#include <memory>

namespace Calyxa::Render {
class TreeText;
}

namespace Calyxa::Orl {

class TextCacheItem;
class TextLayoutMeshSource;

// Its cache item is what a text primitive bundle batches: made from the node's meshes when a
// bundle first asks (building them when needed), and let go when they are rebuilt or released.
class TreeCacheTextLayout final : public Render::TreeCacheText, public TextBundleItem::Source {
 public:
  TreeCacheTextLayout(Render::TreeNode* node, uint16_t flags, const Render::TreeText* data);
  ~TreeCacheTextLayout() override;

  TextBundleItem* GetCacheItem(Render::HAL* hal) override;
  TextBundleItem* PeekCacheItem() const override;

 protected:
  const Render::TextMeshLayout* GetMeshLayout(RefCountBase* layout) override;
  void MeshesReleased() override;

 private:
  std::unique_ptr<TextLayoutMeshSource> source_;
  TextCacheItem* item_ = nullptr;  // counted
};

// Makes the render tree draw text nodes through TreeCacheTextLayout (once; later calls do
// nothing).
void InstallTextCacheMaker();

}  // namespace Calyxa::Orl
