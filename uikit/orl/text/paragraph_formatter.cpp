#include "uikit/orl/text/paragraph_formatter.h"

#include "uikit/kernel/line_break.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_formatter.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Calyxa::Orl {

namespace {

// Sizes and spacings come from the text's HTML: an advance past the twips an int holds
// saturates, and one that is not a number counts as none.
int32_t RoundTwips(float twips) {
  if (twips != twips) return 0;
  const float r = twips < 0 ? twips - 0.5f : twips + 0.5f;
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r <= -2147483648.0f) return INT32_MIN;
  return int32_t(r);
}

bool IsLineEnd(char16_t code) { return code == 10 || code == 13 || code == 0; }

// What a font at a size gives the ASCII characters (glyph, advance, whether it draws anything),
// asked of the font once per character code rather than once per character of the text. A few
// font-and-size pairs are kept, so that runs switching between two formats keep theirs.
class AsciiMetrics {
 public:
  struct Glyph {
    int32_t Index;
    float Advance;  // twips at the size
    bool Empty;  // no outline: drawn invisible
  };

  void Select(Font* font, float twips) {
    for (Table& t : tables_) {
      if (t.Face == font && t.Twips == twips && t.Face) {
        current_ = &t;
        return;
      }
    }
    current_ = &tables_[next_];
    next_ = (next_ + 1) % kTables;
    current_->Face = font;
    current_->Twips = twips;
    current_->Known.fill(false);
  }
  // Only for a code below 128 while a font is selected.
  const Glyph& Get(char16_t code) {
    Table& t = *current_;
    if (!t.Known[code]) {
      Glyph& g = t.Glyphs[code];
      g.Index = t.Face->GetGlyphIndex(code);
      g.Advance = g.Index >= 0 ? t.Face->GetAdvance(uint32_t(g.Index)) * t.Twips / 1024.0f : 0;
      g.Empty = g.Index >= 0 && t.Face->GetGlyphBounds(uint32_t(g.Index)).IsEmpty();
      t.Known[code] = true;
    }
    return t.Glyphs[code];
  }

 private:
  static constexpr size_t kTables = 4;
  struct Table {
    Font* Face = nullptr;
    float Twips = 0;
    std::array<bool, 128> Known{};
    std::array<Glyph, 128> Glyphs;
  };
  std::array<Table, kTables> tables_;
  Table* current_ = nullptr;
  size_t next_ = 0;
};

const std::array<bool, 128>& AsciiBreakSpaces() {
  static const auto table = [] {
    std::array<bool, 128> t{};
    for (uint32_t c = 0; c < 128; ++c) t[c] = LineBreak::IsBreakSpace(c);
    return t;
  }();
  return table;
}

bool IsBreakSpace(char16_t c) { return c < 128 ? AsciiBreakSpaces()[c] : LineBreak::IsBreakSpace(c); }

// The line-break test, with the common case of two ASCII characters answered from a table (no
// ASCII character has a kinsoku rule or breaks anywhere).
bool CanBreakBetween(char16_t previous, char16_t next) {
  static const std::array<bool, 128>& kAsciiSpace = AsciiBreakSpaces();
  if (previous < 128 && next < 128) {
    return previous != 0 && (kAsciiSpace[previous] || previous == '-') && !kAsciiSpace[next];
  }
  return LineBreak::CanBreakBetween(LineBreak::Mode_NoBreakRules, previous, next);
}

