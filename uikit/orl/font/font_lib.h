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
#include "uikit/orl/state_bag.h"

namespace Calyxa::Orl {

class Font;
class MovieDataDef;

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
