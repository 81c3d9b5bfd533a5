// The editor kit's cursor and selection, scrolling to the cursor, focus and selection colours,
// blinking, and drawing the cursor.

#include "uikit/orl/text/text_editor.h"

#include "uikit/orl/text/char_range_set.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_key_map.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl {

namespace {

constexpr float kCursorWidth = 20;
// A horizontal scroll towards the cursor of a left-aligned line goes this much further.
constexpr int64_t kScrollLead = 1200;
// The character before the cursor stays this far inside the area.
constexpr int64_t kScrollKeep = 40;

}  // namespace

TextEditor::TextEditor(bool readOnly, bool selectable) {
  SetReadOnly(readOnly);
  SetSelectable(selectable);
}

// Any composition is cleared first, while the editor's other members are still held.
TextEditor::~TextEditor() {
  SetComposition(nullptr);
  delete restrict_;
  if (clipboard_) clipboard_->Release();
  if (keyMap_) keyMap_->Release();
}

void TextEditor::SetClipboard(TextClipboard* clipboard) {
  // AddRef comes before Release, so setting the clipboard already held never drops its count to
  // zero.
  if (clipboard) clipboard->AddRef();
  if (clipboard_) clipboard_->Release();
  clipboard_ = clipboard;
}

void TextEditor::SetKeyMap(TextKeyMap* map) {
  if (map) map->AddRef();
  if (keyMap_) keyMap_->Release();
  keyMap_ = map;
}

int64_t TextEditor::Length() const {
  // With no view, the length is taken as the higher selection end, so clamping leaves the
  // selection as it is.
  return view_ ? view_->GetTextLength() : int64_t(std::max(selectionStart_, selectionEnd_));
}

int64_t TextEditor::SelectionLow() const { return int64_t(std::min(selectionStart_, selectionEnd_)); }
int64_t TextEditor::SelectionHigh() const { return int64_t(std::max(selectionStart_, selectionEnd_)); }

// start is the anchor and end is where the cursor goes; the view is told of both.
void TextEditor::SetSelection(uint64_t start, uint64_t end) {
  selectionStart_ = start;
  selectionEnd_ = end;
  cursor_ = int64_t(end);
  if (view_) view_->SetSelection(int64_t(start), int64_t(end));
}

void TextEditor::Clamp(uint64_t length) {
  if (cursor_ > int64_t(length)) cursor_ = int64_t(length);
  selectionStart_ = std::min(selectionStart_, length);
  selectionEnd_ = std::min(selectionEnd_, length);
}

void TextEditor::NotifyCursorMoved() {
  if (view_ && view_->GetListener()) view_->GetListener()->OnCursorMoved(view_, cursor_);
}

// Clamps the position, shows the caret and snaps out of multi-character glyphs. It then scrolls to
// the cursor, updates the typing format, and either extends or collapses the selection. For a
// 3-character glyph starting at 10, position 11 goes to 10 when the cursor was at 14, and to 13
// when the cursor was at 9.
void TextEditor::SetCursorPos(int64_t position, bool extend) {
  const int64_t length = Length();
  position = std::clamp<int64_t>(position, 0, length);
  SetCursorVisible(true);
  // An image standing for several characters takes the cursor only at its edges: before it when
  // the cursor comes from its left, after it otherwise.
  if (view_ && view_->GetImageSubstitutionCount() > 0) {
    const int64_t index = view_->GetLineIndexOfChar(position);
    const Line* line = index >= 0 ? view_->GetLineBuffer().GetLine(uint32_t(index)) : nullptr;
    if (line) {
      int64_t at = line->GetTextPosition();
      for (uint32_t i = 0; i < line->GetGlyphCount(); ++i) {
        const int64_t count = line->GetGlyphs()[i].GetCharCount();
        if (count > 1 && position > at && position < at + count) {
          position = position < cursor_ ? at : at + count;
          break;
        }
        at += count;
      }
    }
  }
  cursor_ = position;
  preferredX_ = -1;
  ScrollToCursor(position, false);
  if (view_) view_->UpdateTypingFormat(position);
  // An extending move keeps selectionStart_ as the anchor. A field that is not selectable always
  // collapses to the cursor.
  if (IsSelectable() && extend) {
    SetSelection(selectionStart_, uint64_t(position));
  } else {
    SetSelection(uint64_t(position), uint64_t(position));
  }
  NotifyCursorMoved();
}

