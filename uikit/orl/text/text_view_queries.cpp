// The text view's geometry queries: lines, characters and scrolling, in the terms the script's
// text-field members use.

#include "uikit/orl/font/font.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/text_view_document.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

// The gutter between the view's rectangle and its text area.
constexpr float kGutter = 40;

// A line with no glyphs counts as blank too, since no glyph lacks the line-end flag.
bool IsBlankLine(const Line* line) {
  for (uint32_t i = 0; i < line->GetGlyphCount(); ++i) {
    if (!(line->GetGlyphs()[i].Flags & LineGlyph::Flag_LineEnd)) return false;
  }
  return true;
}

}  // namespace

// Without an editor the view is read-only.
bool TextView::IsEditable() const { return editor_ && !editor_->IsReadOnly(); }

// Returns whether a layout ran; each query below calls it first, so it reads lines that reflect
// the latest edit.
bool TextView::EnsureFormatted() {
  if (!NeedsFormat()) return false;
  Format();
  return true;
}

uint32_t TextView::GetNumLines() {
  EnsureFormatted();
  return lines_.GetLineCount();
}

int64_t TextView::GetLineOffset(int64_t line) {
  EnsureFormatted();
  // An index outside the laid-out lines gives -1.
  if (line < 0 || line >= int64_t(lines_.GetLineCount())) return -1;
  return lines_.GetLine(uint32_t(line))->GetTextPosition();
}

int64_t TextView::GetLineLength(int64_t line, bool* endsParagraph) {
  EnsureFormatted();
  if (line < 0 || line >= int64_t(lines_.GetLineCount())) return -1;
  const Line* l = lines_.GetLine(uint32_t(line));
  if (endsParagraph) {
    // endsParagraph is written only when asked for, and holds whether the line's last glyph is a
    // paragraph end.
    const uint32_t n = l->GetGlyphCount();
    *endsParagraph = n > 0 && (l->GetGlyphs()[n - 1].Flags & LineGlyph::Flag_LineEnd);
  }
  // The document's final terminator is no character.
  const int64_t rest = (document_ ? document_->GetLength() : 0) - l->GetTextPosition();
  // Cutting to what remains of the document drops the final terminator. For example, a document of
  // 13 characters whose last line starts at 11 with a text length of 3 gives 2.
  return std::max<int64_t>(0, std::min<int64_t>(l->GetTextLength(), rest));
}

const char16_t* TextView::GetLineText(int64_t line, int64_t* count) {
  // GetLineLength formats the view and checks the index, so after this test the line exists. count
  // must not be null.
  const int64_t length = GetLineLength(line);
  if (length < 0 || !document_) return nullptr;
  const int64_t position = lines_.GetLine(uint32_t(line))->GetTextPosition();
  int64_t offset = 0;
  const int64_t found = document_->FindParagraph(position, &offset);
  if (found < 0) return nullptr;
  const Paragraph* paragraph = document_->GetParagraph(size_t(found));
  *count = std::min(length, paragraph->GetLength() - offset);
  return paragraph->GetText() + offset;
}

bool TextView::GetLineMetrics(int64_t line, LineMetrics* out) {
  EnsureFormatted();
  if (line < 0 || line >= int64_t(lines_.GetLineCount())) return false;
  const Line* l = lines_.GetLine(uint32_t(line));
  out->Width = l->GetWidth();
  out->Height = int32_t(l->GetHeight());
  out->Ascent = int32_t(l->GetAscent());
  // Descent is not read from the line but taken as height minus ascent.
  out->Descent = out->Height - out->Ascent;
  out->X = l->GetX();
  out->Leading = l->GetLeading();
  return true;
}

int64_t TextView::GetLineIndexOfChar(int64_t position) {
  EnsureFormatted();
  if (position < 0) return -1;
  return lookup_.LineOfPosition(lines_, position);
}

// Only the vertical position picks the line.
int64_t TextView::GetLineIndexAtPoint(float x, float y) {
  (void)x;
  EnsureFormatted();
  const uint32_t n = lines_.GetLineCount();
  if (n == 0) return -1;
  const uint32_t first = std::min(lines_.GetFirstVisibleLine(), n - 1);
  // Moves y into layout space: subtract the view's top and add the first visible line's Y. With a
  // top of 40, a first visible line at 300 and y 100, the result is 360.
  const float ly = y - lines_.GetViewRect().y1 + float(lines_.GetLine(first)->GetY());
  return lookup_.LineAtHeight(lines_, ly);
}

bool TextView::GetCharBoundaries(int64_t position, Render::RectF* out) {
  const int64_t index = GetLineIndexOfChar(position);
  if (index < 0) return false;
  const Line* l = lines_.GetLine(uint32_t(index));
  LineLookup::Found found;
  if (!lookup_.GlyphOfPosition(lines_, uint32_t(index), position, &found)) return false;
  const LineGlyph& g = *found.Glyph;
  // A paragraph's end is no character of its own.
  if (g.Flags & LineGlyph::Flag_LineEnd) return false;
  const int32_t x = found.X;
  *out = Render::RectF{float(x) + kGutter, float(l->GetY()) + kGutter, float(x + g.GetAdvance()) + kGutter,
                       float(l->GetY() + int32_t(l->GetHeight())) + kGutter};
  return true;
}

