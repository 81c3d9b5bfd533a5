#pragma once
// A font as text asks for it: the font resource found by a font manager's search, the name it
// was asked for, the faux bold and italic to add on top of it and the scale a font map gave.
// The manager keeps handles in its cache without counting them; a dying handle leaves the
// cache itself.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class FontManager;
class FontResource;
class Font;
class MovieDefImpl;

class FontHandle : public RefCountBase {
 public:
  // Keeps references to the resource and the source definition (either may be null).
  FontHandle(FontManager* manager, FontResource* resource, const char* name, uint32_t flags, MovieDefImpl* source,
             float scale = 1.0f);
  // The same font, name, scale and source, with other handle flags; not in any cache.
  FontHandle(const FontHandle& other, uint32_t flags);

  FontManager* GetManager() const { return manager_; }
  void SetManager(FontManager* manager) { manager_ = manager; }
  uint32_t GetFlags() const { return flags_; }
  // The requested name, else the font's own.
  const char* GetName() const;
  const String& GetRequestedName() const { return name_; }
  float GetScale() const { return scale_; }
  FontResource* GetResource() const { return resource_; }
  Font* GetFont() const;
  uint32_t GetFontFlags() const;
  MovieDefImpl* GetSource() const { return source_; }

  // The handle of the text field: same first pointer, font, flags, name bytes and scale.
  bool Equals(const FontHandle& other) const;

 protected:
  ~FontHandle() override;

 private:
  FontManager* manager_;
  uint32_t flags_;
  OwnerHeapString name_;
  float scale_;
  FontResource* resource_;
  MovieDefImpl* source_;
};

}  // namespace Calyxa::Orl
