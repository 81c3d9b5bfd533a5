#include "uikit/orl/text/line_formatter.h"

#include "uikit/orl/font/font.h"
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
  hyphenWanted_ = false;
  rightToLeft_ = false;
  listener_ = view_->GetListener();
  hostWrap_ = listener_ && (listener_->GetHostFlags() & TextViewListener::Host_WordWrap) && view_->IsWordWrap();
  if (hostWrap_) {
    // The listener sees what is laid out: a composition in its place, a password as its mask.
    const int64_t n = paragraph->GetLengthWithoutTerminator();
    int64_t insertAt = -1;
    uint64_t inserted = 0;
    if (composition && composition->GetLength() > 0) {
      insertAt = int64_t(composition->GetStart()) - paragraph->GetStartPosition();
      if (insertAt < 0 || insertAt > n) {
        insertAt = -1;
      } else {
        inserted = composition->GetLength();
      }
    }
    if (!hostText_.Resize(size_t(n) + size_t(inserted) + 1)) {
      hostWrap_ = false;
    } else {
      const bool mask = view_->IsPassword();
      size_t k = 0;
      for (int64_t i = 0; i <= n; ++i) {
        if (i == insertAt) {
          for (uint64_t j = 0; j < inserted; ++j) {
            const char16_t c = composition->GetChar(j);
            hostText_[k++] = mask && c != 0 ? u'*' : c;
          }
        }
        if (i == n) break;
        const char16_t c = paragraph->GetText()[i];
        hostText_[k++] = mask && c != 0 ? u'*' : c;
      }
      hostText_[k] = 0;
    }
  }
  ResetLine();
}

void LineFormatter::SetReordered(const char16_t* visual, const int64_t* sources, int64_t count) {
  current_.SetReorderedText(ReorderedText(paragraph_, visual, sources, count));
  rightToLeft_ = true;
  if (hostWrap_ && count >= 0 && size_t(count) < hostText_.GetSize()) {
    for (int64_t i = 0; i < count; ++i) hostText_[size_t(i)] = view_->IsPassword() && visual[i] != 0 ? u'*' : visual[i];
  }
  ResetLine();
}

