/*
 * Keeps clipboard text as zero-terminated UTF-16 in text_, with an optional counted StyledText.
 * Every store drops the styled form, rewrites the buffer and then calls OnTextStore.
 * SetTextAndStyled attaches the styled text only after the plain text is stored.
 */
#include "uikit/orl/text/text_clipboard.h"

#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/styled_text.h"

#include <cstring>

namespace Calyxa::Orl {

TextClipboard::~TextClipboard() { DropStyled(); }

void TextClipboard::DropStyled() {
  if (styled_) styled_->Release();
  styled_ = nullptr;
}

void TextClipboard::SetTextAndStyled(const char16_t* text, size_t length, StyledText* styled) {
  // The reference is taken before SetText drops the old styled text. Otherwise, passing the object
  // already held could release it before it is kept again.
  if (styled) styled->AddRef();
  SetText(text, length);
  styled_ = styled;
}

void TextClipboard::SetText(const char16_t* text, size_t length) {
  DropStyled();
  if (!text) length = 0;
  if (!text_.Resize(length + 1)) {
    // No room for the new text: the clipboard empties rather than keep a text nobody copied.
    text_.Clear();
  } else {
    if (length) std::memcpy(text_.GetData(), text, length * sizeof(char16_t));
    text_[length] = 0;
  }
  OnTextStore(GetText(), GetLength());
}

void TextClipboard::SetText(const String& text) {
  DropStyled();
  const size_t count = text.GetLength();
  // One unit per UTF-8 byte is the most decoding can give. After decoding, the buffer is cut to
  // the units made plus one.
  if (!text_.Resize(count + 1)) {
    text_.Clear();
  } else {
    const ptrdiff_t made = UTF8::DecodeToWide(text_.GetData(), ptrdiff_t(count), text.ToCStr(), ptrdiff_t(text.GetSize()));
    text_.Resize(size_t(made) + 1);
  }
  OnTextStore(GetText(), GetLength());
}

}  // namespace Calyxa::Orl
