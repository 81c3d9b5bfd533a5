#pragma once
// The font library (state 20): movies whose fonts serve every movie that asks for a font by name.
// A movie that imports from the font library's file ("orlfontlib.swf", or the name state 21
// holds) gets empty placeholder fonts, resolved through the library when text needs them. The
// search by name and style belongs to the font manager; this holds the registered movies and
// lists their fonts.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class Font;
class FontResource;
class MovieDataDef;
class MovieDefImpl;
class ResourceLib;

// Fonts by address, each counted.
class FontSet {
 public:
  FontSet() = default;
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;
  ~FontSet();

  // Replaces an equal entry.
  bool Add(Font* font);
  bool Contains(Font* font) { return table_.Get(font) != nullptr; }
  size_t GetSize() const { return table_.GetSize(); }

 private:
  HashTable<const void*, Font*, PointerHash8> table_;
};

class FontLib : public State {
 public:
  FontLib() : State(State_FontLib) {}

  // Keeps a reference to the movie's data.
  bool AddFontsFrom(MovieDataDef* dataDef);
  // Every font of every registered movie, each movie waited for until it has loaded.
  void EnumerateFonts(FontSet* out);

  // What a search of the library answers: the font's resource (counted) and the definition of
  // the movie that holds it (counted; null when the library has only the movie's data).
  struct FindResult {
    FontResource* Resource = nullptr;
    MovieDefImpl* Movie = nullptr;
    void Clear();
  };
  // The first font of a registered movie with that name (ASCII case aside) and style (bold,
  // italic, device and, when asked, the kind bits) that is no placeholder itself. The asking
  // definition, its states and the shared library let a host's library bind what it hands out.
  virtual bool FindFont(FindResult* out, const char* name, uint32_t flags, MovieDefImpl* requester, StateBag* states,
                        ResourceLib* lib);

 protected:
  ~FontLib() override;

 private:
  ArrayBuf<MovieDataDef*> movies_;
  Lock lock_;
};

// The file name of the font library movie (state 21).
class FontLibFileNameState : public State {
 public:
  explicit FontLibFileNameState(const char* name) : State(State_FontLibFileName), Name(name ? name : "") {}
  String Name;
};

// The name state 21 of the bag holds; false without such a state.
bool GetFontLibFileName(StateBag* bag, String* out);

}  // namespace Calyxa::Orl
