#include "uikit/orl/text/text_editor.h"

#include "uikit/kernel/utf8.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_key_map.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

constexpr char16_t kNewline = u'\r';

}  // namespace

TextEditor::TextEditor(bool readOnly, bool selectable) {
  SetReadOnly(readOnly);
  SetSelectable(selectable);
}

TextEditor::~TextEditor() {
  SetComposition(nullptr);
  if (clipboard_) clipboard_->Release();
  if (keyMap_) keyMap_->Release();
}

void TextEditor::SetClipboard(TextClipboard* clipboard) {
  if (clipboard) clipboard->AddRef();
  if (clipboard_) clipboard_->Release();
  clipboard_ = clipboard;
}

void TextEditor::SetKeyMap(TextKeyMap* map) {
  if (map) map->AddRef();
  if (keyMap_) keyMap_->Release();
  keyMap_ = map;
}

int64_t TextEditor::Length() const { return view_ ? view_->GetTextLength() : int64_t(std::max(selectionStart_, selectionEnd_)); }

void TextEditor::SetSelection(uint64_t start, uint64_t end) {
  selectionStart_ = start;
  selectionEnd_ = end;
  caret_ = end;
  if (view_) view_->SetSelection(int64_t(start), int64_t(end));
}

void TextEditor::Clamp(uint64_t length) {
  caret_ = std::min(caret_, length);
  selectionStart_ = std::min(selectionStart_, length);
  selectionEnd_ = std::min(selectionEnd_, length);
}

void TextEditor::MoveTo(int64_t position, bool extend) {
  const uint64_t at = uint64_t(std::clamp<int64_t>(position, 0, Length()));
  SetSelection(extend ? selectionStart_ : at, at);
}

// ---------------------------------------------------------------------------------------------
// Restrict

void TextEditor::SetRestrict(const char16_t* text) {
  restrict_.Resize(0);
  if (!text || !*text) return;
  const size_t n = WideStringLength(text);
  if (!restrict_.Resize(n + 1)) return;
  std::copy(text, text + n + 1, restrict_.GetData());
}

bool TextEditor::IsAllowed(uint32_t c) const {
  if (restrict_.GetSize() == 0) return true;
  const char16_t* r = restrict_.GetData();
  // A list that starts by excluding allows everything else.
  bool allowed = r[0] == u'^';
  bool including = true;
  for (size_t i = 0; r[i];) {
    if (r[i] == u'^') {
      including = !including;
      ++i;
      continue;
    }
    uint32_t low = r[i];
    if (low == u'\\' && r[i + 1]) low = r[++i];
    ++i;
    uint32_t high = low;
    if (r[i] == u'-' && r[i + 1]) {
      high = r[i + 1];
      if (high == u'\\' && r[i + 2]) high = r[++i + 1];
      i += 2;
    }
    if (c >= low && c <= high) allowed = including;
  }
  return allowed;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TextEditor::DeleteSelection() {
  if (!view_ || !HasSelection()) return false;
  TextView::EditArgs args;
  args.Position = int64_t(SelectionLow());
  args.End = int64_t(SelectionHigh());
  view_->EditCommand(TextView::Edit_DeleteRange, args);
  MoveTo(args.Position, false);
  return true;
}

bool TextEditor::OnChar(uint32_t character) {
  if (!view_ || IsReadOnly()) return false;
  // Control characters other than the line break are not text.
  if (character == u'\n') character = kNewline;
  if ((character < 32 && character != kNewline) || character == 127 || character > 0xFFFF) return false;
  if (character == kNewline && !view_->IsMultiline()) return false;
  if (!IsAllowed(character)) return false;
  TextView::EditArgs args;
  args.Char = char16_t(character);
  TextView::EditKind kind = TextView::Edit_InsertChar;
  args.Position = args.End = int64_t(caret_);
  if (HasSelection()) {
    kind = TextView::Edit_ReplaceWithChar;
    args.Position = int64_t(SelectionLow());
    args.End = int64_t(SelectionHigh());
  } else if (IsOverwrite() && int64_t(caret_) < Length()) {
    kind = TextView::Edit_ReplaceWithChar;
    args.End = args.Position + 1;
  }
  if (view_->EditCommand(kind, args) <= 0) return false;
  MoveTo(args.Position + 1, false);
  return true;
}

bool TextEditor::Copy() {
  if (!view_ || !clipboard_ || !HasSelection() || !view_->GetDocument()) return false;
  char16_t inlineText[256];
  WStringBuffer text(inlineText, 256);
  if (!view_->GetDocument()->GetTextWide(&text, int64_t(SelectionLow()), int64_t(SelectionHigh()))) return false;
  clipboard_->SetText(text.GetText(), text.GetLength());
  return true;
}

bool TextEditor::Paste() {
  if (!view_ || !clipboard_ || IsReadOnly()) return false;
  // Characters the restrict text refuses are left out.
  const char16_t* text = clipboard_->GetText();
  const size_t length = clipboard_->GetLength();
  ArrayBuf<char16_t> kept;
  if (!kept.Reserve(length + 1)) return false;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i] == u'\n' ? kNewline : text[i];
    if (c == kNewline && !view_->IsMultiline()) continue;
    if (IsAllowed(c)) kept.PushBack(c);
  }
  kept.PushBack(0);
  TextView::EditArgs args;
  args.Position = int64_t(SelectionLow());
  args.End = int64_t(SelectionHigh());
  args.Text = kept.GetData();
  args.Count = ptrdiff_t(kept.GetSize() - 1);
  const int64_t inserted = view_->EditCommand(TextView::Edit_ReplaceWithText, args);
  MoveTo(args.Position + std::max<int64_t>(inserted, 0), false);
  return true;
}

