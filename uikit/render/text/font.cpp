/*
 * Detaches a font from the glyph cache's registry exactly once and compares font names without
 * case.
 */
#include "uikit/render/text/font.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/render/text/font_registry.h"

namespace Calyxa::Orl {

void Font::DetachFromGlyphCache() {
  // Only the caller that takes the pointer detaches; Release drops the reference Register took.
  Render::FontRegistry* registry = CacheRegistry.exchange(nullptr, std::memory_order_acq_rel);
  if (!registry) return;
  registry->Detach(this);
  registry->Release();
}

bool Font::HasName(const char* name) const {
  const char* own = GetName();
  return own && name && String::CompareNoCase(own, name) == 0;
}

}  // namespace Calyxa::Orl
