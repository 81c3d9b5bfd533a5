#pragma once
// A text view's editor: the caret and the selection, and what keys, typed characters, the mouse
// and focus do to them. Keys go through the key map (the movie's, else the default one), copy
// and paste through the shared clipboard when there is one. The caret's blinking is the text
// field's.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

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
    // The caret's blink phase, and one toggle to skip (set when the caret was just shown).
    Flag_CaretShown = 0x8,
    Flag_SkipBlink = 0x10,
    // A selection drag: the mouse went down in the field and is not up yet.
    Flag_MouseHeld = 0x20,
    Flag_Overwrite = 0x80,
    Flag_Focused = 0x400,
  };
  // Modifier bits of key events.
  enum Modifiers : uint32_t { Mod_Shift = 0x1, Mod_Ctrl = 0x2 };

  TextEditor(bool readOnly, bool selectable);

  // The view the editor edits (not counted: the view holds the editor).
  void Attach(TextView* view) { view_ = view; }
  // Counted; null drops them.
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
  bool IsFocused() const { return (flags_ & Flag_Focused) != 0; }
  bool IsMouseHeld() const { return (flags_ & Flag_MouseHeld) != 0; }

  // The selection runs from its anchor (start) to its end, where the caret is; either order.
  uint64_t GetSelectionStart() const { return selectionStart_; }
  uint64_t GetSelectionEnd() const { return selectionEnd_; }
  void SetSelection(uint64_t start, uint64_t end);
  uint64_t GetCaret() const { return caret_; }
  void SetCaret(uint64_t position) { SetSelection(position, position); }
  // The caret and the selection stay inside a document of this length.
  void Clamp(uint64_t length);

  // The characters typing may enter: ranges "a-z", single characters, "^" excluding what
  // follows (again including after a second "^"), "\" taking the next character as it is.
  // Null or empty: any character.
  void SetRestrict(const char16_t* text);
  const char16_t* GetRestrict() const { return restrict_.GetSize() ? restrict_.GetData() : nullptr; }
  bool IsAllowed(uint32_t character) const;

  // ---- events ----
  // Keys through the key map; true when the key did something.
  bool OnKeyDown(uint32_t keyCode, uint32_t modifiers);
  bool OnKeyUp(uint32_t keyCode, uint32_t modifiers);
  // A typed character: replaces the selection (or, in overwrite mode, the next character).
  bool OnChar(uint32_t character);
  // Field-space points.
  void OnMouseDown(float x, float y, uint32_t buttons, uint32_t modifiers = 0);
  void OnMouseMove(float x, float y);
  void OnMouseUp(uint32_t buttons);
  void SetFocused(bool focused);
  bool IsCaretShown() const { return (flags_ & Flag_CaretShown) != 0; }
  // The caret shows (hidden in a read-only editor) and blinks anew from now; with `skipBlink`
  // the next toggle is left out.
  void SetCaretVisible(bool visible, bool skipBlink = false);

  // The timer tick, with the movie's time in seconds: an editable caret toggles after half a
  // second, and a selection dragged past the top or bottom of the field scrolls it a line and
  // extends the selection there. True when the caret's phase or the selection changed.
  bool Advance(double seconds);

  // ---- input-method composition ----
  // The string an input method shows in place while it composes (counted; null ends it). The
  // view lays it out at the next pass.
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
  uint64_t SelectionLow() const { return selectionStart_ < selectionEnd_ ? selectionStart_ : selectionEnd_; }
  uint64_t SelectionHigh() const { return selectionStart_ < selectionEnd_ ? selectionEnd_ : selectionStart_; }
  // Moves the caret, extending the selection when `extend`.
  void MoveTo(int64_t position, bool extend);
  bool DeleteSelection();
  bool Copy();
  bool Paste();
  bool RunAction(uint32_t action, uint32_t modifiers);
  // The movie's key map, else a default one made on first use.
  const TextKeyMap* GetKeyMap();

  TextView* view_ = nullptr;
  TextClipboard* clipboard_ = nullptr;
  TextKeyMap* keyMap_ = nullptr;
  uint32_t flags_ = 0;
  uint64_t selectionStart_ = 0;
  uint64_t selectionEnd_ = 0;
  uint64_t caret_ = 0;
  // Shift held, as the key map's select-on and select-off entries say.
  bool selecting_ = false;
  // Blinking: the time gathered since the last toggle and the time of the last tick (-1 none).
  double blinkTime_ = 0;
  double lastAdvance_ = -1;
  // Where the mouse last was while held, field space.
  float mouseX_ = 0, mouseY_ = 0;
  ArrayBuf<char16_t> restrict_;
  CompositionSource* composition_ = nullptr;
};

}  // namespace Calyxa::Orl