void LineFormatter::ResetLine() {
  glyphs_.Truncate(0);
  penX_ = 0;
  lineStart_ = int64_t(current_.GetAbsolutePosition()) - (paragraph_ ? paragraph_->GetStartPosition() : 0);
  if (hostWrap_) lineStartPosition_ = current_;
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
  if (state_ == State_Placing && hostWrap_ && TryHostWrap()) return true;
  if (state_ == State_ForcedBreak) {
    // The listener's break: the line ends here, after a hyphen when it asked for one.
    ScratchGlyph hyphen;
    float width = 0;
    if (hyphenWanted_ && MakeHyphen(&hyphen, &width)) AddGlyph(hyphen);
    state_ = State_Placing;
    hyphenWanted_ = false;
    breakPoint_ = FormatPosition();
    breakGlyphs_ = 0;
    glyphs_[glyphs_.GetSize() - 1].Entry.Flags |= LineGlyph::Flag_WordWrapBreak;
    FinishLine();
    return false;
  }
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

bool LineFormatter::MakeHyphen(ScratchGlyph* out, float* width) const {
  if (!run_ || !runFont_) return false;
  const int32_t index = runFont_->GetGlyphIndex(u'-');
  if (index < 0) return false;
  const float scale = runTwips_ / 1024.0f;
  // Wide enough for its outline, so that it never reaches into the next line's first glyph.
  const float advance = std::max(runFont_->GetAdvance(uint32_t(index)) * scale,
                                 runFont_->GetGlyphBounds(uint32_t(index)).x2 * scale + 20);
  *out = *run_;
  out->Entry.Index = uint16_t(index);
  out->Entry.SetCharCount(0);
  out->Entry.SetAdvance(int32_t(std::lround(advance)));
  out->Whitespace = false;
  out->Breakable = false;
  out->Tab = false;
  out->Image = nullptr;
  *width = float(out->Entry.GetAdvance());
  return true;
}

bool LineFormatter::TryHostWrap() {
  // Leading entries that cover no character (a bullet) are not the line's text.
  size_t lead = 0;
  float leadPen = 0;
  for (; lead < glyphs_.GetSize() && glyphs_[lead].Entry.GetCharCount() == 0; ++lead) leadPen += float(glyphs_[lead].Entry.GetAdvance());
  uint32_t chars = 0;
  for (size_t i = lead; i < glyphs_.GetSize(); ++i) chars += glyphs_[i].Entry.GetCharCount();
  if (chars == 0 || !hostWidths_.Resize(size_t(chars) + 1)) return false;
  float pen = 0;
  size_t k = 0;
  for (size_t i = lead; i < glyphs_.GetSize(); ++i) {
    const LineGlyph& entry = glyphs_[i].Entry;
    const unsigned n = entry.GetCharCount();
    // Characters an entry stands for beyond its first sit at its end.
    for (unsigned j = 0; j < n; ++j) hostWidths_[k++] = j == 0 ? pen : pen + float(entry.GetAdvance());
    pen += float(entry.GetAdvance());
  }
  hostWidths_[k] = pen;
  const bool haveBreak = !breakPoint_.IsEmpty() && breakGlyphs_ > lead && !breakPoint_.IsAtEnd();
  WordWrapRequest request;
  request.Text = hostText_.GetData();
  request.TextLength = hostText_.GetSize() ? hostText_.GetSize() - 1 : 0;
  request.Widths = hostWidths_.GetData();
  request.LineStart = lineStart_;
  request.LineLength = chars;
  const float indent = firstLine_ ? indent_ : 0;
  request.AvailableWidth = available_ - rightMargin_ - leftMargin_ - indent;
  request.LineWidth = penX_ - leadPen;
  request.WidthToBreak = (haveBreak ? breakPenX_ : penX_) - leadPen;
  ScratchGlyph hyphen;
  if (!MakeHyphen(&hyphen, &request.HyphenWidth)) request.HyphenWidth = 0;
  switch (alignment_) {
    case ParagraphFormat::Align_Right: request.Alignment = WordWrapRequest::Align_Right; break;
    case ParagraphFormat::Align_Center: request.Alignment = WordWrapRequest::Align_Center; break;
    case ParagraphFormat::Align_Justify: request.Alignment = WordWrapRequest::Align_Justify; break;
    default: request.Alignment = WordWrapRequest::Align_Left; break;
  }
  // Offsets as the line's start counts them: shown units from the paragraph's start.
  const int64_t proposed = haveBreak ? int64_t(breakPoint_.GetAbsolutePosition()) - paragraph_->GetStartPosition()
                                     : lineStart_ + int64_t(chars);
  request.BreakPosition = proposed;
  if (!listener_->OnWordWrap(view_, &request)) return false;
  // At least one character stays on the line, and the break lies within what was placed: a
  // listener cannot make the formatter loop or run past the line.
  const int64_t at = std::clamp<int64_t>(request.BreakPosition, lineStart_ + 1, lineStart_ + int64_t(chars));
  const bool hyphenate = (request.ResultFlags & WordWrapRequest::Flag_Hyphen) != 0;
  if (at == proposed && !hyphenate) return false;
  // Lay the line out again from its start, up to the listener's break.
  current_ = lineStartPosition_;
  glyphs_.Truncate(lead);
  penX_ = leadPen;
  placed_ -= chars;
  forcedCount_ = placed_ + uint32_t(at - lineStart_);
  state_ = State_ForcedBreak;
  hyphenWanted_ = hyphenate;
  breakPoint_ = FormatPosition();
  breakGlyphs_ = 0;
  return true;
}

void LineFormatter::ReorderLine() {
  size_t n = glyphs_.GetSize();
  if (n > 0 && (glyphs_[n - 1].Entry.Flags & LineGlyph::Flag_LineEnd)) --n;
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) std::swap(glyphs_[i], glyphs_[j - 1]);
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
  if (rightToLeft_) ReorderLine();
  float x = leftMargin_ + indent;
  // Without a width to align to (it follows the text) the view places the line after the pass.
  const bool bounded = available_ < 1e29f;
  switch (bounded ? alignment_ : uint8_t(ParagraphFormat::Align_Left)) {
    case ParagraphFormat::Align_Right:
      line->SetAlignment(Line::Align_Right);
      // A right-to-left line wider than the field keeps its right edge at the field's.
      x = std::round(available_) - float(lineWidth);
      if (!rightToLeft_) x = std::max(0.0f, x);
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
