#include "uikit/render/text/glyph_cache.h"

#include "uikit/render/hal/hal.h"

namespace Calyxa::Render {

void GlyphCache::AttachHal(HAL* hal, FillManager* fills) {
  hal_ = hal;
  fills_ = fills;
  if (hal_ && hal_->IsInitialized()) Initialize();
}

void GlyphCache::Initialize() {
  Reset();
  initialized_ = true;
}

void GlyphCache::OnBeginFrame() {
  if (!initialized_ && hal_ && hal_->IsInitialized()) Initialize();
}

}  // namespace Calyxa::Render
