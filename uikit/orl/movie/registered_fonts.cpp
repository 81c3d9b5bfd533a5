/*
 * Keeps a list of definition and font pairs, holding a reference to each font and to each
 * definition that is not null. Registering reuses an existing pair's index, removal compacts the
 * list in place, and the lookup scans in registration order so the first match wins.
 */
#include "uikit/orl/movie/registered_fonts.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

RegisteredFonts::~RegisteredFonts() { Clear(); }

int32_t RegisteredFonts::Register(MovieDefImpl* movieDef, FontResource* font) {
  if (!font) return -1;
  for (size_t i = 0; i < pairs_.GetSize(); ++i) {
    if (pairs_[i].MovieDef == movieDef && pairs_[i].Font == font) return int32_t(i);
  }
  // The pair is pushed before references are taken, so a failed push leaves every count unchanged.
  if (!pairs_.PushBack(Pair{movieDef, font})) return -1;
  if (movieDef) movieDef->AddRef();
  font->AddRef();
  return int32_t(pairs_.GetSize() - 1);
}

size_t RegisteredFonts::RemoveFontsOf(MovieDefImpl* movieDef) {
  size_t kept = 0;
  const size_t count = pairs_.GetSize();
  for (size_t i = 0; i < count; ++i) {
    // Kept pairs move down in order. For pairs A, B, A, removing A's pairs returns 2 and leaves B
    // at index 0; indices Register returned earlier can shift.
    Pair pair = pairs_[i];
    if (pair.MovieDef == movieDef) {
      pair.Font->Release();
      if (pair.MovieDef) pair.MovieDef->Release();
    } else {
      pairs_[kept++] = pair;
    }
  }
  pairs_.Truncate(kept);
  return count - kept;
}

void RegisteredFonts::Clear() {
  for (size_t i = 0; i < pairs_.GetSize(); ++i) {
    pairs_[i].Font->Release();
    if (pairs_[i].MovieDef) pairs_[i].MovieDef->Release();
  }
  pairs_.Clear();
}

bool RegisteredFonts::CollectFonts(ArrayBuf<FontResource*>* out) const {
  const size_t before = out->GetSize();
  for (size_t i = 0; i < pairs_.GetSize(); ++i) {
    FontResource* font = pairs_[i].Font;
    bool seen = false;
    // Only entries appended during this call are compared, so a font already in `out` beforehand
    // can appear again.
    for (size_t k = before; k < out->GetSize() && !seen; ++k) seen = (*out)[k] == font;
    if (!seen && !out->PushBack(font)) return false;
  }
  return true;
}

FontResource* RegisteredFonts::FindRegisteredFont(const char* name, uint32_t flags, MovieDefImpl** source) {
  // Italic, bold and device always count; the kind bits only when the request names a kind.
  const uint32_t mask = ((flags & FontStyle_KindMask) ? uint32_t(FontStyle_KindMask) : 0u) | (flags & FontStyle_Device) | 3u;
  const uint32_t wanted = flags & (FontStyle_KindMask | FontStyle_Device | 3);
  if (source) *source = nullptr;
  for (size_t i = 0; i < pairs_.GetSize(); ++i) {
    Font* font = pairs_[i].Font->GetFont();
    if (!font || (font->GetFontFlags() & mask) != wanted || !font->HasName(name)) continue;
    if (source) *source = pairs_[i].MovieDef;
    // The font is returned with a reference; the definition is not counted.
    pairs_[i].Font->AddRef();
    return pairs_[i].Font;
  }
  return nullptr;
}

}  // namespace Calyxa::Orl