// Combining marks sit on the character before them and take no room of their own.
bool IsNonSpacingMark(char16_t c) {
  // Below the first block of marks: Latin letters and the control codes, the usual case.
  if (c < 0x0300) return false;
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) ||
         (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0x302A && c <= 0x302F) || (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Ascent and descent of a font that gives none: 960 and 64 units of the 1024-unit em.
LineFormatter::ScratchGlyph MakeTemplate(FontHandle* handle, const TextFormat& format, float twips) {
  Font* font = handle ? handle->GetFont() : nullptr;
  LineFormatter::ScratchGlyph tmpl{};
  tmpl.Font = handle;
  tmpl.Color = format.GetColor();
  const float ascent = font && font->Ascent != 0 ? font->Ascent : 960.0f;
  const float descent = font && font->Descent != 0 ? font->Descent : 64.0f;
  tmpl.Ascent = int32_t(std::lround(ascent * twips / 1024.0f));
  tmpl.Descent = int32_t(std::lround(descent * twips / 1024.0f));
  tmpl.Leading = font ? int32_t(std::lround(font->Leading * twips / 1024.0f)) : 0;
  tmpl.Entry.SetSize(twips / 20.0f);
  tmpl.Entry.SetCharCount(1);
  if (format.IsUnderline()) tmpl.Entry.Flags |= LineGlyph::Flag_Underline;
  if (format.HasUrl()) tmpl.Entry.Flags |= LineGlyph::Flag_Link;
  return tmpl;
}

// A tab reaches the paragraph's next unused tab stop, or else the next multiple of the default
// interval (about two ems) strictly past the pen.
float TabAdvance(const LineFormatter& formatter, const uint32_t* stops, uint32_t count, float twips) {
  const float pen = formatter.GetPenX();
  const uint32_t used = formatter.GetTabsUsed();
  if (stops && used < count) {
    const float to = float(stops[used]) * 20 - pen;
    return to > 0 ? to : 0;
  }
  const float pixels = twips / 20.0f;
  const float interval = 8.0f * std::floor((2.0f * pixels + 8.0f) / 8.0f) * 20.0f;
  if (interval <= 0) return 0;
  return (std::floor(pen / interval) + 1) * interval - pen;
}

// More than a terminator. A paragraph of two or more units has text without a look at the text
// itself (one cache miss less per kept paragraph).
bool HasText(const Paragraph& paragraph) { return paragraph.GetLength() > 1 || !paragraph.IsEmpty(); }

// Where a paragraph's text starts and how far its first line is indented, in twips. A bullet
// hangs 300 twips left of the text, which starts 700 twips in.
void Margins(const ParagraphFormat* pf, float* left, float* indent) {
  const bool bullet = pf && pf->IsBullet();
  *left = bullet ? 700.0f : 0.0f;
  if (pf) *left += float(pf->GetLeftMargin() + pf->GetBlockIndent()) * 20;
  *indent = bullet ? -300.0f : pf ? float(pf->GetIndent()) * 20 : 0;
}

// The ids of the document's paragraphs, to tell the lines of paragraphs it no longer has. Ids
// come from a counter, so they usually span a range not much wider than the paragraphs: a bit per
// id in that range answers each line in constant time. Ids spread wider fall back to a sorted
// list.
class ParagraphIdSet {
 public:
  // False when the paragraphs' ids cannot tell them apart (then no line is kept).
  bool Build(const StyledText& document) {
    const size_t count = document.GetParagraphCount();
    if (count == 0) {
      empty_ = true;
      return true;
    }
    for (size_t i = 0; i < count; ++i) {
      const uint32_t id = uint32_t(document.GetParagraph(i)->GetId());
      low_ = std::min(low_, id);
      high_ = std::max(high_, id);
    }
    const uint64_t span = uint64_t(high_) - low_ + 1;
    dense_ = span / 64 <= 4 * uint64_t(count) + 64;
    if (dense_) {
      bits_.assign(size_t(span / 64 + 1), 0);
      for (size_t i = 0; i < count; ++i) {
        const uint32_t at = uint32_t(document.GetParagraph(i)->GetId()) - low_;
        uint64_t& word = bits_[at >> 6];
        const uint64_t bit = uint64_t(1) << (at & 63);
        if (word & bit) return false;
        word |= bit;
      }
      return true;
    }
    ids_.reserve(count);
    for (size_t i = 0; i < count; ++i) ids_.push_back(uint32_t(document.GetParagraph(i)->GetId()));
    std::sort(ids_.begin(), ids_.end());
    return std::adjacent_find(ids_.begin(), ids_.end()) == ids_.end();
  }
  bool Contains(uint32_t id) const {
    if (empty_) return false;
    if (!dense_) return std::binary_search(ids_.begin(), ids_.end(), id);
    if (id < low_ || id > high_) return false;
    const uint32_t at = id - low_;
    return (bits_[at >> 6] >> (at & 63) & 1) != 0;
  }

 private:
  uint32_t low_ = UINT32_MAX, high_ = 0;
  bool empty_ = false;
  bool dense_ = false;
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> ids_;
};

// The image substitution whose text stands at the offset: the longest that matches; null when
// none does.
ImageDesc* FindSubstitution(const TextView& view, const Paragraph& paragraph, int64_t offset, uint32_t* covers) {
  const char16_t* text = paragraph.GetText() + offset;
  const int64_t room = paragraph.GetLengthWithoutTerminator() - offset;
  ImageDesc* found = nullptr;
  uint32_t longest = 0;
  for (size_t i = 0; i < view.GetImageSubstitutionCount(); ++i) {
    const ImageSubstitution& s = view.GetImageSubstitution(i);
    if (s.Length <= longest || int64_t(s.Length) > room || s.Text[0] != text[0] || !s.Image) continue;
    if (std::equal(s.Text, s.Text + s.Length, text)) {
      found = s.Image;
      longest = s.Length;
    }
  }
  *covers = longest;
  return found;
}

}  // namespace

