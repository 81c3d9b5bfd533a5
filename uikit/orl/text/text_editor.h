#pragma once
// The least form of a text view's editor: what the text field asks of it (read-only, selectable,
// the selection and the caret). Keys, mouse, clipboard and the caret's blinking come with the
// editor kit.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class TextEditor : public RefCountBase {
 public:
  TextEditor(bool readOnly, bool selectable) : readOnly_(readOnly), selectable_(selectable) {}

  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool IsSelectable() const { return selectable_; }
  void SetSelectable(bool on) { selectable_ = on; }
  uint64_t GetSelectionStart() const { return selectionStart_; }
  uint64_t GetSelectionEnd() const { return selectionEnd_; }
  void SetSelection(uint64_t start, uint64_t end) {
    selectionStart_ = start;
    selectionEnd_ = end;
  }
  uint64_t GetCaret() const { return caret_; }
  void SetCaret(uint64_t position) { caret_ = position; }
  // The caret and the selection stay inside a document of this length.
  void Clamp(uint64_t length) {
    if (caret_ > length) caret_ = length;
    if (selectionStart_ > length) selectionStart_ = length;
    if (selectionEnd_ > length) selectionEnd_ = length;
  }

 private:
  bool readOnly_;
  bool selectable_;
  uint64_t selectionStart_ = 0;
  uint64_t selectionEnd_ = 0;
  uint64_t caret_ = 0;
};

}  // namespace Calyxa::Orl