bool TextEditor::RunAction(uint32_t action, uint32_t modifiers) {
  const bool extend = selecting_ || (modifiers & Mod_Shift);
  const int64_t caret = int64_t(caret_);
  switch (action) {
    case TextKey_SelectOn:
      selecting_ = true;
      return false;
    case TextKey_SelectOff:
      selecting_ = false;
      return false;
    case TextKey_Left:
      if (HasSelection() && !extend) {
        MoveTo(int64_t(SelectionLow()), false);
      } else {
        MoveTo(caret - 1, extend);
      }
      return true;
    case TextKey_Right:
      if (HasSelection() && !extend) {
        MoveTo(int64_t(SelectionHigh()), false);
      } else {
        MoveTo(caret + 1, extend);
      }
      return true;
    case TextKey_Up:
    case TextKey_Down: {
      if (!view_) return false;
      const int64_t line = view_->GetLineIndexOfChar(caret);
      Render::RectF box;
      const float x = view_->GetCharBoundaries(caret, &box) ? box.x1 : 0;
      const int64_t at = view_->GetCursorPosInLine(line + (action == TextKey_Up ? -1 : 1), x);
      if (at >= 0) MoveTo(at, extend);
      return true;
    }
    case TextKey_LineHome:
    case TextKey_LineEnd: {
      if (!view_) return false;
      const int64_t line = view_->GetLineIndexOfChar(caret);
      const int64_t start = view_->GetLineOffset(line);
      if (start < 0) return false;
      if (action == TextKey_LineHome) {
        MoveTo(start, extend);
      } else {
        // Before the line's break, when it ends a paragraph.
        int64_t count = 0;
        if (!view_->GetLineText(line, &count)) count = 0;
        MoveTo(start + count, extend);
      }
      return true;
    }
    case TextKey_PageUp:
    case TextKey_PageTop:
    case TextKey_TextHome:
      MoveTo(0, extend);
      return true;
    case TextKey_PageDown:
    case TextKey_PageBottom:
    case TextKey_TextEnd:
      MoveTo(Length(), extend);
      return true;
    case TextKey_Backspace:
    case TextKey_Delete: {
      if (!view_ || IsReadOnly()) return false;
      if (DeleteSelection()) return true;
      TextView::EditArgs args;
      if (action == TextKey_Backspace) {
        if (caret == 0) return false;
        args.Position = caret - 1;
      } else {
        args.Position = caret;
      }
      if (view_->EditCommand(TextView::Edit_DeleteChar, args) <= 0) return false;
      MoveTo(args.Position, false);
      return true;
    }
    case TextKey_NewLine:
      // The break itself arrives as the character 13 that the same key queues: inserting it
      // here too would break the line twice.
      return false;
    case TextKey_Copy:
      return Copy();
    case TextKey_Cut:
      if (IsReadOnly() || !Copy()) return false;
      return DeleteSelection();
    case TextKey_Paste:
      return Paste();
    case TextKey_SelectAll:
      if (!IsSelectable()) return false;
      SetSelection(0, uint64_t(Length()));
      return true;
    default:
      return false;
  }
}

