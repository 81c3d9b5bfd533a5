/*
 * Holds counted references to a font resource and its source definition for as long as text uses
 * the font. A handle created by a manager sits in that manager's cache without being counted, so
 * its destructor removes it from the cache. The copy constructor makes a handle with no manager,
 * and that handle touches no cache.
 */
#include "uikit/orl/movie/font_handle.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

FontHandle::FontHandle(FontManager* manager, FontResource* resource, const char* name, uint32_t flags,
                       MovieDefImpl* source, float scale)
    : manager_(manager), flags_(flags), name_(name ? name : ""), scale_(scale), resource_(resource), source_(source) {
  if (resource_) resource_->AddRef();
  if (source_) source_->AddRef();
}

FontHandle::FontHandle(const FontHandle& other, uint32_t flags)
    : RefCountBase(), manager_(nullptr), flags_(flags), name_(other.name_), scale_(other.scale_),
      resource_(other.resource_), source_(other.source_) {
  if (resource_) resource_->AddRef();
  if (source_) source_->AddRef();
}

FontHandle::~FontHandle() {
  // A manager that clears its cache or drops an entry first sets the manager to null, so this call
  // only runs for a handle still listed.
  if (manager_) manager_->RemoveFromCache(this);
  if (resource_) resource_->Release();
  if (source_) source_->Release();
}

const char* FontHandle::GetName() const {
  if (!name_.IsEmpty()) return name_.ToCStr();
  Font* font = GetFont();
  const char* own = font ? font->GetName() : nullptr;
  // Gives "" when neither name exists, so callers never get null.
  return own ? own : "";
}

Font* FontHandle::GetFont() const { return resource_ ? resource_->GetFont() : nullptr; }

uint32_t FontHandle::GetFontFlags() const {
  Font* font = GetFont();
  return font ? font->GetFontFlags() : 0;
}

bool FontHandle::Equals(const FontHandle& other) const {
  // The manager pointer is part of equality, so a cached handle and its uncached copy are never
  // equal.
  return manager_ == other.manager_ && GetFont() == other.GetFont() && flags_ == other.flags_ &&
         name_ == other.name_ && scale_ == other.scale_;
}

}  // namespace Calyxa::Orl
