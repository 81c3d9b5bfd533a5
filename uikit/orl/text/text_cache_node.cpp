/*
 * Adapts the render tree's text cache node to the text engine's layouts. GetMeshLayout wraps a
 * TextLayout in a mesh source, which is reused while the layout stays the same. GetCacheItem
 * builds the meshes and, on the first request, makes a counted TextCacheItem from the provider and
 * the matrix handle. MeshesReleased releases that item, so the next request after a rebuild makes
 * a fresh one; the destructor does the same. InstallTextCacheMaker registers the node maker once.
 */
#include "uikit/orl/text/text_cache_node.h"

#include "uikit/orl/text/text_cache_item.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_mesh_layout_source.h"
#include "uikit/render/context/tree_shape.h"

namespace Calyxa::Orl {

TreeCacheTextLayout::TreeCacheTextLayout(Render::TreeNode* node, uint16_t flags, const Render::TreeText* data)
    : TreeCacheText(node, flags, data) {}

TreeCacheTextLayout::~TreeCacheTextLayout() { MeshesReleased(); }

TextBundleItem* TreeCacheTextLayout::GetCacheItem(Render::HAL* hal) {
  // A rebuild lets the old item go first (MeshesReleased).
  if (!BuildMeshes(hal)) return nullptr;
  if (!item_) item_ = TextCacheItem::Create(hal, GetProvider(), GetMatrixHandle());
  return item_;
}

TextBundleItem* TreeCacheTextLayout::PeekCacheItem() const { return item_; }

void TreeCacheTextLayout::MeshesReleased() {
  if (!item_) return;
  // item_ is cleared before the item is told to forget and is released, so the node never holds an
  // item whose count it gave up.
  TextCacheItem* item = item_;
  item_ = nullptr;
  item->Forget();
  item->Release();
}

const Render::TextMeshLayout* TreeCacheTextLayout::GetMeshLayout(RefCountBase* layout) {
  // Text nodes hold the engine's layouts only; anything else draws nothing.
  auto* textLayout = dynamic_cast<TextLayout*>(layout);
  if (!textLayout) {
    source_.reset();
    return nullptr;
  }
  // A new source is made only when the layout object changes; the same layout keeps the existing
  // source.
  if (!source_ || source_->GetLayout() != textLayout) source_ = std::make_unique<TextLayoutMeshSource>(textLayout);
  return source_.get();
}

namespace {
Render::TreeCacheNode* MakeTextCacheNode(const Render::TreeText* data, Render::TreeCacheNode* parent, Render::TreeNode* node,
                                         uint16_t flags) {
  return Render::NewTreeCacheObject<TreeCacheTextLayout>(parent, node, flags, data);
}
}  // namespace

void InstallTextCacheMaker() {
  // A function-local static runs its initializer only once, so later calls register nothing.
  static const bool installed = (Render::TreeText::SetCacheMaker(&MakeTextCacheNode), true);
  (void)installed;
}

}  // namespace Calyxa::Orl
