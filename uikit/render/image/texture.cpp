#include "uikit/render/image/texture.h"

#include "uikit/render/hal/render_sync.h"

namespace Calyxa::Render {

void TextureManager::SetRenderSync(RenderSync* sync) {
  if (sync) sync->AddRef();
  if (renderSync_) renderSync_->Release();
  renderSync_ = sync;
}

}  // namespace Calyxa::Render