// Replacing the whole text puts the selection at 0, except in a read-only field that is not
// selectable. Otherwise, a cursor past the new end pulls the selection end back to it.
void TextEditor::ResetCursor(uint32_t changeFlags) {
  const int64_t length = Length();
  if (changeFlags & Reset_WholeText) {
    if (!IsReadOnly() || IsSelectable()) SetSelection(0, 0);
  } else if (cursor_ > length) {
    SetSelection(std::min<uint64_t>(selectionStart_, uint64_t(length)), uint64_t(length));
  }
  // A negative length from the view clamps everything to 0.
  Clamp(uint64_t(std::max<int64_t>(length, 0)));
}

// Sums the line's advances from its X until reaching the glyph whose text position is at or past
// the shown position. The box spans the line's height. For example, a line at x 100 with
// one-character glyphs of advance 50 and 60, and position one past the line start, gives pen 150.
// A wide box then spans 150..210, since max(20, 60) is 60.
bool TextEditor::CursorBox(int64_t position, bool wide, Render::RectF* box, int64_t* lineIndex) const {
  if (!view_) return false;
  view_->EnsureFormatted();
  const LineBuffer& lines = view_->GetLineBuffer();
  if (lines.GetLineCount() == 0) return false;
  const int64_t shown = int64_t(MapPastComposition(uint64_t(std::max<int64_t>(position, 0)), true));
  int64_t index = view_->GetLineIndexOfChar(shown);
  // A position on no line goes to the last line, or to the first line when it is 0.
  if (index < 0) index = shown > 0 ? int64_t(lines.GetLineCount()) - 1 : 0;
  const Line* line = lines.GetLine(uint32_t(index));
  // The pen before the cursor's character.
  int32_t pen = line->GetX();
  int64_t at = line->GetTextPosition();
  int32_t advance = 0;
  for (uint32_t i = 0; i < line->GetGlyphCount(); ++i) {
    const LineGlyph& g = line->GetGlyphs()[i];
    if (at >= shown) {
      advance = g.GetAdvance();
      break;
    }
    at += g.GetCharCount();
    pen += g.GetAdvance();
  }
  const float width = wide ? std::max(kCursorWidth, float(advance)) : kCursorWidth;
  box->x1 = float(pen);
  box->x2 = float(pen) + width;
  box->y1 = float(line->GetY());
  box->y2 = float(line->GetY()) + float(line->GetHeight());
  *lineIndex = index;
  return true;
}

// Does nothing for long-form views and views that auto-size their width. left and right are the
// cursor box in view coordinates after the current horizontal scroll.
void TextEditor::ScrollToCursor(int64_t position, bool wide) {
  if (!view_) return;
  const uint8_t modeA = view_->GetModeA();
  if ((view_->GetModeB() & TextView::ModeB_LongForm) ||
      ((modeA & TextView::ModeA_AutoSize) && (modeA & TextView::ModeA_AutoSizeWidth))) {
    return;
  }
  Render::RectF box;
  int64_t index = 0;
  if (!CursorBox(position, wide, &box, &index)) return;
  const LineBuffer& lines = view_->GetLineBuffer();
  const Render::RectF& area = lines.GetViewRect();
  const int64_t scroll = lines.GetHScroll();
  const float left = area.x1 + box.x1 - float(scroll);
  const float right = left + (box.x2 - box.x1);
  // Only left-aligned lines scroll past the cursor, to show what follows it.
  bool leftAligned = true;
  if (const StyledText* document = view_->GetDocument()) {
    const TextFormat* format = nullptr;
    const ParagraphFormat* paragraph = nullptr;
    if (document->GetTextAndParagraphFormatAt(std::min<int64_t>(position, std::max<int64_t>(document->GetLength() - 1, 0)),
                                              &format, &paragraph) &&
        paragraph) {
      leftAligned = paragraph->GetAlignment() == ParagraphFormat::Align_Left;
    }
  }
  const int64_t lead = leftAligned ? kScrollLead : 0;
  int64_t hscroll = scroll;
  if (right > area.x2) {
    // With scroll 0, area 0..1000, and the cursor box at 1100..1120, hscroll becomes 100 + 1200 =
    // 1300. If the previous character starts at 1050, the cap of 1010 limits it to 1010.
    hscroll = scroll + int64_t(std::floor(left - area.x2)) + lead;
    // Not so far that the character before the cursor leaves the area.
    Render::RectF before;
    int64_t unused = 0;
    const int64_t cap = position > 0 && CursorBox(position - 1, false, &before, &unused) ? int64_t(before.x1) - kScrollKeep : hscroll;
    hscroll = std::max<int64_t>(std::min(hscroll, cap), 0);
  } else if (left < area.x1) {
    hscroll = std::max<int64_t>(scroll - lead - int64_t(std::ceil(area.x1 - left)), 0);
  }
  // A word-wrapped view only ever scrolls back.
  if (hscroll != scroll && (!view_->IsWordWrap() || hscroll < scroll)) view_->SetHScroll(uint32_t(std::min<int64_t>(hscroll, UINT32_MAX)));
  // Vertically, a line above the first visible one becomes the first line, and a line below the
  // last fully visible one is scrolled to the bottom.
  const uint32_t first = view_->GetVScroll();
  if (index < int64_t(first)) {
    view_->SetVScroll(uint32_t(index));
  } else if (index > int64_t(view_->GetBottomVScroll())) {
    view_->ScrollLineToBottom(uint32_t(index));
  }
}

