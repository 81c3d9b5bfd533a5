/*
 * Measures a font's capital and lower-case top heights once, from the bounds of reference glyphs.
 * When either is missing, it marks both as absent and logs a warning.
 */
#include "uikit/render/text/font_hinting.h"

#include "uikit/kernel/log.h"
#include "uikit/render/text/font.h"

namespace Calyxa::Render {

int16_t GlyphTopHeight(const Orl::Font& font, uint16_t code) {
  const int32_t index = font.GetGlyphIndex(code);
  if (index < 0) return 0;
  // Bounds grow downward, so the top above the baseline is -y1. For example, y1 = -700.4 gives 700
  // after truncation.
  return int16_t(int32_t(-font.GetGlyphBounds(uint32_t(index)).y1));
}

void CalcHintingHeights(Orl::Font* font, Log* log) {
  // A font already measured, or already marked -1, returns at once, so the warning appears at most
  // once per font.
  if (font->CapitalTop != 0 || font->LowerCaseTop != 0) return;
  int16_t upper = 0, lower = 0;
  // The first reference glyph with a nonzero top wins; a missing glyph or a top of 0 moves on to
  // the next letter.
  for (const char* c = "HEFTUVWXZ"; *c && !upper; ++c) upper = GlyphTopHeight(*font, uint16_t(*c));
  for (const char* c = "zxvwy"; *c && !lower; ++c) lower = GlyphTopHeight(*font, uint16_t(*c));
  if (upper && lower) {
    font->CapitalTop = upper;
    font->LowerCaseTop = lower;
    return;
  }
  if (log) {
    const uint32_t flags = font->GetFontFlags();
    const char* name = font->GetName();
    Log::LogMessageById(log, LogMessageId{LogMessageId::Warning},
                        "Font '%s%s%s': No hinting chars (any of 'HEFTUVWXZ' and 'zxvwy'). Auto-Hinting disabled.",
                        name ? name : "", (flags & Orl::Font::Flag_Bold) ? " Bold" : "",
                        (flags & Orl::Font::Flag_Italic) ? " Italic" : "");
  }
  // -1 marks the font as having no hinting heights, so later calls skip it.
  font->CapitalTop = -1;
  font->LowerCaseTop = -1;
}

}  // namespace Calyxa::Render
