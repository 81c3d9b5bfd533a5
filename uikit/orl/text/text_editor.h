#pragma once
// A text view's editor kit: it owns the cursor (the selection's end; the anchor is the view's),
// turns key actions, typed characters and the mouse into cursor moves and the view's edit
// commands, copies, cuts and pastes through the movie's clipboard, filters input through the
// field's restrict set, blinks the cursor, keeps it scrolled into view, draws it, and maps
// positions around an input method's composition. The view holds the kit; the kit's pointer back
// to the view is not counted, which would make a cycle.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/text/text_layout.h"

#include <cstdint>

namespace Calyxa::Orl {

class CharRangeSet;
class CompositionSource;
class TextClipboard;
class TextKeyMap;
class TextView;

class TextEditor : public RefCountBase {
 public:
  enum Flags : uint32_t {
    Flag_ReadOnly = 0x1,
    Flag_Selectable = 0x2,
    Flag_CopyRich = 0x4,
    // The cursor's blink phase, and one toggle to skip.
    Flag_CaretShown = 0x8,
    Flag_SkipBlink = 0x10,
    // Selecting with the mouse: from the primary button's press to its release.
    Flag_MouseHeld = 0x20,
    // Shift held: moves extend the selection.
    Flag_Extending = 0x40,
    Flag_Overwrite = 0x80,
    // The cursor drawn as a highlight over the character at it.
    Flag_HighlightCursor = 0x100,
    // The last press came at the same place as the one before, within 300 ms.
    Flag_RepeatedPress = 0x200,
    Flag_Focused = 0x400,
  };
  // Modifier bits of key and mouse events.
  enum Modifiers : uint32_t { Mod_Shift = 0x1, Mod_Ctrl = 0x2 };
  // The highlight entry of the highlight cursor.
  static constexpr int32_t kCursorHighlightId = 0x7FFFFFFE;
  // Two presses at one place within this many milliseconds make a double click.
  static constexpr uint32_t kRepeatedPressMs = 300;
  // A restrict text is read up to this many characters.
  static constexpr size_t kMaxRestrictChars = 4096;

  TextEditor(bool readOnly, bool selectable);

  // The view the kit edits (not counted: the view holds the kit).
  void Attach(TextView* view) { view_ = view; }
  TextView* GetView() const { return view_; }
  // Counted; null drops them. The text field passes the movie's states when it makes the kit.
  void SetClipboard(TextClipboard* clipboard);
  void SetKeyMap(TextKeyMap* map);

  uint32_t GetFlags() const { return flags_; }
  bool IsReadOnly() const { return (flags_ & Flag_ReadOnly) != 0; }
  void SetReadOnly(bool on) { SetFlag(Flag_ReadOnly, on); }
  bool IsSelectable() const { return (flags_ & Flag_Selectable) != 0; }
  void SetSelectable(bool on) { SetFlag(Flag_Selectable, on); }
  void SetCopyRich(bool on) { SetFlag(Flag_CopyRich, on); }
  bool IsOverwrite() const { return (flags_ & Flag_Overwrite) != 0; }
  void SetOverwrite(bool on) { SetFlag(Flag_Overwrite, on); }
  void SetHighlightCursor(bool on) { SetFlag(Flag_HighlightCursor, on); }
  bool IsFocused() const { return (flags_ & Flag_Focused) != 0; }
  bool IsMouseHeld() const { return (flags_ & Flag_MouseHeld) != 0; }
  bool IsExtending() const { return (flags_ & Flag_Extending) != 0; }

  // ---- cursor and selection ----
  // The selection runs from its anchor to its end, where the cursor is; either order.
  uint64_t GetSelectionStart() const { return selectionStart_; }
  uint64_t GetSelectionEnd() const { return selectionEnd_; }
  // Sets the selection as it is (a script's setSelection): the cursor goes to its end.
  void SetSelection(uint64_t start, uint64_t end);
  // -1 when there is none.
  int64_t GetCursorPos() const { return cursor_; }
  uint64_t GetCaret() const { return cursor_ < 0 ? 0 : uint64_t(cursor_); }
  void SetCaret(uint64_t position) { SetSelection(position, position); }
  // The cursor and the selection stay inside a document of this length.
  void Clamp(uint64_t length);
  // The cursor moves (not past the text's end, nor into an image that stands for several
  // characters), shows, scrolls into view and takes the typing format there; the selection
  // follows it from the anchor when `extend`, else collapses there.
  void SetCursorPos(int64_t position, bool extend);
  // After the text changed under the kit: a replaced text puts the cursor at 0, a shorter one
  // keeps it inside.
  enum ResetFlags : uint32_t { Reset_WholeText = 1 };
  void ResetCursor(uint32_t changeFlags);
  // Scrolls the view so that the cursor's box at `position` (20 twips wide, or the character's
  // width with `wide`) lies in the text area.
  void ScrollToCursor(int64_t position, bool wide);

  // ---- restrict ----
  // The characters typing and pasting may enter: ranges "a-z", single characters, "^" switching
  // between including and excluding, "\" taking the next character as it is. An empty text
  // refuses everything; null removes the set.
  void SetRestrict(const char16_t* text);
  void ClearRestrict() { SetRestrict(nullptr); }
  const char16_t* GetRestrict() const { return restrictText_.GetSize() ? restrictText_.GetData() : nullptr; }
  const CharRangeSet* GetRestrictSet() const { return restrict_; }
  bool IsAllowed(uint32_t character) const;
  // The character itself when allowed, else its other case when that is, else 0.
  uint32_t FilterChar(uint32_t character) const;

