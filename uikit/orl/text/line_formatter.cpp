#include "uikit/orl/text/line_formatter.h"

#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl {

LineFormatter::LineFormatter(TextView* view, Log* reporter) : view_(view), reporter_(reporter) {}

void LineFormatter::BeginParagraph(const Paragraph* paragraph, int32_t y, float availableWidth, float leftMargin,
                                   float rightMargin, float indent, int32_t leading, uint8_t alignment,
                                   CompositionSource* composition, int64_t shownStart) {
  paragraph_ = paragraph;
  current_ = FormatPosition(view_, paragraph, composition);
  shownStart_ = shownStart >= 0 ? shownStart : paragraph->GetStartPosition();
  breakPoint_ = FormatPosition();
  breakGlyphs_ = 0;
  y_ = y;
  available_ = availableWidth;
  leftMargin_ = leftMargin;
  rightMargin_ = rightMargin;
  indent_ = indent;
  leading_ = leading;
  alignment_ = alignment;
  firstLine_ = true;
  forcedBreakPending_ = false;
  state_ = State_Placing;
  placed_ = 0;
  tabsBeforeLine_ = 0;
  ResetLine();
}

void LineFormatter::ResetLine() {
  glyphs_.Truncate(0);
  penX_ = 0;
  lineStart_ = int64_t(current_.GetAbsolutePosition()) - (paragraph_ ? paragraph_->GetStartPosition() : 0);
}

void LineFormatter::AdjustLastAdvance(int32_t delta) {
  if (glyphs_.GetSize() == 0 || delta == 0) return;
  LineGlyph& entry = glyphs_[glyphs_.GetSize() - 1].Entry;
  entry.SetAdvance(entry.GetAdvance() + delta);
  penX_ += float(delta);
}

uint32_t LineFormatter::GetTabsUsed() const {
  uint32_t n = tabsBeforeLine_;
  for (size_t i = 0; i < glyphs_.GetSize(); ++i) n += glyphs_[i].Tab ? 1 : 0;
  return n;
}

void LineFormatter::SaveBreakPoint() {
  breakPoint_ = current_;
  breakGlyphs_ = glyphs_.GetSize();
  breakPenX_ = penX_;
}

bool LineFormatter::CheckWrapSlow() {
  const float indent = firstLine_ ? indent_ : 0;
  bool needed = false;
  if (state_ == State_Placing) {
    needed = view_->IsWordWrap() && !forcedBreakPending_ && penX_ + extent_ + leftMargin_ + indent > available_ - rightMargin_;
  } else if (state_ == State_ForcedBreak) {
    needed = placed_ == forcedCount_;
  }
  // A glyph alone on its line stays there: no later line would take it either.
  if (!needed || glyphs_.GetSize() == 0) return false;
  penX_ = 0;
  bool usedBreak = false;
  if (!breakPoint_.IsEmpty() && breakGlyphs_ > 0 && !breakPoint_.IsAtEnd()) {
    glyphs_.Truncate(breakGlyphs_);
    current_ = breakPoint_;
    forcedBreakPending_ = false;
    usedBreak = true;
  }
  breakPoint_ = FormatPosition();
  breakGlyphs_ = 0;
  // The line ends after its last glyph.
  glyphs_[glyphs_.GetSize() - 1].Entry.Flags |= LineGlyph::Flag_WordWrapBreak;
  FinishLine();
  return usedBreak;
}