void ParagraphFormatter::ReorderParagraph(const Paragraph* paragraph, LineFormatter* formatter, BidiBuffers* buffers) {
  // The terminator stays where it is: only the text before it is reordered.
  const int64_t n = paragraph->GetLengthWithoutTerminator();
  if (n <= 0) return;
  const size_t count = size_t(n);
  // Grown for the longest paragraph of the pass, zeroed for each.
  if (buffers->Visual.size() < count) {
    buffers->Visual.resize(count);
    buffers->Map.resize(count);
    buffers->Levels.resize(count);
    buffers->Sources.resize(count);
  }
  std::fill_n(buffers->Visual.begin(), count, char16_t(0));
  std::fill_n(buffers->Map.begin(), count, 0u);
  std::fill_n(buffers->Levels.begin(), count, uint8_t(0));
  if (!view_->GetListener()->ReorderParagraph(paragraph->GetText(), count, buffers->Visual.data(), buffers->Map.data(),
                                               buffers->Levels.data())) {
    return;
  }
  // An offset outside the paragraph takes no format of it.
  for (size_t i = 0; i < count; ++i) buffers->Sources[i] = buffers->Map[i] < count ? int64_t(buffers->Map[i]) : -1;
  formatter->SetReordered(buffers->Visual.data(), buffers->Sources.data(), n);
  view_->SetModeD(TextView::ModeD_BidiActive, true);
}

