#include "uikit/orl/text/paragraph_formatter.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/line_formatter.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

bool IsLineEnd(char16_t code) { return code == 10 || code == 13 || code == 0; }

}  // namespace

bool ParagraphFormatter::Format() {
  LineBuffer& lines = view_->GetLineBuffer();
  lines.RemoveLines(0, lines.GetLineCount());
  const Render::RectF& rect = view_->GetViewRect();
  lines.SetViewRect(Render::RectF{rect.x1 + 40, rect.y1 + 40, rect.x2 - 40, rect.y2 - 40});
  // A field whose width follows its text breaks only at line ends.
  const bool widthFollows = (view_->GetModeA() & TextView::ModeA_AutoSize) && (view_->GetModeA() & TextView::ModeA_AutoSizeWidth);
  const float available = widthFollows ? 1e30f : rect.x2 - rect.x1 - 80;
  StyledText* document = view_->GetDocument();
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
  LineFormatter::ScratchGlyph tmpl{};
  for (size_t p = 0; p < document->GetParagraphCount() && ok; ++p) {
    const Paragraph* paragraph = document->GetParagraph(p);
    const ParagraphFormat* pf = paragraph->GetFormat() ? paragraph->GetFormat() : defaultParagraph;
    const float left = pf ? float(pf->GetLeftMargin() + pf->GetBlockIndent()) * 20 : 0;
    const float right = pf ? float(pf->GetRightMargin()) * 20 : 0;
    const float indent = pf ? float(pf->GetIndent()) * 20 : 0;
    const int32_t leading = pf ? int32_t(pf->GetLeading()) * 20 : 0;
    const uint8_t align = widthFollows || !pf ? 0 : uint8_t(pf->GetAlignment());
    formatter.BeginParagraph(paragraph, y, available, left, right, indent, leading, align);
    FormatPosition& position = formatter.GetCurrent();
    for (;;) {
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
        handle = format ? view_->ResolveFontHandle(*format) : nullptr;
        font = handle ? handle->GetFont() : nullptr;
        twips = format ? float(format->GetFontSizeTwips()) : 240.0f;
        spacing = format && format->IsPresent(TextFormat::Present_LetterSpacing) ? format->GetLetterSpacing() : 0;
        tmpl = LineFormatter::ScratchGlyph{};
        tmpl.Font = handle;
        tmpl.Color = format ? format->GetColor() : 0xFF000000u;
        tmpl.Ascent = int32_t(std::lround(font ? font->Ascent * twips / 1024.0f : twips * 0.8f));
        tmpl.Descent = int32_t(std::lround(font ? font->Descent * twips / 1024.0f : twips * 0.2f));
        tmpl.Entry.SetSize(twips / 20.0f);
        tmpl.Entry.SetCharCount(1);
        if (format && format->IsUnderline()) tmpl.Entry.Flags |= LineGlyph::Flag_Underline;
        if (format && format->HasUrl()) tmpl.Entry.Flags |= LineGlyph::Flag_Link;
      }
      LineFormatter::ScratchGlyph glyph = tmpl;
      if (IsLineEnd(code)) {
        glyph.Entry.Index = 0xffff;
        glyph.Entry.Flags |= LineGlyph::Flag_LineEnd | LineGlyph::Flag_Invisible;
        ok = formatter.AddGlyph(glyph);
        position.Advance(1);
        formatter.CountPlaced(1);
        if (ok) ok = formatter.FinishLine();
        break;
      }
      const int32_t index = font ? font->GetGlyphIndex(code) : -1;
      const float advance = (index >= 0 ? font->GetAdvance(uint32_t(index)) * twips / 1024.0f : 0) + spacing;
      const int32_t rounded = int32_t(advance < 0 ? advance - 0.5f : advance + 0.5f);
      formatter.SetExtent(float(rounded));
      if (formatter.CheckWrap()) continue;
      glyph.Entry.Index = index < 0 ? uint16_t(0xffff) : uint16_t(index);
      glyph.Entry.SetAdvance(rounded);
      if (index < 0 || font->GetGlyphBounds(uint32_t(index)).IsEmpty()) glyph.Entry.Flags |= LineGlyph::Flag_Invisible;
      ok = formatter.AddGlyph(glyph);
      position.Advance(1);
      formatter.CountPlaced(1);
      if (code == u' ') formatter.SaveBreakPoint();
      if (!ok) break;
    }
    y = formatter.GetNextY();
  }
  if (lastFormat) const_cast<TextFormat*>(lastFormat)->Release();
  view_->SetTextSize(float(formatter.GetWidestLine()), float(y));
  const bool fits = float(formatter.GetWidestLine()) <= rect.x2 - rect.x1 - 80 && float(y) <= rect.y2 - rect.y1 - 80 &&
                    lines.GetHScroll() == 0;
  lines.SetFlags(uint8_t((lines.GetFlags() & ~LineBuffer::Flag_TextFits) | (fits ? LineBuffer::Flag_TextFits : 0) |
                         LineBuffer::Flag_ScrollChanged));
  return ok;
}

}  // namespace Calyxa::Orl
