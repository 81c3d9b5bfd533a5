#pragma once
// Hinting heights of a font: the tops of its capital letters and of its lower-case letters,
// measured once from the bounds of a few reference glyphs ("HEFTUVWXZ" and "zxvwy"). The glyph
// fitter snaps flat tops near them to the pixel grid.

#include <cstdint>

namespace Calyxa {
class Log;
namespace Orl {
class Font;
}

namespace Render {

// The top of the code's glyph above the baseline (-top of its bounds, truncated); 0 without it.
int16_t GlyphTopHeight(const Orl::Font& font, uint16_t code);
// Measures both heights when both are 0. Without a capital or a lower-case reference glyph both
// become -1 and, when a log is given, one warning says auto-hinting is off for the font.
void CalcHintingHeights(Orl::Font* font, Log* log);

}  // namespace Render
}  // namespace Calyxa