bool LineFormatter::FinishLine() {
  const size_t n = glyphs_.GetSize();
  uint32_t slots = 0;
  int32_t ascent = 0, descent = 0, fontLeading = 0;
  uint32_t textLength = 0;
  // Advances are whole numbers below 2^16: up to 255 of them add up exactly in a float, so an
  // integer sum gives the same width with no float add per glyph.
  const bool exact = n <= 255;
  float width = 0, trailing = 0;
  int32_t widthSum = 0, trailingSum = 0;
  uint32_t blanks = 0, trailingBlanks = 0, tabs = 0;
  for (size_t i = 0; i < n; ++i) {
    const ScratchGlyph& g = glyphs_[i];
    if (i == 0 || g.Font != glyphs_[i - 1].Font) ++slots;
    if (i == 0 || g.Color != glyphs_[i - 1].Color) ++slots;
    if (g.Image) ++slots;
    if (g.Ascent > ascent) ascent = g.Ascent;
    if (g.Descent > descent) descent = g.Descent;
    if (g.Leading > fontLeading) fontLeading = g.Leading;
    textLength += g.Entry.GetCharCount();
    tabs += g.Tab ? 1 : 0;
    // Trailing blanks and the line end take no width and are never stretched.
    const bool lineEnd = (g.Entry.Flags & LineGlyph::Flag_LineEnd) != 0;
    const bool blank = lineEnd || g.Breakable;
    if (g.Whitespace && !lineEnd) ++blanks;
    trailingBlanks = g.Breakable && !lineEnd ? trailingBlanks + 1 : (lineEnd ? trailingBlanks : 0);
    const int32_t advance = g.Entry.GetAdvance();
    if (exact) {
      trailingSum = blank ? trailingSum + advance : 0;
      widthSum += advance;
    } else {
      trailing = blank ? trailing + float(advance) : 0;
      width += float(advance);
    }
  }
  if (exact) {
    width = float(widthSum);
    trailing = float(trailingSum);
  }
  tabsBeforeLine_ += tabs;
  width -= trailing;
  const bool endsParagraph = n > 0 && (glyphs_[n - 1].Entry.Flags & LineGlyph::Flag_LineEnd);
  const float indent = firstLine_ ? indent_ : 0;
  // Justification widens the inner blanks so that the line reaches the right margin; the
  // paragraph's last line and the trailing blanks keep their widths.
  int32_t extra = 0;
  if (alignment_ == ParagraphFormat::Align_Justify && view_->IsWordWrap() && !endsParagraph && blanks > trailingBlanks) {
    const float room = available_ - 30 - rightMargin_ - leftMargin_ - indent - std::round(width);
    if (room > 0) extra = int32_t(room);
  }
  if (extra > 0) {
    const int32_t each = extra / int32_t(blanks - trailingBlanks);
    uint32_t seen = 0;
    for (size_t i = 0; i < n && seen < blanks - trailingBlanks; ++i) {
      ScratchGlyph& g = glyphs_[i];
      if (!g.Whitespace || (g.Entry.Flags & LineGlyph::Flag_LineEnd)) continue;
      ++seen;
      g.Entry.SetAdvance(g.Entry.GetAdvance() + each);
      g.Entry.Flags |= LineGlyph::Flag_JustifyPoint;
    }
    width += float(extra);
  }
  // Right and centred lines keep their right margin inside their width.
  if (alignment_ == ParagraphFormat::Align_Right || alignment_ == ParagraphFormat::Align_Center) width += rightMargin_;
  if (width < 0) width = 0;
  const int32_t lineWidth = int32_t(std::lround(width));
  const int32_t lineLeading = leading_ != kFontLeading ? leading_ : fontLeading;
  const uint32_t height = uint32_t(ascent + descent);
  const int64_t position = shownStart_ + lineStart_;
  LineBuffer& lines = view_->GetLineBuffer();
  const bool longForm = (view_->GetModeB() & TextView::ModeB_LongForm) ||
                        Line::NeedsLongForm(uint32_t(n), slots, lineLeading, height, lineWidth, position, textLength);
  Line* line = lines.InsertLine(insertAt_, uint32_t(n), slots, longForm);
  if (!line) return false;
  ++insertAt_;
  line->SetParagraphId(uint32_t(paragraph_->GetId()));
  line->SetModCount(uint16_t(paragraph_->GetModCounter()));
  line->SetTextPosition(position);
  line->SetTextLength(textLength);
  line->SetY(y_);
  line->SetWidth(lineWidth);
  line->SetHeight(height);
  line->SetAscent(uint32_t(ascent));
  line->SetLeading(lineLeading);
  float x = leftMargin_ + indent;
  // Without a width to align to (it follows the text) the view places the line after the pass.
  const bool bounded = available_ < 1e29f;
  switch (bounded ? alignment_ : uint8_t(ParagraphFormat::Align_Left)) {
    case ParagraphFormat::Align_Right:
      line->SetAlignment(Line::Align_Right);
      x = std::max(0.0f, std::round(available_) - float(lineWidth));
      break;
    case ParagraphFormat::Align_Center:
      line->SetAlignment(Line::Align_Center);
      // A line wider than the field starts at its left edge.
      x = std::max(0.0f, leftMargin_ + std::round((available_ - leftMargin_) * 0.5f - float(lineWidth / 2)));
      break;
    default:
      break;
  }
  if (!bounded && alignment_ == ParagraphFormat::Align_Right) line->SetAlignment(Line::Align_Right);
  if (!bounded && alignment_ == ParagraphFormat::Align_Center) line->SetAlignment(Line::Align_Center);
  line->SetX(int32_t(std::floor(x)));
  LineGlyph* entries = line->GetGlyphs();
  uint64_t* slot = line->GetSlots();
  for (size_t i = 0; i < n; ++i) {
    const ScratchGlyph& g = glyphs_[i];
    LineGlyph entry = g.Entry;
    const bool font = i == 0 || g.Font != glyphs_[i - 1].Font;
    const bool color = i == 0 || g.Color != glyphs_[i - 1].Color;
    if (font || color || g.Image) entry.Flags |= LineGlyph::Flag_HasSlots;
    if (font) {
      entry.Flags |= LineGlyph::Flag_FontSlot;
      *slot++ = Line::MakeFontSlot(g.Font);
    }
    if (color) {
      entry.Flags |= LineGlyph::Flag_ColorSlot;
      *slot++ = Line::MakeColorSlot(g.Color);
    }
    if (g.Image) {
      entry.Flags |= LineGlyph::Flag_ImageSlot;
      *slot++ = Line::MakeImageSlot(g.Image);
    }
    entries[i] = entry;
  }
  const int32_t reach = int32_t(std::lround(leftMargin_ + indent)) + lineWidth;
  if (reach > widest_) widest_ = reach;
  y_ += int32_t(height) + lineLeading;
  firstLine_ = false;
  ResetLine();
  return true;
}

}  // namespace Calyxa::Orl
