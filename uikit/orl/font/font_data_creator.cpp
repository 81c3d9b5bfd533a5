/*
 * Makes a font's resource for each binding and manages the font's reference count through the Font
 * interface. CreateResource searches the glyph movies in the load states, in order, for a font
 * record with glyph shapes, the same name and a matching style. On a match it hands out that
 * movie's bound resource. Otherwise it flags a named font without glyphs as not resolved. It then
 * wraps the font in a new FontResource, unless `out` already holds a resource.
 */
#include "uikit/orl/font/font_data_creator.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_binding.h"

namespace Calyxa::Orl {

FontDataCreator FontDataCreator::Instance;

void FontDataCreator::AddRef(void* data) { static_cast<Font*>(data)->AddRef(); }

void FontDataCreator::Release(void* data) { static_cast<Font*>(data)->Release(); }

bool FontDataCreator::CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) {
  auto* font = static_cast<Font*>(data);
  ArrayBuf<MovieDefImpl*>& glyphMovies = loadStates->GetGlyphMovies();
  for (size_t i = 0; i < glyphMovies.GetSize(); ++i) {
    MovieDefImpl* movie = glyphMovies[i];
    if (!movie) continue;
    for (FontRecord* r = movie->GetDataDef()->GetLoadData()->GetFontRecords().Head; r; r = r->Next) {
      const Font* other = r->Font;
      if (!other || other->GetGlyphShapeCount() == 0 || !other->HasName(font->GetName())) continue;
      // Bits 0x300 are compared only when the candidate has one of them set; the two low bits are
      // always compared.
      const uint32_t mask = (other->GetFontFlags() & 0x300) ? 0x303 : 0x3;
      if (!font->MatchesStyle(*other, mask)) continue;
      movie->GetBindData()->GetResourceBinding().GetResourceData(out, r->BindingIndex);
      return true;
    }
  }
  // The flag is set even when `out` already holds a resource.
  if (!font->HasGlyphs() && font->GetName()) font->SetFontFlags(font->GetFontFlags() | Font::Flag_NotResolved);
  if (out->GetResource()) return true;
  auto* resource = new (heap) FontResource(font, out->GetBinding());
  // A failed allocation is the only case that returns false.
  if (!resource) return false;
  out->SetResource(resource);
  resource->Release();
  return true;
}

}  // namespace Calyxa::Orl
