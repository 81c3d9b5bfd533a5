/*
 * Runs each pushed command at once on the calling thread, holding a reference while it runs, and
 * reports the HAL's texture manager, the HAL and its render thread, or zeros without a HAL.
 */
#include "uikit/render/image/render_interfaces.h"

#include "uikit/render/hal/hal.h"

namespace Calyxa::Render {

void RenderInterfaceProvider::PushThreadCommand(ThreadCommand* command) {
  if (!command) return;
  command->AddRef();
  command->Execute();
  command->Release();
}

void RenderInterfaceProvider::GetRenderInterfaces(RenderInterfaces* out) const {
  if (!hal_) {
    *out = RenderInterfaces();
    return;
  }
  out->Textures = hal_->GetTextureManager();
  out->Hal = hal_;
  out->RenderThreadId = hal_->GetRenderThreadId();
}

}  // namespace Calyxa::Render
