#include "uikit/orl/font/font_resource.h"

#include "uikit/orl/font/font.h"

namespace Calyxa::Orl {

FontResource::FontResource(Font* font, ResourceBinding* binding) : font_(font), binding_(binding) {
  if (font_) font_->AddRef();
}

FontResource::~FontResource() {
  if (font_) font_->Release();
}

Font* GetFontOfResource(Resource* resource) {
  if (!resource || (resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Font) return nullptr;
  return static_cast<FontResource*>(resource)->GetFont();
}

}  // namespace Calyxa::Orl
