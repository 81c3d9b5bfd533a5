#pragma once
// The text view's look-ups into its lines: the line of a text position or of a height, and the
// glyph of a position or of a pen position along a line. Each gives what a walk from the first
// line (or the line's first glyph) finds, but a script that asks every character or every point
// in turn would make those walks quadratic in the text. So the line look-ups search when the
// lines are in order (checked once per set of lines), and a glyph walk goes on from where the
// last one on the same line stopped whenever nothing before that point can be the answer.
// Reset() must be called whenever the lines change.

#include "uikit/orl/text/line_buffer.h"

#include <cstdint>

namespace Calyxa::Orl {

class LineLookup {
 public:
  // A glyph found on a line, with what the walk to it knew.
  struct Found {
    const LineGlyph* Glyph = nullptr;
    int64_t At = 0;  // the text position of its first character
    int32_t X = 0;  // the pen before it: the line's x plus the advances before it
    const uint64_t* FontSlot = nullptr;  // the last font slot at or before it; null for none
    const uint64_t* ImageSlot = nullptr;  // its own image slot; null for none
  };

  void Reset() {
    ordered_ = Order_Unknown;
    position_.Record = nullptr;
    pen_.Record = nullptr;
  }

  // The first line whose text holds the position; -1 for none.
  int64_t LineOfPosition(const LineBuffer& lines, int64_t position);
  // The first line whose band (top, height and leading) holds the height; -1 for none.
  int64_t LineAtHeight(const LineBuffer& lines, float y);
  // The first line whose band ends past the height, or the last line when none does (a point
  // below the text is on its last line); -1 without lines.
  int64_t LineEndingPast(const LineBuffer& lines, float y);
  // The first glyph of the line that has characters and ends past the position; false when no
  // glyph does.
  bool GlyphOfPosition(const LineBuffer& lines, uint32_t index, int64_t position, Found* out);
  // The first glyph of the line that has characters and whose advance, laid from the line's x,
  // holds x (float sums, as the point query adds them); false when no glyph does.
  bool GlyphAtX(const LineBuffer& lines, uint32_t index, float x, const LineGlyph** glyph, int64_t* at);

 private:
  enum Order : uint8_t {
    Order_Unknown = 0,
    Order_Positions = 2,
    Order_Heights = 4,
    Order_Known = 8,
    Order_BandEnds = 16,  // band ends never fall from one line to the next
  };
  // Where a walk along a line stopped: the glyphs before Glyph are passed.
  struct PositionMark {
    const Line* Record = nullptr;
    uint32_t Index = 0;
    uint32_t Glyph = 0;
    int64_t At = 0;
    int32_t X = 0;
    uint32_t Slot = 0;  // slots the passed glyphs use
    int64_t FontSlot = -1;  // the last of them that is a font slot
  };
  struct PenMark {
    const Line* Record = nullptr;
    uint32_t Index = 0;
    uint32_t Glyph = 0;
    int64_t At = 0;
    float Left = 0;
    float Reach = 0;  // the furthest right end of a passed glyph with characters
    bool Any = false;  // whether Reach holds one
  };

  uint8_t Ordered(const LineBuffer& lines);

  uint8_t ordered_ = Order_Unknown;
  PositionMark position_;
  PenMark pen_;
};

}  // namespace Calyxa::Orl
