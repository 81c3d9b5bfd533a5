// Links of a text field with a style sheet: the ranges of linked text, and their styles as the
// mice of up to six controllers roll over, press and leave them ("a", "a:link", "a:hover",
// "a:active"). Two controllers over one link keep its hover style until the last one leaves.

#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

// "a", then "a:link", then `extra` (when given) laid over a fresh format; null when the heap
// refuses. `found` says whether `extra` exists in the table.
TextFormat* LinkFormat(const StyleTable& styles, const char* extra, bool* found) {
  TextFormat* format = new TextFormat();
  const char* names[3] = {"a", "a:link", extra};
  *found = extra == nullptr;
  for (const char* name : names) {
    if (!name || !format) continue;
    const Style* style = styles.GetStyle(StyleTable::Kind_Tag, name);
    if (!style) continue;
    if (name == extra) *found = true;
    TextFormat* merged = format->Merge(style->Text);
    format->Release();
    format = merged;
  }
  return format;
}

// Counts a reshaping of the field's view for as long as it lives.
class Reshaping {
 public:
  explicit Reshaping(uint8_t& count) : count_(count) { ++count_; }
  ~Reshaping() { --count_; }
  Reshaping(const Reshaping&) = delete;
  Reshaping& operator=(const Reshaping&) = delete;

 private:
  uint8_t& count_;
};

}  // namespace

void TextField::ClearLinks() {
  links_.Clear();
  for (ControllerLink& c : controllerLinks_) c = ControllerLink();
}

void TextField::CollectLinkRanges() {
  ClearLinks();
  StyledText* document = view_->GetDocument();
  if (!document) return;
  LinkRange pending;
  const String* pendingUrl = nullptr;
  auto flush = [&]() {
    if (!pendingUrl) return;
    pending.Saved = document->CopyStyledText(pending.Start, pending.Start + pending.Length);
    links_.Insert(pending);
    pending = LinkRange();
    pendingUrl = nullptr;
  };
  for (size_t p = 0; p < document->GetParagraphCount(); ++p) {
    const Paragraph* paragraph = document->GetParagraph(p);
    const FormatRunArray& runs = paragraph->GetRuns();
    for (size_t r = 0; r < runs.GetCount(); ++r) {
      const FormatRun& run = runs[r];
      // The paragraph's break is no linked text.
      const int64_t runLength = std::min(run.End(), paragraph->GetLengthWithoutTerminator()) - run.Start;
      if (!run.Format || !run.Format->HasUrl() || runLength <= 0) continue;
      const int64_t start = paragraph->GetStartPosition() + run.Start;
      if (pendingUrl && start == pending.Start + pending.Length && *pendingUrl == run.Format->GetUrl()) {
        pending.Length += runLength;
        continue;
      }
      flush();
      pending.Start = start;
      pending.Length = runLength;
      pendingUrl = &run.Format->GetUrl();
    }
  }
  flush();
}

void TextField::ApplyLinkStyles() {
  StyledText* document = view_->GetDocument();
  if (!styleSheet_ || styleSheet_->GetCount() == 0 || !document) return;
  Reshaping reshaping(reshaping_);
  // Every link takes the same style.
  bool found = false;
  TextFormat* format = LinkFormat(*styleSheet_, nullptr, &found);
  for (size_t i = 0; i < links_.GetSize(); ++i) {
    LinkRange& link = links_[i];
    if (format) view_->SetTextFormat(*format, link.Start, link.Start + link.Length);
    if (link.Saved) link.Saved->Release();
    link.Saved = document->CopyStyledText(link.Start, link.Start + link.Length);
  }
  if (format) format->Release();
  SetNeedsLayoutUpdate();
}

bool TextField::UpdateLinkState(int kind, uint32_t controller, int64_t start, int64_t length) {
  if (!styleSheet_ || controller >= kControllerCount) return false;
  ControllerLink& c = controllerLinks_[controller];
  // The first link overlapping [start, start + length) (a point when length is 0).
  auto overlapping = [&]() -> int32_t {
    const int64_t end = start + (length > 0 ? length : 1);
    const size_t first = links_.FindFirstEndingAfter(start);
    return first < links_.GetSize() && links_[first].Start < end ? int32_t(first + 1) : 0;
  };
  if (c.Tracked > int32_t(links_.GetSize())) c = ControllerLink();
  const char* style = nullptr;
  LinkRange* link = nullptr;
  switch (kind) {
    case Link_Press: {
      if (c.Tracked) {
        if (c.Pressed) return false;
      } else if (!(c.Tracked = overlapping())) {
        return false;
      }
      c.Pressed = 1;
      link = &links_[size_t(c.Tracked - 1)];
      if (link->PressCount++ != 0) return false;
      style = "a:active";
      break;
    }
    case Link_Release: {
      if (!c.Tracked || !c.Pressed) return false;
      link = &links_[size_t(c.Tracked - 1)];
      c.Pressed = 0;
      if (!c.Hovered) c.Tracked = 0;
      if (link->PressCount > 0) {
        if (--link->PressCount != 0) return false;
        style = link->HoverCount > 0 ? "a:hover" : nullptr;
      }
      break;
    }
    case Link_RollOver: {
      if (c.Tracked) {
        if (c.Hovered) return false;
        c.Hovered = 1;
        link = &links_[size_t(c.Tracked - 1)];
        // Each controller's arrival is told, whether or not it changes the style.
        NotifyLinkHover(true, link->Start, controller);
        if (link->HoverCount > 0) {
          ++link->HoverCount;
          return false;
        }
      } else {
        if (!(c.Tracked = overlapping())) return false;
        c.Hovered = 1;
        link = &links_[size_t(c.Tracked - 1)];
        NotifyLinkHover(true, link->Start, controller);
      }
      // A pressed link keeps its active style.
      if (link->PressCount > 0) return false;
      if (link->HoverCount++ != 0) return false;
      style = "a:hover";
      break;
    }
    case Link_RollOut: {
      if (!c.Tracked || !c.Hovered) return false;
      link = &links_[size_t(c.Tracked - 1)];
      c.Hovered = 0;
      if (!c.Pressed) c.Tracked = 0;
      NotifyLinkHover(false, link->Start, controller);
      if (link->HoverCount > 0) {
        if (--link->HoverCount != 0) return false;
        style = link->PressCount > 0 ? "a:active" : nullptr;
      }
      break;
    }
    default:
      return false;
  }
  // Back to the link's own styled text, then the chosen style over it.
  Reshaping reshaping(reshaping_);
  bool changed = false;
  if (link->Saved) {
    TextView::EditArgs args;
    args.Position = link->Start;
    args.End = link->Start + link->Length;
    args.Styled = link->Saved;
    view_->EditCommand(TextView::Edit_ReplaceWithStyled, args);
    changed = true;
  }
  if (!style) return changed;
  bool found = false;
  TextFormat* format = LinkFormat(*styleSheet_, style, &found);
  if (format && found) {
    view_->SetTextFormat(*format, link->Start, link->Start + link->Length);
    changed = true;
  }
  if (format) format->Release();
  return changed;
}

}  // namespace Calyxa::Orl
