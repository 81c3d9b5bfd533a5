/*
 * Keeps a zero-terminated UTF-16 text in caller-given inline storage, or in a one-character empty
 * array, until a resize outgrows it and moves the text to a global-heap block. SetUtf8 and SetText
 * size the text through Resize before filling it, and the destructor frees only a heap text.
 */
#include "uikit/kernel/wstring_buffer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"

#include <cstring>

namespace Calyxa {

WStringBuffer::WStringBuffer(char16_t* inlineBuffer, size_t inlineCapacity)
    : inline_(inlineBuffer ? inlineBuffer : empty_), inlineCapacity_(inlineBuffer ? inlineCapacity : 1) {
  text_ = inline_;
  // A zero capacity leaves no room for the terminator, so the one-character empty array is used
  // instead.
  if (inlineCapacity_ == 0) inline_ = text_ = empty_, inlineCapacity_ = 1;
  text_[0] = 0;
}

WStringBuffer::~WStringBuffer() {
  if (text_ != inline_) GlobalHeap->Free(text_);
}

bool WStringBuffer::Resize(size_t n) {
  // A cut stays wherever the text is; the inline buffer takes what fits it only while the text
  // still lives there.
  if (n <= length_ || (text_ == inline_ && n < inlineCapacity_)) {
    text_[n] = 0;
    length_ = n;
    return true;
  }
  // Guards (n + 1) * 2 from wrapping. Any growth past the length that the inline storage cannot
  // take allocates a new block of exactly n + 1 characters: with inline capacity 8, Resize(7)
  // stays inline and Resize(8) moves to the heap.
  if (n >= SIZE_MAX / sizeof(char16_t) - 1) return false;
  AllocInfo info;
  auto* grown = static_cast<char16_t*>(GlobalHeap->Alloc((n + 1) * sizeof(char16_t), &info));
  if (!grown) return false;
  std::memcpy(grown, text_, (length_ + 1) * sizeof(char16_t));
  grown[n] = 0;
  if (text_ != inline_) GlobalHeap->Free(text_);
  text_ = grown;
  length_ = n;
  return true;
}

bool WStringBuffer::SetUtf8(const char* bytes, ptrdiff_t size) {
  if (!bytes) return Resize(0);
  const ptrdiff_t count = UTF8::GetLength(bytes, size);
  if (!Resize(size_t(count))) return false;
  // The resize left room for count characters and the terminator.
  const ptrdiff_t produced = UTF8::DecodeToWide(text_, count, bytes, size);
  // Shrinks to what decoding produced when it falls short of the counted length.
  if (produced < count) Resize(size_t(produced));
  return true;
}

bool WStringBuffer::SetText(const char16_t* text, ptrdiff_t count) {
  if (!text) return Resize(0);
  const size_t n = count < 0 ? WideStringLength(text) : size_t(count);
  if (!Resize(n)) return false;
  std::memmove(text_, text, n * sizeof(char16_t));
  text_[n] = 0;
  return true;
}

void WStringBuffer::TrimTrailingNewlines() {
  if (length_ == 0) return;
  size_t i = length_ - 1;
  if (text_[i] == 0) {
    if (i == 0) return;
    --i;
  }
  while (text_[i] == 10 || text_[i] == 13) {
    text_[i] = 0;
    --length_;
    if (i == 0) break;
    --i;
  }
}

}  // namespace Calyxa
