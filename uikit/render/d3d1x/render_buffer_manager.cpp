/*
 * Builds render targets that cover their whole buffer and keep a reference to the optional
 * texture; destroying one deletes its back-end data and drops that reference.
 */
#include "uikit/render/d3d1x/render_buffer_manager.h"

#include "uikit/render/image/texture.h"

namespace Calyxa::Render {

RenderTarget::RenderTarget(uint32_t kind, int32_t bufferWidth, int32_t bufferHeight, Texture* texture)
    : kind_(kind), bufferWidth_(bufferWidth), bufferHeight_(bufferHeight), rect_{0, 0, bufferWidth, bufferHeight}, texture_(texture) {
  if (texture_) texture_->AddRef();
}

RenderTarget::~RenderTarget() {
  delete BackEndData;
  if (texture_) texture_->Release();
}

}  // namespace Calyxa::Render
