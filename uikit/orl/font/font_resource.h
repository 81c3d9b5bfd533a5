#pragma once
// A font as a movie's resource table and bindings hold it (resource type 0x200): the font
// (counted) and the resource binding of the movie that owns it, for the glyph textures bound per
// movie. System fonts have no binding.

#include "uikit/orl/resource.h"

namespace Calyxa::Orl {

class Font;
class ResourceBinding;

class FontResource : public Resource {
 public:
  // Keeps a reference to the font.
  FontResource(Font* font, ResourceBinding* binding);

  uint32_t GetResourceTypeCode() const override { return ResourceType_Font; }
  Font* GetFont() const { return font_; }
  ResourceBinding* GetBinding() const { return binding_; }

 protected:
  ~FontResource() override;

 private:
  Font* font_;
  ResourceBinding* binding_;  // not counted
};

// The font of a resource of the font type codes (0x200-0x2FF), else null.
Font* GetFontOfResource(Resource* resource);

}  // namespace Calyxa::Orl