const TextKeyMap* TextEditor::GetKeyMap() {
  if (!keyMap_) {
    // The movie installs none: the default one, the editor's own (kit heaps do not outlive
    // their system, so nothing is shared between editors).
    keyMap_ = new TextKeyMap;
    if (keyMap_) keyMap_->InitDefault();
  }
  return keyMap_;
}

bool TextEditor::OnKeyDown(uint32_t keyCode, uint32_t modifiers) {
  if (!IsSelectable() && IsReadOnly()) return false;
  const TextKeyMap* map = GetKeyMap();
  const TextKeyMapEntry* entry = !map ? nullptr : map->FindEntry(keyCode, modifiers & (Mod_Shift | Mod_Ctrl), TextKeyEvent_Down);
  return entry && RunAction(entry->Action, modifiers);
}

bool TextEditor::OnKeyUp(uint32_t keyCode, uint32_t modifiers) {
  const TextKeyMap* map = GetKeyMap();
  const TextKeyMapEntry* entry = !map ? nullptr : map->FindEntry(keyCode, modifiers & (Mod_Shift | Mod_Ctrl), TextKeyEvent_Up);
  return entry && RunAction(entry->Action, modifiers);
}

// ---------------------------------------------------------------------------------------------
// Mouse and focus

void TextEditor::OnMouseDown(float x, float y, uint32_t buttons, uint32_t modifiers) {
  if (!view_ || !(buttons & 1) || (!IsSelectable() && IsReadOnly())) return;
  mouseX_ = x;
  mouseY_ = y;
  const int64_t at = std::max<int64_t>(view_->GetCursorPosAtPoint(x, y), 0);
  MoveTo(at, (modifiers & Mod_Shift) != 0);
  SetFlag(Flag_MouseHeld, true);
}

void TextEditor::OnMouseMove(float x, float y) {
  if (!view_ || !IsMouseHeld()) return;
  mouseX_ = x;
  mouseY_ = y;
  // Dragging selects only in selectable fields; an editable one still moves the caret.
  const int64_t at = std::max<int64_t>(view_->GetCursorPosAtPoint(x, y), 0);
  MoveTo(at, IsSelectable());
}

void TextEditor::OnMouseUp(uint32_t buttons) {
  if (!(buttons & 1)) SetFlag(Flag_MouseHeld, false);
}

void TextEditor::SetFocused(bool focused) {
  SetFlag(Flag_Focused, focused);
  // Focus shows the caret at once; it blinks from there.
  if (focused) SetCaretVisible(true);
  if (!focused) {
    SetFlag(Flag_MouseHeld, false);
    selecting_ = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Timer

void TextEditor::SetCaretVisible(bool visible, bool skipBlink) {
  SetFlag(Flag_CaretShown, visible && !IsReadOnly());
  blinkTime_ = 0;
  if (skipBlink) SetFlag(Flag_SkipBlink, true);
}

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
    }
    blinkTime_ = 0;
  }
  if (view_ && IsMouseHeld()) {
    // Dragged above the field: the line above the first visible one; below: the line after the
    // last fully visible one. The view scrolls with the caret.
    const Render::RectF& area = view_->GetViewRect();
    int64_t line = -1;
    if (mouseY_ < area.y1) {
      const uint32_t first = view_->GetVScroll();
      if (first > 0) {
        line = int64_t(first) - 1;
        view_->SetVScroll(first - 1);
      }
    } else if (mouseY_ > area.y2) {
      const uint32_t bottom = view_->GetBottomVScroll();
      if (bottom + 1 < view_->GetNumLines()) {
        line = int64_t(bottom) + 1;
        view_->SetVScroll(view_->GetVScroll() + 1);
      }
    }
    const int64_t at = line >= 0 ? view_->GetCursorPosInLine(line, mouseX_) : -1;
    if (at >= 0) {
      MoveTo(at, IsSelectable());
      changed = true;
    }
  }
  return changed;
}

}  // namespace Calyxa::Orl
