#pragma once
// The 16-bit text buffer that text fields and the IME edit in: inline storage first, the global
// heap when the text outgrows it.

#include <cstddef>

namespace Calyxa {

class WStringBuffer {
 public:
  // `inlineBuffer` (capacity characters, terminator included) is the caller's and must outlive
  // the buffer; null for none.
  WStringBuffer(char16_t* inlineBuffer, size_t inlineCapacity);
  ~WStringBuffer();
  WStringBuffer(const WStringBuffer&) = delete;
  WStringBuffer& operator=(const WStringBuffer&) = delete;

  // Length n: cut in place when n is not above the length or fits the inline buffer, else a new
  // heap text. False, with nothing changed, when memory is short.
  bool Resize(size_t n);
  // Bytes -1: up to the terminator.
  bool SetUtf8(const char* bytes, ptrdiff_t size = -1);
  // Count -1: up to the terminator.
  bool SetText(const char16_t* text, ptrdiff_t count = -1);
  // Removes trailing line feeds and carriage returns.
  void TrimTrailingNewlines();

  const char16_t* GetText() const { return text_; }
  char16_t* GetBuffer() { return text_; }
  size_t GetLength() const { return length_; }
  bool IsInline() const { return text_ == inline_; }

 private:
  char16_t* text_;
  size_t length_ = 0;
  char16_t* inline_;
  size_t inlineCapacity_;
  char16_t empty_[1] = {0};
};

}  // namespace Calyxa
