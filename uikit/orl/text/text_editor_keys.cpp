// The editor kit's keys and typed characters: key actions through the key map, cursor moves by
// character, line, page and text, deletions, the clipboard keys, and characters typed in.

#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_key_map.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>

namespace Calyxa::Orl {

// Made on first use when no map was set, then kept in keyMap_ so that later calls return the same
// map; a failed allocation leaves it null, and the callers then find no entry.
const TextKeyMap* TextEditor::GetKeyMap() {
  if (!keyMap_) {
    // The movie installs none: the default one, the kit's own.
    keyMap_ = new TextKeyMap;
    if (keyMap_) keyMap_->InitDefault();
  }
  return keyMap_;
}

// The listener may first translate the key code. Only Shift and Ctrl take part in the lookup, so
// other modifier bits never keep a key from matching its entry. A SelectOn entry only turns
// extending on and reports no change.
bool TextEditor::OnKeyDown(uint32_t keyCode, uint32_t modifiers) {
  if (TextViewListener* listener = view_ ? view_->GetListener() : nullptr) keyCode = listener->TranslateKeyCode(view_, keyCode);
  const TextKeyMap* map = GetKeyMap();
  const TextKeyMapEntry* entry = map ? map->FindEntry(keyCode, modifiers & (Mod_Shift | Mod_Ctrl), TextKeyEvent_Down) : nullptr;
  if (!entry) return false;
  if (entry->Action == TextKey_SelectOn) {
    if (IsSelectable()) SetFlag(Flag_Extending, true);
    return false;
  }
  // A key pressed with Shift held extends too, also when the Shift key's own press went to
  // another window.
  const bool wasExtending = IsExtending();
  if ((modifiers & Mod_Shift) && IsSelectable()) SetFlag(Flag_Extending, true);
  // Extending is set for this action alone and then put back, so a Shift+arrow extends the
  // selection without leaving extending on for the next unshifted key.
  const bool changed = RunAction(entry->Action);
  SetFlag(Flag_Extending, wasExtending);
  return changed;
}

// Only a SelectOff entry does anything on release: it ends extending. The result is always false
// because nothing in the text changes.
bool TextEditor::OnKeyUp(uint32_t keyCode, uint32_t modifiers) {
  if (TextViewListener* listener = view_ ? view_->GetListener() : nullptr) keyCode = listener->TranslateKeyCode(view_, keyCode);
  const TextKeyMap* map = GetKeyMap();
  const TextKeyMapEntry* entry = map ? map->FindEntry(keyCode, modifiers & (Mod_Shift | Mod_Ctrl), TextKeyEvent_Up) : nullptr;
  if (entry && entry->Action == TextKey_SelectOff) SetFlag(Flag_Extending, false);
  return false;
}

// Example: a line at offset 10 whose text is "ab\n" has count 3, which drops to 2, giving 12. A
// line with no break, such as a wrapped or final line, ends after its last character. A line whose
// text can't be read ends at its start.
int64_t TextEditor::LineEnd(int64_t line, int64_t start) const {
  int64_t count = 0;
  const char16_t* text = view_->GetLineText(line, &count);
  if (!text) return start;
  // Before the paragraph's break.
  if (count > 0 && (text[count - 1] == u'\n' || text[count - 1] == u'\r')) --count;
  return start + count;
}

// preferredX_ is below zero until a vertical move records the cursor's x. Later up and down moves
// then aim at that x, so passing through a short line doesn't lose the column. Moving past the
// first line lands at 0, past the last at the text's length, and a line query that finds nothing
// leaves the cursor where it is.
int64_t TextEditor::VerticalMove(int64_t delta) {
  Render::RectF box;
  int64_t line = 0;
  if (!CursorBox(cursor_, false, &box, &line)) return cursor_;
  if (preferredX_ < 0) preferredX_ = box.x1;
  const int64_t target = line + delta;
  if (target < 0) return 0;
  if (target >= int64_t(view_->GetNumLines())) return Length();
  // Field space, as the line query takes it.
  const LineBuffer& lines = view_->GetLineBuffer();
  // Converts from text-area to field coordinates. Example: preferred 100, a view left of 40 and a
  // horizontal scroll of 60 give 80.
  const float x = preferredX_ + lines.GetViewRect().x1 - float(lines.GetHScroll());
  const int64_t at = view_->GetCursorPosInLine(target, x);
  return at < 0 ? cursor_ : at;
}

bool TextEditor::MoveAction(uint32_t action) {
  const int64_t length = Length();
  const bool extending = IsExtending() && IsSelectable();
  const bool selection = HasSelection();
  // With no cursor (-1), moves start from the text's end.
  const int64_t cursor = cursor_ < 0 ? length : cursor_;
  int64_t to = cursor;
  // Up, down and the page keys keep the x they started from; other moves forget it.
  float preferred = -1;
  switch (action) {
    case TextKey_Left:
      // Without extending, Left on a selection collapses it to its low edge instead of moving one
      // character.
      to = selection && !extending ? SelectionLow() : std::max<int64_t>(cursor - 1, 0);
      break;
    case TextKey_Right:
      to = selection && !extending ? SelectionHigh() : std::min(cursor + 1, length);
      break;
    case TextKey_Up:
    case TextKey_Down:
      if (selection && !extending) {
        to = action == TextKey_Up ? SelectionLow() : SelectionHigh();
      } else if (view_) {
        to = VerticalMove(action == TextKey_Up ? -1 : 1);
      }
      preferred = preferredX_;
      break;
    case TextKey_PageUp:
    case TextKey_PageDown: {
      if (!view_) return true;
      const int64_t page = std::max<int64_t>(int64_t(view_->GetBottomVScroll()) - int64_t(view_->GetVScroll()) + 1, 1);
      to = VerticalMove(action == TextKey_PageUp ? -page : page);
      preferred = preferredX_;
      break;
    }
    case TextKey_LineHome:
    case TextKey_LineEnd: {
      if (!view_ || view_->GetNumLines() == 0) return true;
      int64_t line = view_->GetLineIndexOfChar(cursor);
      // A cursor past the last line's characters counts as being on the last line.
      if (line < 0) line = int64_t(view_->GetNumLines()) - 1;
      const int64_t start = view_->GetLineOffset(line);
      if (start < 0) return true;
      to = start;
      if (action == TextKey_LineEnd) to = LineEnd(line, start);
      break;
    }
    case TextKey_PageTop:
      to = view_ ? std::max<int64_t>(view_->GetLineOffset(view_->GetVScroll()), 0) : 0;
      break;
    case TextKey_PageBottom: {
      if (!view_) return true;
      const int64_t line = view_->GetBottomVScroll();
      const int64_t start = view_->GetLineOffset(line);
      // Goes to the end of the last visible line, or to the text's end when that line's offset is
      // unknown.
      to = start >= 0 ? LineEnd(line, start) : length;
      break;
    }
    case TextKey_TextHome:
      to = 0;
      break;
    case TextKey_TextEnd:
      to = length;
      break;
    default:
      return false;
  }
  // A target equal to the cursor still has to collapse a selection. Example: selection 3..7 with
  // the cursor at 3; Left gives 3, and the second branch collapses the selection there.
  if (to != cursor_) {
    SetCursorPos(to, extending);
  } else if (selection && !extending) {
    SetCursorPos(to, false);
  }
  // Only the vertical and page moves keep the recorded x; every other move resets it to -1.
  preferredX_ = preferred;
  return true;
}

// A selection is deleted whole by either key, and the listener may veto each removal. Extending
// ends so that the cursor isn't treated as extending after the delete.
bool TextEditor::DeleteAction(uint32_t action) {
  if (!view_ || IsReadOnly()) return false;
  SetFlag(Flag_Extending, false);
  TextViewListener* listener = view_->GetListener();
  const int64_t before = cursor_;
  if (HasSelection()) {
    const int64_t low = SelectionLow(), high = SelectionHigh();
    if (listener && !listener->MayRemoveText(view_, low, high - low)) return false;
    TextView::EditArgs args;
    args.Position = low;
    args.End = high;
    if (view_->EditCommand(TextView::Edit_DeleteRange, args) <= 0) return false;
    SetCursorPos(low, false);
  } else if (action == TextKey_Backspace) {
    // At the text's start it may still take the first paragraph's bullet or indents.
    if (listener && cursor_ > 0 && !listener->MayRemoveText(view_, cursor_ - 1, 1)) return false;
    TextView::EditArgs args;
    args.Position = args.End = cursor_;
    const int64_t removed = view_->EditCommand(TextView::Edit_Backspace, args);
    // A backspace that took a bullet or indents removes nothing: the cursor stays.
    SetCursorPos(cursor_ - removed, false);
  } else {
    // Delete at the text's end removes nothing and reports no change.
    if (cursor_ >= Length()) return false;
    if (listener && !listener->MayRemoveText(view_, cursor_, 1)) return false;
    TextView::EditArgs args;
    args.Position = args.End = cursor_;
    if (view_->EditCommand(TextView::Edit_DeleteChar, args) <= 0) return false;
  }
  // When the position is unchanged, as after a forward delete, the typing format is taken again
  // from the text now at the cursor.
  if (cursor_ == before) view_->UpdateTypingFormat(cursor_);
  return true;
}

// True when the text or the cursor changed. Copy reports false because neither changes, and on a
// read-only kit Cut only copies.
bool TextEditor::RunAction(uint32_t action) {
  switch (action) {
    case TextKey_SelectOff:
      SetFlag(Flag_Extending, false);
      return false;
    case TextKey_Backspace:
    case TextKey_Delete:
      return DeleteAction(action);
    case TextKey_NewLine:
      // The break itself arrives as the character "\r" that the same key queues.
      return false;
    case TextKey_Copy:
      if (!clipboard_) return false;
      // A collapsed selection copies nothing, since Copy refuses an empty range and the clipboard
      // keeps its contents.
      Copy(SelectionLow(), SelectionHigh(), (flags_ & Flag_CopyRich) != 0);
      return false;
    case TextKey_Cut: {
      if (!clipboard_) return false;
      if (IsReadOnly()) {
        Copy(SelectionLow(), SelectionHigh(), (flags_ & Flag_CopyRich) != 0);
        return false;
      }
      const int64_t at = Cut(SelectionLow(), SelectionHigh(), (flags_ & Flag_CopyRich) != 0);
      if (at < 0) return false;
      SetCursorPos(at, false);
      return true;
    }
    case TextKey_Paste: {
      const int64_t at = Paste(SelectionLow(), SelectionHigh(), (flags_ & Flag_CopyRich) != 0);
      if (at < 0) return false;
      SetCursorPos(at, false);
      return true;
    }
    case TextKey_SelectAll: {
      if (!IsSelectable()) return false;
      const int64_t length = Length();
      // The cursor goes to the end first, and the selection is then set with its anchor at 0 and
      // its end, where the cursor is, at the length.
      SetCursorPos(length, false);
      SetSelection(0, uint64_t(length));
      return true;
    }
    default:
      return MoveAction(action);
  }
}

// ---------------------------------------------------------------------------------------------
// Characters

bool TextEditor::OnChar(uint32_t character) {
  // Typing is ignored while the mouse is selecting.
  if (character == 0 || IsMouseHeld() || !view_) return false;
  // "\n" becomes "\r" so both reach the line-break branch. With a restrict set, "\r" must be
  // allowed, or Enter is refused.
  if (character == u'\n') character = u'\r';
  if (restrict_) {
    // A refused character may enter in its other case. Example: with "A-Z", "a" enters as "A".
    character = FilterChar(character);
    if (character == 0) return false;
  }
  if (IsReadOnly()) return false;
  TextViewListener* listener = view_->GetListener();
  TextView::EditArgs args;
  TextView::EditKind kind = TextView::Edit_InsertChar;
  // With no cursor (-1), the character goes in at the text's end.
  args.Position = args.End = cursor_ < 0 ? Length() : cursor_;
  if (HasSelection()) {
    kind = TextView::Edit_ReplaceWithChar;
    args.Position = SelectionLow();
    args.End = SelectionHigh();
  }
  if (character == u'\r') {
    if (!view_->IsMultiline()) return false;
    SetFlag(Flag_Extending, false);
    const StyledText* document = view_->GetDocument();
    // The break is entered as the document's own newline unit.
    character = document ? document->GetNewlineUnit() : u'\r';
  } else if (character < 0x20 || character == 0x7F || character > 0xFFFF) {
    return false;
  } else if (kind == TextView::Edit_InsertChar && IsOverwrite() && args.Position < Length()) {
    kind = TextView::Edit_ReplaceWithChar;
    args.End = args.Position + 1;
  }
  args.Char = char16_t(character);
  if (listener) {
    if (args.End > args.Position && !listener->MayRemoveText(view_, args.Position, args.End - args.Position)) return false;
    if (!listener->MayInsertText(view_, args.Position, 1, &args.Char)) return false;
  }
  // A result of zero or less means nothing went in, so the cursor stays.
  if (view_->EditCommand(kind, args) <= 0) return false;
  // Position is the start of any replaced range, so the cursor lands just after the new character.
  SetCursorPos(args.Position + 1, false);
  return true;
}

}  // namespace Calyxa::Orl