bool ParagraphFormatter::Format() {
  LineBuffer& lines = view_->GetLineBuffer();
  StyledText* document = view_->GetDocument();
  // Lines of paragraphs that did not change since the last pass are kept (moved to where their
  // paragraph now starts) unless a setting of the view changed them all; auto-fit scales lines in
  // place, so they never outlive its pass.
  // The lines of paragraphs the document no longer has go as the pass meets them.
  ParagraphIdSet known;
  const bool keepLines =
      document && !view_->NeedsFullFormat() && ((view_->GetModeB() >> 4) & 3) == 0 && known.Build(*document);
  if (!keepLines) lines.RemoveLines(0, lines.GetLineCount());
  const Render::RectF& rect = view_->GetViewRect();
  lines.SetViewRect(Render::RectF{rect.x1 + 40, rect.y1 + 40, rect.x2 - 40, rect.y2 - 40});
  // A field whose width follows its text breaks only at line ends.
  const bool widthFollows = (view_->GetModeA() & TextView::ModeA_AutoSize) && (view_->GetModeA() & TextView::ModeA_AutoSizeWidth);
  const float available = widthFollows ? 1e30f : rect.x2 - rect.x1 - 80;
  view_->SetTextSize(0, 0);
  if (!document) return true;
  // The cache is keyed by format identity; a format that died may come back at the same address.
  view_->GetFontHandleCache().Clear();

  LineFormatter formatter(view_, view_->GetReporter());
  const TextFormat* defaultFormat = document->GetDefaultTextFormat();
  const ParagraphFormat* defaultParagraph = document->GetDefaultParagraphFormat();
  int32_t y = 0;
  bool ok = true;
  const TextFormat* lastFormat = nullptr;
  bool haveTemplate = false;
  FontHandle* handle = nullptr;
  Font* font = nullptr;
  float twips = 240, spacing = 0;
  bool kerning = false;
  const bool wordWrap = view_->IsWordWrap();
  FontSlot slot;
  auto ascii = std::make_unique<AsciiMetrics>();
  // On the heap, not in registers: the per-glyph copy of it then reads memory written long
  // before rather than a stack copy whose fields were just spilled (a stalled store forward).
  auto heldTemplate = std::make_unique<LineFormatter::ScratchGlyph>();
  LineFormatter::ScratchGlyph& tmpl = *heldTemplate;
  const bool editable = view_->IsEditable();
  // The listener's reordering, asked paragraph by paragraph.
  TextViewListener* listener = view_->GetListener();
  const bool bidi = listener && (listener->GetHostFlags() & TextViewListener::Host_Bidi) &&
                    (view_->GetModeC() & TextView::ModeC_BidiText);
  BidiBuffers bidiBuffers;
  if (!keepLines) view_->SetModeD(TextView::ModeD_BidiActive, false);
  // An input method's composition is laid out in place, inside the paragraph that holds its
  // position; the paragraphs after it start that much later as shown.
  TextEditor* editor = view_->GetEditor();
  CompositionSource* composition = editor ? editor->GetComposition() : nullptr;
  const bool substitutions = view_->GetImageSubstitutionCount() > 0 && !view_->IsPassword();
  const int64_t lastHolder = view_->GetCompositionParagraph();
  int64_t holder = -1;
  for (size_t p = 0; p < document->GetParagraphCount() && ok; ++p) {
    const Paragraph* paragraph = document->GetParagraph(p);
    const ParagraphFormat* pf = paragraph->GetFormat() ? paragraph->GetFormat() : defaultParagraph;
    // Lines of an unchanged paragraph are kept without a look at its settings.
    const uint16_t mod = uint16_t(paragraph->GetModCounter());
    const uint32_t id = uint32_t(paragraph->GetId());
    uint32_t at = formatter.GetInsertIndex();
    if (keepLines) {
      uint32_t lost = 0;
      while (at + lost < lines.GetLineCount() && !known.Contains(lines.GetLine(at + lost)->GetParagraphId())) ++lost;
      if (lost > 0) lines.RemoveLines(at, lost);
    }
    // The paragraph that shows the composition, or showed it at the last pass, is laid out again:
    // its text did not change, but what is shown in it did.
    const bool holdsComposition =
        composition && int64_t(composition->GetStart()) >= paragraph->GetStartPosition() &&
        int64_t(composition->GetStart()) < paragraph->GetStartPosition() + paragraph->GetLength();
    if (holdsComposition) holder = int64_t(id);
    if (keepLines && at < lines.GetLineCount() && lines.GetLine(at)->GetParagraphId() == id) {
      if (lines.GetLine(at)->GetModCount() == mod && !holdsComposition && int64_t(id) != lastHolder) {
        // Unchanged: the lines move with their paragraph's start and the running height.
        const int64_t shown = composition ? int64_t(editor->MapPastComposition(uint64_t(paragraph->GetStartPosition()), false))
                                          : paragraph->GetStartPosition();
        const int64_t shift = shown - lines.GetLine(at)->GetTextPosition();
        int32_t lineY = y;
        bool first = true;
        for (; at < lines.GetLineCount() && lines.GetLine(at)->GetParagraphId() == id; ++at) {
          Line* line = lines.GetLine(at);
          line->SetTextPosition(line->GetTextPosition() + shift);
          line->SetY(lineY);
          lineY += int32_t(line->GetHeight()) + line->GetLeading();
          const bool aligned = line->GetAlignment() != Line::Align(0);
          if (aligned) {
            float left, indent;
            Margins(pf, &left, &indent);
            formatter.Widen(int32_t(std::lround(left + (first ? indent : 0))) + line->GetWidth());
          } else {
            formatter.Widen(line->GetX() + line->GetWidth());
          }
          first = false;
        }
        formatter.SetInsertIndex(at);
        if (HasText(*paragraph) || editable) y = lineY;
        continue;
      }
      uint32_t stale = 0;
      while (at + stale < lines.GetLineCount() && lines.GetLine(at + stale)->GetParagraphId() == id) ++stale;
      lines.RemoveLines(at, stale);
    }
    const bool bullet = pf && pf->IsBullet();
    float left, indent;
    Margins(pf, &left, &indent);
    const float right = pf ? float(pf->GetRightMargin()) * 20 : 0;
    const int32_t leading =
        pf && pf->IsPresent(ParagraphFormat::Present_Leading) ? int32_t(pf->GetLeading()) * 20 : LineFormatter::kFontLeading;
    // A field whose width follows its text has no width to justify to; its right and centred
    // lines are placed once the width is known.
    uint8_t align = !pf ? 0 : uint8_t(pf->GetAlignment());
    if (widthFollows && align == ParagraphFormat::Align_Justify) align = ParagraphFormat::Align_Left;
    uint32_t tabCount = 0;
    const uint32_t* tabStops = pf ? pf->GetTabStops(&tabCount) : nullptr;
    CompositionSource* here = holdsComposition ? composition : nullptr;
    int64_t shownStart = paragraph->GetStartPosition();
    if (composition) shownStart = int64_t(editor->MapPastComposition(uint64_t(shownStart), false));
    formatter.BeginParagraph(paragraph, y, available, left, right, indent, leading, align, here, shownStart);
    // A paragraph that shows a composition is laid out in its own order.
    if (bidi && !here) ReorderParagraph(paragraph, &formatter, &bidiBuffers);
    FormatPosition& position = formatter.GetCurrent();
    char16_t previous = 0;
    bool previousKerning = false;
    if (bullet && !position.IsAtEnd()) {
      const FormatPosition::Char& first = position.GetCurrentChar();
      const TextFormat* format = first.Format ? first.Format : defaultFormat;
      FontHandle* bulletHandle = format ? view_->ResolveFont(&slot, *format) : nullptr;
      Font* bulletFont = bulletHandle ? bulletHandle->GetFont() : nullptr;
      if (bulletFont) {
        const float size = view_->GetFontSize(*format, bulletHandle);
        LineFormatter::ScratchGlyph glyph = MakeTemplate(bulletHandle, *format, size * 20.0f);
        const int32_t index = bulletFont->GetGlyphIndex(0x2022);
        glyph.Entry.Index = index < 0 ? uint16_t(0xffff) : uint16_t(index);
        glyph.Entry.SetSize(size * 2.0f / 3.0f);
        glyph.Entry.SetCharCount(0);
        glyph.Entry.SetAdvance(300);
        if (index < 0) glyph.Entry.Flags |= LineGlyph::Flag_Invisible;
        ok = formatter.AddGlyph(glyph);
      }
    }
    for (; ok;) {
      if (position.IsAtEnd()) {
        if (formatter.GetGlyphCount() > 0) ok = formatter.FinishLine();
        break;
      }
      const FormatPosition::Char& ch = position.GetCurrentChar();
      const char16_t code = ch.Code;
      const TextFormat* format = ch.Format ? ch.Format : defaultFormat;
      // What a format gives every glyph is worked out once per run of that format.
      if (format != lastFormat || !haveTemplate) {
        // Held while it is the cached one, so that its address cannot come back as another.
        if (format) const_cast<TextFormat*>(format)->AddRef();
        if (lastFormat) const_cast<TextFormat*>(lastFormat)->Release();
        lastFormat = format;
        haveTemplate = true;
        // A NUL draws nothing: its run's font is not worth a report.
        handle = format ? view_->ResolveFont(&slot, *format, code == 0) : nullptr;
        font = handle ? handle->GetFont() : nullptr;
        twips = format ? view_->GetFontSize(*format, handle) * 20.0f : 240.0f;
        spacing = format && format->IsPresent(TextFormat::Present_LetterSpacing) ? format->GetLetterSpacing() : 0;
        kerning = format && format->IsKerning();
        if (font) ascii->Select(font, twips);
        if (format) {
          tmpl = MakeTemplate(handle, *format, twips);
        } else {
          tmpl = LineFormatter::ScratchGlyph{};
          tmpl.Entry.SetCharCount(1);
        }
        formatter.SetRun(&tmpl, font, twips);
      }
      // Break opportunities sit between two characters: after blanks and hyphens, around ideographs.
      if (wordWrap && CanBreakBetween(previous, code))
        formatter.SaveBreakPoint();
      // The glyph is written straight into the scratch line once it is known to stay there.
      ImageDesc* image = nullptr;
      uint32_t covers = 1;
      int32_t ascent = tmpl.Ascent, descent = tmpl.Descent;
      bool tab = false;
      const bool composing = here && position.IsInComposition();
      const bool lineEnd = IsLineEnd(code) && !composing;
      // Text the view shows as an image: one entry for all its characters.
      if (substitutions && !lineEnd && !composing) {
        image = FindSubstitution(*view_, *paragraph, position.GetOffset(), &covers);
        if (!image) covers = 1;
      }
      int32_t index = -1;
      float advance = 0;
      bool emptyGlyph = false;
      if (lineEnd) {
        // The terminator is half a blank wide, so that a caret after the text has room.
        index = font ? font->GetGlyphIndex(u' ') : -1;
        advance = index >= 0 ? font->GetAdvance(uint32_t(index)) * twips / 1024.0f / 2 : 0;
      } else if (image || (image = format && code != 0 ? format->GetImageDesc() : nullptr) != nullptr) {
        // An inline image: no glyph, its width and 40 twips of room.
        advance = std::round(image->Width) + 40;
        const float imageAscent = -image->Matrix.M[1][3];
        ascent = std::max(ascent, int32_t(std::lround(imageAscent)));
        descent = std::max(descent, int32_t(std::lround(image->Height - imageAscent)));
      } else if (code == u'\t') {
        advance = TabAdvance(formatter, tabStops, tabCount, twips);
        tab = formatter.GetTabsUsed() < tabCount;
      } else if (font && code < 128) {
        const AsciiMetrics::Glyph& g = ascii->Get(code);
        index = g.Index;
        if (index < 0 && format) view_->ReportMissingGlyph(*format, handle, code);
        advance = g.Advance;
        emptyGlyph = g.Empty;
      } else if (font) {
        index = font->GetGlyphIndex(code);
        // A no-break space is drawn as a blank when the font has no glyph of its own.
        if (index < 0 && code == 0xA0) index = font->GetGlyphIndex(u' ');
        if (index < 0 && format) view_->ReportMissingGlyph(*format, handle, code);
        if (index >= 0 && !IsNonSpacingMark(code)) advance = font->GetAdvance(uint32_t(index)) * twips / 1024.0f;
        emptyGlyph = index >= 0 && font->GetGlyphBounds(uint32_t(index)).IsEmpty();
      }
      if (!lineEnd && !image) advance += spacing;
      const int32_t rounded = RoundTwips(advance);
      // Kerning moves the glyph before this one; it is undone with that glyph if the line breaks here.
      if (previousKerning && font && previous != 0 && !lineEnd && !image) {
        const float k = font->GetKerningAdjustment(previous, code) * twips / 1024.0f;
        formatter.AdjustLastAdvance(int32_t(std::lround(k)));
      }
      formatter.SetExtent(float(rounded));
      const size_t placedOnLine = formatter.GetGlyphCount();
      // A blank at the end of a line hangs past the margin: it takes no width there, so it never
      // pushes the word before it onto the next line.
      const bool hangs = !image && code != u'\t' && IsBreakSpace(code);
      // A new line takes the character again: a tab's advance depends on the pen.
      if (!lineEnd && !hangs && (formatter.CheckWrap() || formatter.GetGlyphCount() < placedOnLine)) {
        previous = 0;
        previousKerning = false;
        continue;
      }
      // Only an empty paragraph takes its height from the terminator's font.
      const bool noHeight = lineEnd && formatter.GetGlyphCount() > 0;
      LineFormatter::ScratchGlyph* glyph = formatter.AppendGlyph(tmpl);
      ok = glyph != nullptr;
      if (glyph) {
        glyph->Image = image;
        glyph->Tab = tab;
        glyph->Ascent = noHeight ? 0 : ascent;
        glyph->Descent = noHeight ? 0 : descent;
        if (noHeight) glyph->Leading = 0;
        glyph->Entry.Index = index < 0 ? uint16_t(0xffff) : uint16_t(index);
        glyph->Entry.SetAdvance(rounded);
        // An image stands on a blank of the text but is no blank of the line.
        const bool blank = !image && (code == u'\t' || code == 0xA0 || IsBreakSpace(code));
        glyph->Whitespace = blank;
        glyph->Breakable = blank && code != 0xA0;
        if ((index < 0 && !image) || emptyGlyph || lineEnd || code == u'\t') glyph->Entry.Flags |= LineGlyph::Flag_Invisible;
        if (lineEnd) glyph->Entry.Flags |= LineGlyph::Flag_LineEnd;
        if (composing) glyph->Entry.Flags |= LineGlyph::Flag_Composition;
        if (covers != 1) glyph->Entry.SetCharCount(covers);
        formatter.CommitGlyph();
      }
      // One unit is the usual step, and the cursor's inline one.
      if (covers == 1) {
        position.Advance(1);
        formatter.CountPlaced(1);
      } else {
        position.Advance(covers);
        formatter.CountPlaced(covers);
      }
      if (lineEnd) {
        if (ok) ok = formatter.FinishLine();
        break;
      }
      previous = code;
      previousKerning = kerning && !image;
    }
    // The empty paragraph after a final break gets its line (the caret goes there) but no
    // height of a read-only field's text.
    if (HasText(*paragraph) || editable) y = formatter.GetNextY();
  }
  if (lastFormat) const_cast<TextFormat*>(lastFormat)->Release();
  if (formatter.GetInsertIndex() < lines.GetLineCount()) {
    lines.RemoveLines(formatter.GetInsertIndex(), lines.GetLineCount() - formatter.GetInsertIndex());
  }
  view_->SetTextSize(float(formatter.GetWidestLine()), float(y));
  view_->SetCompositionParagraph(holder);
  const bool fits = float(formatter.GetWidestLine()) <= rect.x2 - rect.x1 - 80 && float(y) <= rect.y2 - rect.y1 - 80 &&
                    lines.GetHScroll() == 0;
  lines.SetFlags(uint8_t((lines.GetFlags() & ~LineBuffer::Flag_TextFits) | (fits ? LineBuffer::Flag_TextFits : 0) |
                         LineBuffer::Flag_ScrollChanged));
  return ok;
}

}  // namespace Calyxa::Orl