int64_t TextView::GetCharIndexAtPoint(float x, float y) {
  const int64_t index = GetLineIndexAtPoint(x, y);
  if (index < 0) return -1;
  const Line* l = lines_.GetLine(uint32_t(index));
  const float lx = x - lines_.GetViewRect().x1;
  const float left = float(l->GetX());
  // Points left or right of the line's span hit no character and give -1.
  if (lx < left || lx >= left + float(l->GetWidth())) return -1;
  const LineGlyph* g = nullptr;
  int64_t at = 0;
  if (!lookup_.GlyphAtX(lines_, uint32_t(index), lx, &g, &at)) return -1;
  // A hit on a paragraph's end counts as no character.
  return (g->Flags & LineGlyph::Flag_LineEnd) ? -1 : at;
}

int64_t TextView::GetCursorPosInLine(int64_t line, float x) {
  EnsureFormatted();
  if (line < 0 || line >= int64_t(lines_.GetLineCount())) return -1;
  const Line* l = lines_.GetLine(uint32_t(line));
  // Adds the horizontal scroll so that x is measured in layout space.
  const float lx = x - lines_.GetViewRect().x1 + float(lines_.GetHScroll());
  float left = float(l->GetX());
  int64_t at = l->GetTextPosition();
  for (uint32_t i = 0; i < l->GetGlyphCount(); ++i) {
    const LineGlyph& g = l->GetGlyphs()[i];
    if (g.Flags & LineGlyph::Flag_LineEnd) break;
    const float advance = float(g.GetAdvance());
    // The caret goes before a glyph when x falls at or left of its midpoint. For a glyph at 0 with
    // advance 200, x 100 stays before it and x 101 passes it. A paragraph's end stops the walk, so
    // the caret never passes it.
    if (lx <= left + advance / 2) break;
    at += g.GetCharCount();
    left += advance;
  }
  return at;
}

int64_t TextView::GetCursorPosAtPoint(float x, float y) {
  EnsureFormatted();
  const uint32_t n = lines_.GetLineCount();
  // An empty layout still gives the caret position 0 rather than -1.
  if (n == 0) return 0;
  const uint32_t first = std::min(lines_.GetFirstVisibleLine(), n - 1);
  const float ly = y - lines_.GetViewRect().y1 + float(lines_.GetLine(first)->GetY());
  return GetCursorPosInLine(uint32_t(lookup_.LineEndingPast(lines_, ly)), x);
}

int64_t TextView::GetFirstCharInParagraph(int64_t position) {
  if (!document_ || position < 0) return -1;
  int64_t offset = 0;
  const int64_t found = document_->FindParagraph(position, &offset);
  if (found < 0) return -1;
  // Returns the paragraph's start, not the offset within it.
  return document_->GetParagraph(size_t(found))->GetStartPosition();
}

int64_t TextView::GetParagraphLength(int64_t position) {
  if (!document_ || position < 0) return -1;
  int64_t offset = 0;
  const int64_t found = document_->FindParagraph(position, &offset);
  if (found < 0) return -1;
  return document_->GetParagraph(size_t(found))->GetLength();
}

uint32_t TextView::GetHScroll() {
  EnsureFormatted();
  return lines_.GetHScroll();
}

uint32_t TextView::GetMaxHScroll() {
  EnsureFormatted();
  // A word-wrapped view never scrolls horizontally.
  if (IsWordWrap()) return 0;
  // An editable field scrolls 60 pixels past its text, so that the caret shows at the end.
  const float area = viewRect_.x2 - viewRect_.x1 - 2 * kGutter;
  // For example, text 5000 twips wide in an area of 4000 gives 1000, or 2200 when the view is
  // editable.
  const float max = textWidth_ - area + (IsEditable() ? 1200.0f : 0.0f);
  return max > 0 ? uint32_t(max) : 0;
}

bool TextView::SetHScroll(uint32_t twips) {
  // The value is clamped to the maximum; an unchanged value returns false, so the listener hears
  // only real moves.
  const uint32_t value = std::min(twips, GetMaxHScroll());
  if (value == lines_.GetHScroll()) return false;
  lines_.SetHScroll(value);
  // The flag records on the line buffer that the scroll moved.
  lines_.SetFlags(uint8_t(lines_.GetFlags() | LineBuffer::Flag_ScrollChanged));
  if (listener_) listener_->OnHScrollChanged(this, value);
  return true;
}

uint32_t TextView::GetVScroll() {
  EnsureFormatted();
  return lines_.GetFirstVisibleLine();
}

