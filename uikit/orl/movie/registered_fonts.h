#pragma once
// The fonts that scripts register for the whole movie, each with the definition it came from
// (both counted). The font managers of the movie's definitions search them after a definition's
// own fonts.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/movie/font_manager.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class FontResource;
class MovieDefImpl;

class RegisteredFonts : public RegisteredFontSource {
 public:
  RegisteredFonts() = default;
  ~RegisteredFonts();
  RegisteredFonts(const RegisteredFonts&) = delete;
  RegisteredFonts& operator=(const RegisteredFonts&) = delete;

  // The index of the pair: where it already stands, else at the end. -1 when it cannot be
  // stored, or without a font.
  int32_t Register(MovieDefImpl* movieDef, FontResource* font);
  // Removes every pair of the definition; the number removed.
  size_t RemoveFontsOf(MovieDefImpl* movieDef);
  void Clear();
  size_t GetCount() const { return pairs_.GetSize(); }
  // Appends each registered font once (not counted), for scripts that list the fonts; false
  // when `out` cannot grow.
  bool CollectFonts(ArrayBuf<FontResource*>* out) const;

  // The first pair whose font has the name (ASCII case ignored) and the requested italic, bold
  // and device bits (the kind bits too when the request carries one); counted, with its
  // definition (not counted).
  FontResource* FindRegisteredFont(const char* name, uint32_t flags, MovieDefImpl** source) override;

 private:
  struct Pair {
    MovieDefImpl* MovieDef;
    FontResource* Font;
  };
  ArrayBuf<Pair> pairs_;
};

}  // namespace Calyxa::Orl
