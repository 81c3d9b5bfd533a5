/*
 * Builds UTF-8 text in a heap block that, once allocated, keeps a zero byte after its size_ bytes.
 * Every append goes through Resize, which grows the block through Reserve, clears the cached
 * single-byte flag and writes the terminator; the new bytes are then copied or encoded in front of
 * that terminator. GetLength counts characters and remembers when the count equals the byte count,
 * so later calls skip the scan until the text changes.
 */
#include "uikit/kernel/string_buffer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"

#include <cstring>

namespace Calyxa {

StringBuffer::StringBuffer(MemoryHeap* heap) : heap_(heap ? heap : GlobalHeap) {}

StringBuffer::StringBuffer(const char* text, MemoryHeap* heap) : StringBuffer(heap) { AppendText(text); }

StringBuffer::~StringBuffer() {
  if (data_) GlobalHeap->Free(data_);
}

bool StringBuffer::Reserve(size_t n) {
  if (n < capacity_) return true;
  // Refuses sizes whose grown capacity, a quarter more plus one grow step, would overflow size_t.
  if (n > (size_t(-1) - growSize_) / 5 * 4) return false;
  // A quarter more than asked, as the kit's growable arrays grow: a text built by many appends
  // is copied a bounded number of times per byte, not once per grow step.
  const size_t want = n + n / 4;
  // The mask rounds to a multiple of growSize_ and needs it to be a power of two; the result is
  // always above n, leaving room for the terminator. Example: n 1000 wants 1250, and (1250 + 512)
  // masked gives 1536.
  const size_t capacity = (want + growSize_) & ~(growSize_ - 1);
  void* p;
  if (data_) {
    p = GlobalHeap->Realloc(data_, capacity);
  } else {
    AllocInfo info;
    p = heap_ ? heap_->Alloc(capacity, &info) : nullptr;
  }
  if (!p) return false;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

bool StringBuffer::AppendHex4(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low 16 bits are used: 0x1ABCD gives "ABCD".
  const char text[4] = {kDigits[(value >> 12) & 15], kDigits[(value >> 8) & 15], kDigits[(value >> 4) & 15],
                        kDigits[value & 15]};
  return AppendText(text, 4);
}

bool StringBuffer::Resize(size_t n) {
  // Index n must hold the terminator, so growth is needed once n reaches the capacity; an empty
  // buffer gets its first block here.
  if (n >= capacity_ && !Reserve(n)) return false;
  // Any change to the text makes the cached single-byte flag stale.
  singleByte_ = false;
  size_ = n;
  data_[n] = 0;
  return true;
}

bool StringBuffer::AppendText(const char* text, ptrdiff_t size) {
  if (!text) return true;
  const size_t n = size < 0 ? std::strlen(text) : size_t(size);
  if (n == 0) return true;
  const size_t old = size_;
  if (!Resize(old + n)) return false;
  std::memcpy(data_ + old, text, n);
  return true;
}

bool StringBuffer::AppendChar(uint32_t ch) {
  char bytes[7];
  ptrdiff_t size = 0;
  UTF8::EncodeChar(bytes, 6, &size, ch);
  return AppendText(bytes, size);
}

bool StringBuffer::AppendWide(const char16_t* wide) {
  if (!wide) return true;
  const size_t n = size_t(UTF8::GetWideEncodedLength(wide));
  if (n == 0) return true;
  const size_t old = size_;
  if (!Resize(old + n)) return false;
  UTF8::EncodeWide(data_ + old, ptrdiff_t(n), wide);
  return true;
}

bool StringBuffer::SetText(const char* text) {
  Clear();
  return AppendText(text);
}

void StringBuffer::Clear() {
  size_ = 0;
  singleByte_ = false;
  if (data_) data_[0] = 0;
}

size_t StringBuffer::GetLength() const {
  if (singleByte_) return size_;
  const size_t length = size_t(UTF8::GetLength(ToCStr(), ptrdiff_t(size_)));
  // Cached only when each byte is one character; the flag stays set until Resize or Clear resets
  // it.
  if (length == size_) singleByte_ = true;
  return length;
}

}  // namespace Calyxa
