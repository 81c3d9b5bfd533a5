/*
 * Holds the movie data registered as a font library and answers font lookups from it.
 * Registration, enumeration and lookup share the movie list under one lock. Enumeration and lookup
 * copy the list, taking a reference per movie, and then drop the lock. They wait on each movie's
 * load, walk its font records and release their copy. FontSet gathers the enumerated fonts,
 * holding one counted reference per distinct font.
 */
#include "uikit/orl/font/font_lib.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_data_def.h"

namespace Calyxa::Orl {

FontSet::~FontSet() {
  // Each stored font holds the one reference taken in Add, released here.
  table_.ForEach([](const void* const&, Font*& font) { font->Release(); });
  table_.Clear();
}

bool FontSet::Add(Font* font) {
  if (!font) return false;
  if (Font** found = table_.Get(font)) {
    // The key is the font's address, so the entry found is this same font. Taking the new
    // reference before releasing the old one keeps the count above zero in between.
    font->AddRef();
    (*found)->Release();
    *found = font;
    return true;
  }
  if (!table_.Add(font, font)) return false;
  font->AddRef();
  return true;
}

FontLib::~FontLib() {
  for (size_t i = 0; i < movies_.GetSize(); ++i) movies_[i]->Release();
}

bool FontLib::AddFontsFrom(MovieDataDef* dataDef) {
  if (!dataDef) return false;
  Lock::Locker hold(&lock_);
  // The reference is taken only once the slot exists. The same data added twice is held twice.
  if (!movies_.PushBack(dataDef)) return false;
  dataDef->AddRef();
  return true;
}

void FontLib::EnumerateFonts(FontSet* out) {
  ArrayBuf<MovieDataDef*> movies;
  {
    Lock::Locker hold(&lock_);
    for (size_t i = 0; i < movies_.GetSize(); ++i) {
      if (movies.PushBack(movies_[i])) movies_[i]->AddRef();
    }
  }
  // Waiting with no lock held: a movie still loading may register with the library meanwhile.
  for (size_t i = 0; i < movies.GetSize(); ++i) {
    MovieLoadData* data = movies[i]->GetLoadData();
    data->WaitForLoadFinish();
    for (FontRecord* r = data->GetFontRecords().Head; r; r = r->Next) out->Add(r->Font);
    movies[i]->Release();
  }
}

void FontLib::FindResult::Clear() {
  if (Resource) Resource->Release();
  if (Movie) Movie->Release();
  Resource = nullptr;
  Movie = nullptr;
}

bool FontLib::FindFont(FindResult* out, const char* name, uint32_t flags, MovieDefImpl*, StateBag*, ResourceLib*) {
  out->Clear();
  if (!name) return false;
  // mask always keeps the two low bits. It adds 0x10 only when that bit is asked for, and both
  // 0x300 bits when either is. For example, flags 0x101 give mask 0x303 and wanted 0x101, so a
  // matching font must have bit 0x200 clear.
  const uint32_t mask = 0x3 | (flags & 0x10) | ((flags & 0x300) ? 0x300u : 0u);
  const uint32_t wanted = flags & 0x313;
  ArrayBuf<MovieDataDef*> movies;
  {
    Lock::Locker hold(&lock_);
    for (size_t i = 0; i < movies_.GetSize(); ++i) {
      if (movies.PushBack(movies_[i])) movies_[i]->AddRef();
    }
  }
  for (size_t i = 0; i < movies.GetSize(); ++i) {
    // After a match, the remaining copies are only released, not searched.
    if (!out->Resource) {
      MovieLoadData* data = movies[i]->GetLoadData();
      data->WaitForLoadFinish();
      for (FontRecord* r = data->GetFontRecords().Head; r; r = r->Next) {
        Font* font = r->Font;
        if (!font || (font->GetFontFlags() & Font::Flag_NotResolved) || (font->GetFontFlags() & mask) != wanted ||
            !font->HasName(name)) {
          continue;
        }
        out->Resource = new FontResource(font, static_cast<ResourceBinding*>(nullptr));
        break;
      }
    }
    movies[i]->Release();
  }
  return out->Resource != nullptr;
}

bool GetFontLibFileName(StateBag* bag, String* out) {
  State* state = bag ? bag->GetStateAddRef(State_FontLibFileName) : nullptr;
  if (!state) return false;
  *out = static_cast<FontLibFileNameState*>(state)->Name;
  state->Release();
  return true;
}

}  // namespace Calyxa::Orl
