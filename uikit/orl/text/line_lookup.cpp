#include "uikit/orl/text/line_lookup.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// A line's band as the height look-up tests it.
float BandEnd(const Line* line) { return float(line->GetY()) + float(line->GetHeight()) + float(line->GetLeading()); }

}  // namespace

uint8_t LineLookup::Ordered(const LineBuffer& lines) {
  if (ordered_ != Order_Unknown) return ordered_;
  // Text ranges that follow one another without overlap, and bands that do the same, leave at
  // most one candidate for a position or a height: the last line that starts at or before it.
  // Band ends that never fall leave one answer for the first band ending past a height.
  bool positions = true, heights = true, ends = true;
  const uint32_t n = lines.GetLineCount();
  for (uint32_t i = 0; i + 1 < n && (positions || heights || ends); ++i) {
    const Line* line = lines.GetLine(i);
    const Line* next = lines.GetLine(i + 1);
    if (line->GetTextPosition() + int64_t(line->GetTextLength()) > next->GetTextPosition()) positions = false;
    if (!(BandEnd(line) <= float(next->GetY()))) heights = false;
    if (!(BandEnd(line) <= BandEnd(next))) ends = false;
  }
  ordered_ = uint8_t(Order_Known | (positions ? Order_Positions : 0) | (heights ? Order_Heights : 0) |
                     (ends ? Order_BandEnds : 0));
  return ordered_;
}

int64_t LineLookup::LineEndingPast(const LineBuffer& lines, float y) {
  const uint32_t n = lines.GetLineCount();
  if (n == 0) return -1;
  if (Ordered(lines) & Order_BandEnds) {
    // The first of the lines before the last whose band ends past the height.
    uint32_t low = 0, high = n - 1;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      if (y < BandEnd(lines.GetLine(mid))) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    return low;
  }
  uint32_t line = 0;
  while (line + 1 < n && !(y < BandEnd(lines.GetLine(line)))) ++line;
  return line;
}

int64_t LineLookup::LineOfPosition(const LineBuffer& lines, int64_t position) {
  const uint32_t n = lines.GetLineCount();
  if (Ordered(lines) & Order_Positions) {
    // The last line that starts at or before the position.
    uint32_t low = 0, high = n;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      if (lines.GetLine(mid)->GetTextPosition() <= position) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (low == 0) return -1;
    const Line* line = lines.GetLine(low - 1);
    return position < line->GetTextPosition() + int64_t(line->GetTextLength()) ? int64_t(low - 1) : -1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const Line* line = lines.GetLine(i);
    if (position >= line->GetTextPosition() && position < line->GetTextPosition() + int64_t(line->GetTextLength())) return i;
  }
  return -1;
}

int64_t LineLookup::LineAtHeight(const LineBuffer& lines, float y) {
  const uint32_t n = lines.GetLineCount();
  if (std::isnan(y)) return -1;
  if (Ordered(lines) & Order_Heights) {
    uint32_t low = 0, high = n;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      if (float(lines.GetLine(mid)->GetY()) <= y) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (low == 0) return -1;
    return y < BandEnd(lines.GetLine(low - 1)) ? int64_t(low - 1) : -1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const Line* line = lines.GetLine(i);
    if (y >= float(line->GetY()) && y < BandEnd(line)) return i;
  }
  return -1;
}

bool LineLookup::GlyphOfPosition(const LineBuffer& lines, uint32_t index, int64_t position, Found* out) {
  const Line* line = lines.GetLine(index);
  const LineGlyph* glyphs = line->GetGlyphs();
  const uint32_t count = line->GetGlyphCount();
  const uint64_t* slots = line->GetSlots();
  // A glyph passed ends at or before the next one's position: none of them holds a position at
  // or past the mark's.
  PositionMark mark;
  if (position_.Record == line && position_.Index == index && position >= position_.At) {
    mark = position_;
  } else {
    mark.Record = line;
    mark.Index = index;
    mark.At = line->GetTextPosition();
    mark.X = line->GetX();
  }
  for (; mark.Glyph < count; ++mark.Glyph) {
    const LineGlyph& g = glyphs[mark.Glyph];
    const int64_t covers = g.GetCharCount();
    uint32_t slot = mark.Slot;
    int64_t fontSlot = mark.FontSlot, imageSlot = -1;
    if (g.Flags & LineGlyph::Flag_HasSlots) {
      if (g.Flags & LineGlyph::Flag_FontSlot) fontSlot = slot++;
      if (g.Flags & LineGlyph::Flag_ColorSlot) ++slot;
      if (g.Flags & LineGlyph::Flag_ImageSlot) imageSlot = slot++;
    }
    if (covers > 0 && position < mark.At + covers) {
      position_ = mark;
      out->Glyph = &g;
      out->At = mark.At;
      out->X = mark.X;
      out->FontSlot = fontSlot >= 0 ? slots + fontSlot : nullptr;
      out->ImageSlot = imageSlot >= 0 ? slots + imageSlot : nullptr;
      return true;
    }
    mark.At += covers;
    mark.X += g.GetAdvance();
    mark.Slot = slot;
    mark.FontSlot = fontSlot;
  }
  position_ = mark;
  return false;
}

bool LineLookup::GlyphAtX(const LineBuffer& lines, uint32_t index, float x, const LineGlyph** glyph, int64_t* at) {
  const Line* line = lines.GetLine(index);
  const LineGlyph* glyphs = line->GetGlyphs();
  const uint32_t count = line->GetGlyphCount();
  // A glyph passed can only hold x when x is short of its right end (advances may be negative,
  // so the pen alone does not tell).
  PenMark mark;
  if (pen_.Record == line && pen_.Index == index && (!pen_.Any || x >= pen_.Reach)) {
    mark = pen_;
  } else {
    mark.Record = line;
    mark.Index = index;
    mark.At = line->GetTextPosition();
    mark.Left = float(line->GetX());
  }
  for (; mark.Glyph < count; ++mark.Glyph) {
    const LineGlyph& g = glyphs[mark.Glyph];
    const float right = mark.Left + float(g.GetAdvance());
    if (g.GetCharCount() > 0) {
      if (x >= mark.Left && x < right) {
        pen_ = mark;
        *glyph = &g;
        *at = mark.At;
        return true;
      }
      mark.Reach = mark.Any && mark.Reach > right ? mark.Reach : right;
      mark.Any = true;
    }
    mark.At += g.GetCharCount();
    mark.Left = right;
  }
  pen_ = mark;
  return false;
}

}  // namespace Calyxa::Orl