// ---------------------------------------------------------------------------------------------
// Focus and colours

void TextEditor::OnSetFocus() {
  SetFlag(Flag_Focused, true);
  ApplySelectionColors();
}

void TextEditor::OnKillFocus() {
  // Mouse-held is cleared along with focus, so Advance stops auto-scrolling the selection.
  flags_ &= ~uint32_t(Flag_Focused | Flag_Extending | Flag_MouseHeld);
  ApplySelectionColors();
}

void TextEditor::SetSelectionColor(SelectionColor which, uint32_t argb) {
  // Values past the last colour index are ignored, which keeps the write inside selectionColors_.
  if (which > Color_UnfocusedText) return;
  selectionColors_[which] = argb;
  ApplySelectionColors();
}

void TextEditor::ApplySelectionColors() {
  if (!view_) return;
  const bool focused = IsFocused();
  view_->SetSelectionBackground(selectionColors_[focused ? Color_FocusedBackground : Color_UnfocusedBackground]);
  view_->SetSelectionTextColor(selectionColors_[focused ? Color_FocusedText : Color_UnfocusedText]);
}

// ---------------------------------------------------------------------------------------------
// Blink and auto-scroll

void TextEditor::SetCursorVisible(bool visible, bool skipToggle) {
  // A read-only editor never shows the caret. Resetting blinkTime_ restarts the blink phase, and
  // skipToggle lets the next half-second pass without a toggle.
  SetFlag(Flag_CaretShown, visible && !IsReadOnly());
  blinkTime_ = 0;
  if (skipToggle) SetFlag(Flag_SkipBlink, true);
}

// seconds is a running clock, not a delta. With blinkTime_ at 0, ticks at 1.0, 1.3 and 1.6 add 0,
// 0.3 and 0.3, so the caret toggles at 1.6. The result is true when the caret toggled or a drag
// moved the selection end.
bool TextEditor::Advance(double seconds) {
  // The first tick only starts the clock; a clock that went back counts as no time.
  const double elapsed = lastAdvance_ < 0 || seconds < lastAdvance_ ? 0 : seconds - lastAdvance_;
  lastAdvance_ = seconds;
  bool changed = false;
  blinkTime_ += elapsed;
  if (!IsReadOnly() && blinkTime_ > 0.5) {
    if (flags_ & Flag_SkipBlink) {
      SetFlag(Flag_SkipBlink, false);
    } else {
      SetFlag(Flag_CaretShown, !IsCaretShown());
      changed = true;
      if (view_ && view_->GetListener()) view_->GetListener()->OnBlinkChanged(view_, IsCaretShown());
    }
    blinkTime_ = 0;
  }
  if (IsMouseHeld() && view_) {
    const uint64_t before = selectionEnd_;
    AutoScrollSelection();
    changed |= selectionEnd_ != before;
  }
  return changed;
}

