#pragma once
// A growable, zero-terminated UTF-8 buffer for building text piecewise, on a kit heap.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

class StringBuffer {
 public:
  // Null: the global heap.
  explicit StringBuffer(MemoryHeap* heap = nullptr);
  explicit StringBuffer(const char* text, MemoryHeap* heap = nullptr);
  ~StringBuffer();
  StringBuffer(const StringBuffer&) = delete;
  StringBuffer& operator=(const StringBuffer&) = delete;

  // Capacity above n, in whole grow steps; nothing when n is below the capacity. False when the
  // heap refuses.
  bool Reserve(size_t n);
  bool Resize(size_t n);
  bool AppendText(const char* text, ptrdiff_t size = -1);
  bool AppendChar(uint32_t ch);
  bool AppendWide(const char16_t* wide);
  // The low 16 bits as four upper-case hexadecimal digits.
  bool AppendHex4(uint32_t value);
  bool SetText(const char* text);
  // Size 0; the storage stays.
  void Clear();

  const char* ToCStr() const { return data_ ? data_ : ""; }
  size_t GetSize() const { return size_; }
  size_t GetCapacity() const { return capacity_; }
  size_t GetLength() const;

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t growSize_ = 512;
  mutable bool singleByte_ = false;
  MemoryHeap* heap_;
};

}  // namespace Calyxa
