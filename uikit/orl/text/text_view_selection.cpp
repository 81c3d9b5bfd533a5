// The text view's selection highlight, links under a point and the formats of new typing.

#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/text_view_document.h"

#include <algorithm>

namespace Calyxa::Orl {

// Stores anchor and end as given; when update is set it mirrors them into the selection highlight,
// creating it from the stored selection colours if absent. The range is ordered and clamped at
// zero: anchor 7, end 2 gives start 2, length 5, and anchor -3, end 4 gives start 0, length 4.
void TextView::SetSelection(int64_t anchor, int64_t end, bool update) {
  selectionAnchor_ = anchor;
  selectionEnd_ = end;
  if (!update) return;
  Highlighter* highlighter = GetHighlighter();
  if (!highlighter) return;
  HighlightDesc* desc = highlighter->Find(kSelectionHighlightId);
  if (!desc) {
    HighlightDesc fresh;
    fresh.Id = kSelectionHighlightId;
    fresh.BackgroundColor = selectionColors_[0];
    fresh.TextColor = selectionColors_[1];
    fresh.Flags = HighlightDesc::Flag_Background | HighlightDesc::Flag_TextColor;
    desc = highlighter->Add(fresh);
    if (!desc) return;
  }
  const int64_t lo = std::max<int64_t>(0, std::min(anchor, end));
  const int64_t hi = std::max<int64_t>(0, std::max(anchor, end));
  desc->Start = uint64_t(lo);
  desc->Length = uint64_t(hi - lo);
  highlighter->UpdateEffectiveRanges(nullptr);
  lines_.SetFlags(uint8_t(lines_.GetFlags() | LineBuffer::Flag_ScrollChanged));
}

// Recolours only an existing highlight; the stored value covers a highlight SetSelection creates
// later.
void TextView::SetSelectionBackground(uint32_t argb) {
  selectionColors_[0] = argb;
  if (Highlighter* h = FindHighlighter()) {
    if (HighlightDesc* desc = h->Find(kSelectionHighlightId)) desc->BackgroundColor = argb, h->UpdateEffectiveRanges(nullptr);
  }
}

// Same as the background setter, for the selection's text colour.
void TextView::SetSelectionTextColor(uint32_t argb) {
  selectionColors_[1] = argb;
  if (Highlighter* h = FindHighlighter()) {
    if (HighlightDesc* desc = h->Find(kSelectionHighlightId)) desc->TextColor = argb, h->UpdateEffectiveRanges(nullptr);
  }
}

// Finds the character under the point; if it has a URL, the range widens one position at a time
// while neighbours carry an equal URL. Runs that differ only in other attributes therefore form
// one link: a URL over 4 to 8 with bold on 6 to 8 gives start 4, length 4.
bool TextView::GetLinkAtPoint(float x, float y, int64_t* start, int64_t* length) {
  const int64_t at = GetCharIndexAtPoint(x + float(lines_.GetHScroll()), y);
  if (at < 0 || !document_) return false;
  const TextFormat* format = nullptr;
  const ParagraphFormat* paragraph = nullptr;
  if (!document_->GetTextAndParagraphFormatAt(at, &format, &paragraph) || !format || !format->HasUrl()) return false;
  // Side-by-side runs with the same URL are one link.
  const String url = format->GetUrl();
  auto sameUrl = [&](int64_t p) {
    const TextFormat* f = nullptr;
    const ParagraphFormat* pf = nullptr;
    return document_->GetTextAndParagraphFormatAt(p, &f, &pf) && f && f->HasUrl() && f->GetUrl() == url;
  };
  int64_t first = at, last = at;
  while (first > 0 && sameUrl(first - 1)) --first;
  const int64_t length0 = document_->GetLength();
  while (last + 1 < length0 && sameUrl(last + 1)) ++last;
  *start = first;
  *length = last - first + 1;
  return true;
}

// True once any paragraph's format aligns other than left; a paragraph with no format counts as
// left.
bool TextView::HasAlignedParagraphs() const {
  if (!document_) return false;
  for (size_t i = 0; i < document_->GetParagraphCount(); ++i) {
    const ParagraphFormat* pf = document_->GetParagraph(i)->GetFormat();
    if (pf && pf->GetAlignment() != ParagraphFormat::Align_Left) return true;
  }
  return false;
}

// Copies the formats at the character before position into the document defaults, so new typing
// continues them. At a paragraph's start (offset 0), the character at position itself supplies
// them. Positions outside 0 to the length change nothing.
void TextView::UpdateTypingFormat(int64_t position) {
  if (!document_ || position < 0 || position > document_->GetLength()) return;
  int64_t offset = 0;
  const int64_t found = document_->FindParagraph(position, &offset);
  const int64_t from = found >= 0 && offset == 0 ? position : position - 1;
  const TextFormat* format = nullptr;
  const ParagraphFormat* paragraph = nullptr;
  if (from < 0 || !document_->GetTextAndParagraphFormatAt(from, &format, &paragraph)) return;
  if (format) document_->SetDefaultTextFormat(*format);
  if (paragraph) document_->SetDefaultParagraphFormat(*paragraph);
}

}  // namespace Calyxa::Orl
