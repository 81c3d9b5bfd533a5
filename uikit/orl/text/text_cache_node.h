#pragma once
// The drawing side's node of a movie text (static text or text field): the render context's
// text node over the text engine's layout, adapted for the text mesh provider. The maker is
// installed when the first text node is made.

#include "uikit/render/context/tree_cache_text.h"

#include <memory>

namespace Calyxa::Render {
class TreeText;
}

namespace Calyxa::Orl {

class TextLayoutMeshSource;

class TreeCacheTextLayout final : public Render::TreeCacheText {
 public:
  TreeCacheTextLayout(Render::TreeNode* node, uint16_t flags, const Render::TreeText* data);
  ~TreeCacheTextLayout() override;

 protected:
  const Render::TextMeshLayout* GetMeshLayout(RefCountBase* layout) override;

 private:
  std::unique_ptr<TextLayoutMeshSource> source_;
};

// Makes the render tree draw text nodes through TreeCacheTextLayout (once; later calls do
// nothing).
void InstallTextCacheMaker();

}  // namespace Calyxa::Orl