  // ---- events ----
  // Keys through the key map; true when something changed.
  bool OnKeyDown(uint32_t keyCode, uint32_t modifiers);
  bool OnKeyUp(uint32_t keyCode, uint32_t modifiers);
  // A typed character; true when the cursor moved.
  bool OnChar(uint32_t character);
  // Field-space points (twips). The press time is the kit's millisecond clock unless given.
  void OnMouseDown(float x, float y, uint32_t buttons, uint32_t modifiers = 0);
  void OnMouseDownAt(float x, float y, uint32_t buttons, uint32_t modifiers, uint32_t milliseconds);
  void OnMouseMove(float x, float y);
  void OnMouseUp(uint32_t buttons);

  // ---- clipboard; each returns the new cursor position or -1 ----
  int64_t Copy(int64_t start, int64_t end, bool rich);
  int64_t Cut(int64_t start, int64_t end, bool rich);
  int64_t Paste(int64_t start, int64_t end, bool rich);

  // ---- focus, colours, blink ----
  void OnSetFocus();
  void OnKillFocus();
  void SetFocused(bool focused) { focused ? OnSetFocus() : OnKillFocus(); }
  enum SelectionColor : uint32_t { Color_FocusedBackground, Color_FocusedText, Color_UnfocusedBackground, Color_UnfocusedText };
  uint32_t GetSelectionColor(SelectionColor which) const { return selectionColors_[which]; }
  void SetSelectionColor(SelectionColor which, uint32_t argb);
  // The view's selection takes the colours of the current focus.
  void ApplySelectionColors();
  bool IsCaretShown() const { return (flags_ & Flag_CaretShown) != 0; }
  // Hidden when asked or read-only, else shown; the blink starts anew, and with `skipToggle` its
  // next toggle is left out.
  void SetCursorVisible(bool visible, bool skipToggle = false);
  void SetCaretVisible(bool visible, bool skipToggle = false) { SetCursorVisible(visible, skipToggle); }
  // The timer tick, the movie's time in seconds: the cursor of an editable kit toggles once more
  // than half a second gathered, and a selection dragged past the top or bottom of the view moves
  // a line further. True when the blink phase or the selection changed.
  bool Advance(double seconds);

  // Adds the cursor to the layout the view builds (nothing when read-only or unfocused).
  void DrawCursor(TextLayout::Builder* layout);
  uint32_t GetCursorColor() const { return cursorColor_; }

  // ---- input-method composition ----
  // The string an input method shows in place while it composes (counted; null ends it).
  void SetComposition(CompositionSource* composition);
  // Null unless a composition with characters is active.
  CompositionSource* GetComposition() const;
  // A document position as shown with the composition in place: positions after its start (at
  // or after it, with `atOrAfter`) move by its length.
  uint64_t MapPastComposition(uint64_t position, bool atOrAfter) const;
  // A shown position back in the document: one inside the composition is its start.
  uint64_t MapToDocument(uint64_t shown) const;

 protected:
  ~TextEditor() override;

 private:
  void SetFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  int64_t Length() const;
  bool HasSelection() const { return selectionStart_ != selectionEnd_; }
  int64_t SelectionLow() const;
  int64_t SelectionHigh() const;
  bool RunAction(uint32_t action);
  // Moves the cursor for a key action; true when the action was a move.
  bool MoveAction(uint32_t action);
  // The position on the line `delta` lines from the cursor's at the preferred x.
  int64_t VerticalMove(int64_t delta);
  // The position before the break that ends the line's paragraph, or after its last character.
  int64_t LineEnd(int64_t line, int64_t start) const;
  bool DeleteAction(uint32_t action);
  // The restrict set re-applied to the whole document after a paste.
  void RecheckRestrict();
  // The cursor's box in the text area's coordinates before scrolling (x from the area's left,
  // y from the first line's top) and its line; false for no lines.
  bool CursorBox(int64_t position, bool wide, Render::RectF* box, int64_t* line) const;
  // Selects the word (or, with `paragraph`, the paragraph) around the position; false when there
  // is no word there.
  bool SelectWordAt(int64_t position, bool paragraph);
  void AutoScrollSelection();
  const TextKeyMap* GetKeyMap();
  void NotifyCursorMoved();

  TextView* view_ = nullptr;
  TextClipboard* clipboard_ = nullptr;
  TextKeyMap* keyMap_ = nullptr;
  CompositionSource* composition_ = nullptr;
  CharRangeSet* restrict_ = nullptr;
  ArrayBuf<char16_t> restrictText_;
  int64_t cursor_ = 0;
  uint32_t cursorColor_ = 0xFF000000u;
  Render::RectF cursorBox_{0, 0, 0, 0};
  int64_t cursorBoxLine_ = -1;
  int32_t cursorBoxGeneration_ = -1;
  int64_t cursorBoxPos_ = -1;
  double blinkTime_ = 0;
  double lastAdvance_ = -1;
  float preferredX_ = -1;
  int32_t mouseX_ = 0, mouseY_ = 0;
  uint32_t pressTime_ = 0;
  uint8_t pressCount_ = 0;
  uint32_t selectionColors_[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFFFFFFu};
  uint32_t flags_ = 0;
  uint64_t selectionStart_ = 0;
  uint64_t selectionEnd_ = 0;
};

}  // namespace Calyxa::Orl
