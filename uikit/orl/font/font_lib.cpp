#include "uikit/orl/font/font_lib.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/movie_data_def.h"

namespace Calyxa::Orl {

FontSet::~FontSet() {
  table_.ForEach([](const void* const&, Font*& font) { font->Release(); });
  table_.Clear();
}

bool FontSet::Add(Font* font) {
  if (!font) return false;
  if (Font** found = table_.Get(font)) {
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

bool GetFontLibFileName(StateBag* bag, String* out) {
  State* state = bag ? bag->GetStateAddRef(State_FontLibFileName) : nullptr;
  if (!state) return false;
  *out = static_cast<FontLibFileNameState*>(state)->Name;
  state->Release();
  return true;
}

}  // namespace Calyxa::Orl
