#pragma once
// The clipboard that text fields of every movie of a loader share (state 25): the text last
// copied from a text field or given by a script, as UTF-16 units, and with a rich copy its styled
// form too. It is the kit's own store; the store hook is where a host may mirror it to the
// desktop.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class StyledText;

class TextClipboard : public State {
 public:
  TextClipboard() : State(State_TextClipboard) {}

  // Stores `length` units of `text` (null stores the empty text); any styled text goes.
  void SetText(const char16_t* text, size_t length);
  // The plain text and its styled form (kept counted; null for none).
  void SetTextAndStyled(const char16_t* text, size_t length, StyledText* styled);
  bool HasStyledText() const { return styled_ != nullptr; }
  // Not counted for the caller.
  StyledText* GetStyledText() const { return styled_; }
  // Stores UTF-8 text; code points above U+FFFF and malformed sequences become U+FFFD.
  void SetText(const String& text);
  // The stored text, zero-terminated; empty before anything was stored.
  const char16_t* GetText() const { return text_.GetSize() ? text_.GetData() : u""; }
  size_t GetLength() const { return text_.GetSize() ? text_.GetSize() - 1 : 0; }

  // The formats a host's clipboard holds beyond the text, as the bits of flash.desktop's format
  // table (1 text, 2 rich text, 4 bitmap, 8 file list, 16 file promises, 32 HTML, 64 URL), and
  // their clearing. The kit's own store knows none of them: no bits, nothing to clear.
  virtual uint32_t GetFormats() const { return 0; }
  virtual bool HasFormat(uint32_t bit) const { return (void)bit, false; }
  virtual void Clear() {}
  virtual void ClearData(uint32_t bit) { (void)bit; }

 protected:
  ~TextClipboard() override;
  // Called after every change with the new text and its length.
  virtual void OnTextStore(const char16_t* text, size_t length) { (void)text, (void)length; }

 private:
  void DropStyled();

  // Units and a zero unit.
  ArrayBuf<char16_t> text_;
  StyledText* styled_ = nullptr;
};

}  // namespace Calyxa::Orl