uint32_t TextView::GetMaxVScroll() {
  EnsureFormatted();
  const uint32_t n = lines_.GetLineCount();
  if (n == 0) return 0;
  const float area = viewRect_.y2 - viewRect_.y1 - 2 * kGutter;
  int64_t last = int64_t(n) - 1;
  uint32_t fit = 0;
  // A read-only field need not scroll to show the empty line after a final break.
  if (!IsEditable() && last > 0 && IsBlankLine(lines_.GetLine(uint32_t(last)))) {
    ++fit;
    --last;
  }
  const Line* bottomLine = lines_.GetLine(uint32_t(last));
  const float bottom = float(bottomLine->GetY()) + float(bottomLine->GetHeight());
  for (int64_t i = last; i >= 0; --i) {
    if (float(lines_.GetLine(uint32_t(i))->GetY()) < bottom - area) break;
    ++fit;
  }
  // When every line fits, no scrolling is needed.
  return fit >= n ? 0 : n - fit;
}

bool TextView::SetVScroll(uint32_t line) {
  const uint32_t value = std::min(line, GetMaxVScroll());
  if (value == lines_.GetFirstVisibleLine()) return false;
  lines_.SetFirstVisibleLine(value);
  if (listener_) listener_->OnVScrollChanged(this, value);
  return true;
}

uint32_t TextView::GetBottomVScroll() {
  EnsureFormatted();
  const uint32_t n = lines_.GetLineCount();
  const uint32_t first = lines_.GetFirstVisibleLine();
  // A first line past the end is returned as it is.
  if (first >= n) return first;
  const float area = viewRect_.y2 - viewRect_.y1 - 2 * kGutter;
  const int32_t top = lines_.GetLine(first)->GetY();
  uint32_t bottom = first;
  for (uint32_t i = first + 1; i < n; ++i) {
    const Line* l = lines_.GetLine(i);
    // The 20-twip slack lets a line that overhangs by up to a pixel still count. With an area of
    // 500, a line at 280 that is 240 high ends at 520 and is kept.
    if (float(l->GetY() - top) + float(l->GetHeight()) > area + 20) break;
    bottom = i;
  }
  return bottom;
}

bool TextView::ScrollLineToBottom(uint32_t line) {
  EnsureFormatted();
  const uint32_t n = lines_.GetLineCount();
  if (line >= n) return false;
  // The highest first line that still shows the line fully, as GetBottomVScroll counts.
  const float area = viewRect_.y2 - viewRect_.y1 - 2 * kGutter;
  const Line* target = lines_.GetLine(line);
  const int32_t bottom = target->GetY() + int32_t(target->GetHeight());
  uint32_t first = line;
  while (first > 0 && float(bottom - lines_.GetLine(first - 1)->GetY()) <= area + 20) --first;
  return SetVScroll(first);
}

bool TextView::GetExactCharBoundaries(int64_t position, Render::RectF* out) {
  const int64_t index = GetLineIndexOfChar(position);
  if (index < 0) return false;
  const Line* l = lines_.GetLine(uint32_t(index));
  // The glyph's font comes from the line's slots, as the layout reads them.
  LineLookup::Found found;
  if (!lookup_.GlyphOfPosition(lines_, uint32_t(index), position, &found)) return false;
  const LineGlyph& g = *found.Glyph;
  // The baseline sits one ascent below the line's top, in the same gutter-offset space as
  // GetCharBoundaries.
  const float baseline = float(l->GetY()) + float(l->GetAscent()) + kGutter;
  const float left = float(found.X) + kGutter;
  if (ImageDesc* image = found.ImageSlot ? Line::SlotImage(*found.ImageSlot) : nullptr) {
    // An image stands on the baseline, raised by its placement.
    const float top = baseline + image->Matrix.M[1][3];
    *out = Render::RectF{left, top, left + image->Width, top + image->Height};
    return true;
  }
  // Maps the font's 1024-unit em to twips at the glyph's size; a size of 12 gives 0.234375.
  const float scale = g.GetSize() * 20.0f / 1024.0f;
  FontHandle* handle = found.FontSlot ? Line::SlotFont(*found.FontSlot) : nullptr;
  Font* font = handle ? handle->GetFont() : nullptr;
  float x1 = 0, x2 = float(g.GetAdvance());
  if (g.Flags & LineGlyph::Flag_LineEnd) {
    // A paragraph's end: room for a caret, a third of its advance.
    x2 /= 3;
  } else if (font && g.GetIndex() >= 0) {
    // A glyph with a font uses its ink bounds rather than its advance.
    const Render::RectF box = font->GetGlyphBounds(uint32_t(g.GetIndex()));
    x1 = box.x1 * scale;
    x2 = box.x2 * scale;
  }
  // With no font, or a zero metric, the fallbacks are 960 for ascent and 64 for descent.
  const float ascent = font && font->Ascent != 0 ? font->Ascent : 960.0f;
  const float descent = font && font->Descent != 0 ? font->Descent : 64.0f;
  *out = Render::RectF{left + x1, baseline - ascent * scale, left + x2, baseline + descent * scale};
  return true;
}

}  // namespace Calyxa::Orl
