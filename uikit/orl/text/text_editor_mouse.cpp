// The editor kit's mouse: a press places the cursor, a second press at the same place within
// 300 ms selects the word there and a third the paragraph, and dragging extends the selection.

#include "uikit/kernel/timer.h"
#include "uikit/orl/alpha_numeric.h"
#include "uikit/orl/white_space.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_view.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// A word character must pass both tests, so anything the alphanumeric table counts that is also
// white space still ends a word.
bool IsWordChar(char16_t c) { return IsAlphaNumeric(c) && !IsWhiteSpace(c); }

// Clamps instead of overflowing: 2147483520 is the largest float below 2^31, so anything above it
// gives INT32_MAX and anything below -2^31 gives INT32_MIN.
int32_t Floor(float v) {
  const float f = std::floor(v);
  return f < -2147483648.0f ? INT32_MIN : f > 2147483520.0f ? INT32_MAX : int32_t(f);
}

}  // namespace

// Selects the paragraph or the run of word characters around position; returns false when there is
// no document or the range would be empty, so the caller can treat the press as a plain one.
bool TextEditor::SelectWordAt(int64_t position, bool paragraph) {
  StyledText* document = view_->GetDocument();
  if (!document) return false;
  int64_t start = 0, end = 0;
  if (paragraph) {
    // The paragraph without its break.
    int64_t offset = 0;
    const int64_t index = document->FindParagraph(position, &offset);
    if (index < 0) return false;
    const Paragraph* p = document->GetParagraph(size_t(index));
    start = p->GetStartPosition();
    end = start + p->GetLengthWithoutTerminator() - (p->EndsWithBreak() ? 1 : 0);
  } else {
    // A position inside no paragraph reads as 0, which is not a word character, so both scans stop
    // there.
    auto charAt = [&](int64_t p) -> char16_t {
      int64_t offset = 0;
      const int64_t index = document->FindParagraph(p, &offset);
      return index < 0 ? 0 : document->GetParagraph(size_t(index))->GetText()[offset];
    };
    const int64_t length = Length();
    // Grows outward from the press: in "hello world" at 8, start falls back to 6 and end runs to
    // 11, the word "world".
    start = end = position;
    while (start > 0 && IsWordChar(charAt(start - 1))) --start;
    while (end < length && IsWordChar(charAt(end))) ++end;
  }
  // A press between two blanks leaves start equal to end, for example 3 and 3 in "ab  cd", and
  // nothing is selected.
  if (end <= start) return false;
  // The cursor goes to the end first, so the selection set next keeps the cursor at its end edge.
  SetCursorPos(end, false);
  SetSelection(uint64_t(start), uint64_t(end));
  return true;
}

void TextEditor::OnMouseDown(float x, float y, uint32_t buttons, uint32_t modifiers) {
  OnMouseDownAt(x, y, buttons, modifiers, Timer::GetMilliseconds());
}

void TextEditor::OnMouseDownAt(float x, float y, uint32_t buttons, uint32_t modifiers, uint32_t milliseconds) {
  if (!view_ || !(buttons & 1)) return;
  const Render::RectF& rect = view_->GetViewRect();
  const int32_t px = Floor(x - rect.x1), py = Floor(y - rect.y1);
  // A press counts as repeated only at the same whole pixel of the view and within
  // kRepeatedPressMs; the unsigned difference stays correct when the millisecond counter wraps. A
  // press 301 ms after the last one is a plain press.
  const bool repeated = pressCount_ > 0 && px == mouseX_ && py == mouseY_ && uint32_t(milliseconds - pressTime_) <= kRepeatedPressMs;
  // The count stops at 3, so a fourth quick press again selects the paragraph.
  pressCount_ = repeated ? uint8_t(pressCount_ < 3 ? pressCount_ + 1 : 3) : 1;
  SetFlag(Flag_RepeatedPress, repeated);
  mouseX_ = px;
  mouseY_ = py;
  pressTime_ = milliseconds;
  const bool shift = IsExtending() || (modifiers & Mod_Shift);
  // Points before the text map to a negative position, which is clamped to 0.
  const int64_t at = std::max<int64_t>(view_->GetCursorPosAtPoint(x, y), 0);
  SetCursorPos(at, shift && IsSelectable());
  // A press while the button is still held moves the cursor but starts no new selection.
  if (!IsSelectable() || IsMouseHeld()) return;
  SetFlag(Flag_MouseHeld, true);
  if (repeated && SelectWordAt(at, pressCount_ >= 3)) return;
  // A plain press collapses the selection at the cursor; with shift the anchor stays and the press
  // extends.
  if (!shift) SetSelection(uint64_t(cursor_), uint64_t(cursor_));
}

void TextEditor::OnMouseMove(float x, float y) {
  if (!view_ || !IsMouseHeld()) return;
  const Render::RectF& rect = view_->GetViewRect();
  mouseX_ = Floor(x - rect.x1);
  mouseY_ = Floor(y - rect.y1);
  const int64_t at = std::max<int64_t>(view_->GetCursorPosAtPoint(x, y), 0);
  if (at != cursor_) SetCursorPos(at, true);
}

void TextEditor::OnMouseUp(uint32_t buttons) {
  // The button is released only when the primary bit is clear in the buttons still down.
  if (!(buttons & 1)) SetFlag(Flag_MouseHeld, false);
}

}  // namespace Calyxa::Orl