// When line stays -1, the mouse is inside the rectangle vertically, or no line exists below, and
// nothing moves.
void TextEditor::AutoScrollSelection() {
  // The last mouse position is relative to the view rectangle: above it the cursor goes to the
  // line above the first visible one, below it to the line after the last fully visible one.
  const Render::RectF& rect = view_->GetViewRect();
  int64_t line = -1;
  if (mouseY_ < 0) {
    line = int64_t(view_->GetVScroll()) - 1;
  } else if (float(mouseY_) > rect.y2 - rect.y1) {
    line = int64_t(view_->GetBottomVScroll()) + 1;
    if (line >= int64_t(view_->GetNumLines())) line = -1;
  }
  if (line < 0) return;
  // The mouse X is turned into view coordinates by adding the rectangle's left edge. A negative
  // answer means no position, and the cursor stays.
  const int64_t at = view_->GetCursorPosInLine(line, float(mouseX_) + rect.x1);
  if (at >= 0) SetCursorPos(at, true);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TextEditor::DrawCursor(TextLayout::Builder* layout) {
  // In highlight mode, a single highlight, found by kCursorHighlightId, marks the character at the
  // caret; its length is 1 in the shown phase and 0 otherwise. Otherwise, the caret box and colour
  // are recomputed only when the view's pass generation or the cursor position changes.
  if (!view_ || IsReadOnly() || !IsFocused()) return;
  const LineBuffer& lines = view_->GetLineBuffer();
  if (flags_ & Flag_HighlightCursor) {
    // The character at the cursor shows as a highlight, in the blink's shown phase.
    Highlighter* highlighter = view_->GetHighlighter();
    if (!highlighter) return;
    HighlightDesc* desc = highlighter->Find(kCursorHighlightId);
    if (!desc) {
      HighlightDesc fresh;
      fresh.Id = kCursorHighlightId;
      fresh.Flags = HighlightDesc::Flag_Background;
      if (!(desc = highlighter->Add(fresh))) return;
    }
    desc->BackgroundColor = cursorColor_;
    desc->Start = GetCaret();
    desc->Length = IsCaretShown() ? 1 : 0;
    return;
  }
  if (!IsCaretShown() || lines.GetLineCount() == 0) return;
  const int32_t generation = view_->GetPassGeneration();
  if (generation != cursorBoxGeneration_ || cursorBoxPos_ != cursor_) {
    if (!CursorBox(cursor_, false, &cursorBox_, &cursorBoxLine_)) return;
    cursorBoxGeneration_ = generation;
    cursorBoxPos_ = cursor_;
    // The document's typing colour when it has one, else the text colour of a highlight over
    // the cursor.
    const StyledText* document = view_->GetDocument();
    const TextFormat* typing = document ? document->GetDefaultTextFormat() : nullptr;
    if (typing && typing->IsPresent(TextFormat::Present_Color)) {
      // The typing colour's alpha is forced to opaque.
      cursorColor_ = typing->GetColor() | 0xFF000000u;
    } else if (const Highlighter* highlighter = view_->FindHighlighter()) {
      for (size_t i = 0; i < highlighter->GetCount(); ++i) {
        const HighlightDesc& d = highlighter->GetDesc(i);
        if ((d.Flags & HighlightDesc::Flag_TextColor) && GetCaret() >= d.Start && GetCaret() < d.Start + d.Length) {
          cursorColor_ = d.TextColor;
          break;
        }
      }
    }
  }
  // Into the view: scrolled and placed in the text area.
  const Render::RectF& area = lines.GetViewRect();
  // first is clamped to the last line so that GetLine always gets a valid index. dy moves that
  // line's Y to the top of the area.
  const uint32_t first = std::min(lines.GetFirstVisibleLine(), lines.GetLineCount() - 1);
  const float dy = area.y1 - float(lines.GetLine(first)->GetY());
  const float dx = area.x1 - float(lines.GetHScroll());
  Render::RectF box{cursorBox_.x1 + dx, cursorBox_.y1 + dy, cursorBox_.x1 + dx + kCursorWidth, cursorBox_.y2 + dy};
  // The last fully visible line's cursor is cut at the area's bottom rather than hidden.
  if (box.y2 > area.y2 && cursorBoxLine_ == int64_t(view_->GetBottomVScroll())) box.y2 = area.y2;
  // A caret that still falls partly outside the area is not drawn at all.
  if (box.x1 < area.x1 || box.x2 > area.x2 || box.y1 < area.y1 || box.y2 > area.y2) return;
  layout->AddCursor(box, cursorColor_);
}

}  // namespace Calyxa::Orl
