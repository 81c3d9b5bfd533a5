#pragma once
// A font as a movie's resource table and bindings hold it (resource type 0x200): the font
// (counted) and the resource binding of the movie that owns it, for the glyph textures bound per
// movie. System fonts have no binding and are listed in the resource library under a key of
// provider, name and style, so that one request of each yields one shared resource.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/orl/resource.h"

namespace Calyxa::Orl {

class Font;
class ResourceBinding;
class ResourceLib;

class FontResource : public Resource {
 public:
  // Keeps a reference to the font.
  FontResource(Font* font, ResourceBinding* binding);
  FontResource(Font* font, const ResourceKey& key);

  ResourceKey GetKey() override { return key_; }
  uint32_t GetResourceTypeCode() const override { return ResourceType_Font; }
  Font* GetFont() const { return font_; }
  ResourceBinding* GetBinding() const { return binding_; }
  // When the font has glyph textures, it is wrapped in a BoundFont over this resource's binding.
  void BindTextureGlyphs();

 protected:
  ~FontResource() override;

 private:
  Font* font_;
  ResourceBinding* binding_ = nullptr;  // not counted
  ResourceKey key_;
};

// The font of a resource of the font type codes (0x200-0x2FF), else null.
Font* GetFontOfResource(Resource* resource);

// The host's source of system fonts (state 22).
class FontProvider : public State {
 public:
  FontProvider() : State(State_FontProvider) {}
  // A counted font for the name and style flags, or null.
  virtual Font* CreateFont(const char* name, uint32_t flags) = 0;
};

// The shared resource of the provider's font (name, flags & 3), asking the provider only when the
// library does not hold it yet; counted, or null when the provider has no such font.
FontResource* FindOrCreateSystemFont(const char* name, uint32_t flags, FontProvider* provider, ResourceLib* lib);

}  // namespace Calyxa::Orl
