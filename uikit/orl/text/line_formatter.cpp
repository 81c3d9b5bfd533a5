#include "uikit/orl/text/line_formatter.h"

#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_view.h"

#include <cmath>

namespace Calyxa::Orl {

LineFormatter::LineFormatter(TextView* view, Log* reporter) : view_(view), reporter_(reporter) {}

void LineFormatter::BeginParagraph(const Paragraph* paragraph, int32_t y, float availableWidth, float leftMargin,
                                   float rightMargin, float indent, int32_t leading, uint8_t alignment) {
  paragraph_ = paragraph;
  current_ = FormatPosition(view_, paragraph);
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
  ResetLine();
}

void LineFormatter::ResetLine() {
  glyphs_.Truncate(0);
  penX_ = 0;
  lineStart_ = current_.GetOffset();
}

bool LineFormatter::AddGlyph(const ScratchGlyph& glyph) {
  if (!glyphs_.PushBack(glyph)) return false;
  penX_ += float(glyph.Entry.GetAdvance());
  return true;
}

void LineFormatter::SaveBreakPoint() {
  breakPoint_ = current_;
  breakGlyphs_ = glyphs_.GetSize();
  breakPenX_ = penX_;
}

bool LineFormatter::CheckWrap() {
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
  int32_t ascent = 0, descent = 0;
  uint32_t textLength = 0;
  float width = 0, trailing = 0;
  for (size_t i = 0; i < n; ++i) {
    const ScratchGlyph& g = glyphs_[i];
    if (i == 0 || g.Font != glyphs_[i - 1].Font) ++slots;
    if (i == 0 || g.Color != glyphs_[i - 1].Color) ++slots;
    if (g.Ascent > ascent) ascent = g.Ascent;
    if (g.Descent > descent) descent = g.Descent;
    textLength += g.Entry.GetCharCount();
    // Trailing spaces and the line end take no width.
    const bool blank = (g.Entry.Flags & LineGlyph::Flag_LineEnd) || g.Entry.Index == ' ';
    trailing = blank ? trailing + float(g.Entry.GetAdvance()) : 0;
    width += float(g.Entry.GetAdvance());
  }
  width -= trailing;
  const int32_t lineWidth = int32_t(std::lround(width));
  const uint32_t height = uint32_t(ascent + descent);
  const int64_t position = paragraph_->GetStartPosition() + lineStart_;
  LineBuffer& lines = view_->GetLineBuffer();
  const bool longForm = (view_->GetModeB() & TextView::ModeB_LongForm) ||
                        Line::NeedsLongForm(uint32_t(n), slots, leading_, height, lineWidth, position, textLength);
  Line* line = lines.InsertLine(lines.GetLineCount(), uint32_t(n), slots, longForm);
  if (!line) return false;
  line->SetParagraphId(uint32_t(paragraph_->GetId()));
  line->SetModCount(uint16_t(paragraph_->GetModCounter()));
  line->SetTextPosition(position);
  line->SetTextLength(textLength);
  line->SetY(y_);
  line->SetWidth(lineWidth);
  line->SetHeight(height);
  line->SetAscent(uint32_t(ascent));
  line->SetLeading(leading_);
  const float indent = firstLine_ ? indent_ : 0;
  float x = leftMargin_ + indent;
  switch (alignment_) {
    case ParagraphFormat::Align_Right:
      line->SetAlignment(Line::Align_Right);
      x = available_ - rightMargin_ - width;
      break;
    case ParagraphFormat::Align_Center:
      line->SetAlignment(Line::Align_Center);
      x = leftMargin_ + indent + (available_ - leftMargin_ - indent - rightMargin_ - width) / 2;
      break;
    default:
      break;
  }
  line->SetX(int32_t(std::floor(x)));
  LineGlyph* entries = line->GetGlyphs();
  uint64_t* slot = line->GetSlots();
  for (size_t i = 0; i < n; ++i) {
    const ScratchGlyph& g = glyphs_[i];
    LineGlyph entry = g.Entry;
    const bool font = i == 0 || g.Font != glyphs_[i - 1].Font;
    const bool color = i == 0 || g.Color != glyphs_[i - 1].Color;
    if (font || color) entry.Flags |= LineGlyph::Flag_HasSlots;
    if (font) {
      entry.Flags |= LineGlyph::Flag_FontSlot;
      *slot++ = Line::MakeFontSlot(g.Font);
    }
    if (color) {
      entry.Flags |= LineGlyph::Flag_ColorSlot;
      *slot++ = Line::MakeColorSlot(g.Color);
    }
    entries[i] = entry;
  }
  if (lineWidth > widest_) widest_ = lineWidth;
  y_ += int32_t(height) + leading_;
  firstLine_ = false;
  ResetLine();
  return true;
}

}  // namespace Calyxa::Orl
