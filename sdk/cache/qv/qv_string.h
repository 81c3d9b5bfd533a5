#pragma once
// The cache library's strings. qvStringBase is their common interface; qvString (this header)
// is a plain byte string, qvWString (qv_wstring.h) the UTF-16 string that caches one multibyte
// form. A string is two pointers: the interface and a body of its own on the SDK allocator
// (no sharing: a copy is a deep copy).
//
// Lengths, positions and counts are 32-bit; npos (0xFFFFFFFF) means "not found" from a search
// or a failed format, "to the end" as a count and "from the last character" as the start of a
// backward search. The strings throw nothing: a position past the end given to insert,
// replace, erase or substring leaves the string unchanged (an empty substring).

#include <cstdarg>
#include <cstdint>
#include <type_traits>

class qvStringBase {
 public:
  static constexpr uint32_t npos = 0xFFFFFFFFu;

  virtual ~qvStringBase() = default;
  virtual bool isEmpty() const { return length() == 0; }
  virtual bool isNull() const { return isEmpty(); }
  virtual uint32_t length() const = 0;
  virtual uint32_t firstIndex() const { return 0; }
  virtual uint32_t lastIndex() const { return isEmpty() ? 0 : length() - 1; }
  virtual uint32_t capacity() const = 0;
  // Makes room for n characters (never below the length); returns the capacity afterwards.
  virtual uint32_t reserve(uint32_t n) = 0;
  virtual uint32_t maxLength() const = 0;

  bool isValidIndex(uint32_t i) const { return i < length(); }
  // The count is compared with the whole length, not with what remains after the position.
  bool isValidRange(uint32_t position, uint32_t count) const {
    return position < length() && (count == npos || count <= length());
  }

  // Runs the destructor and releases a string made on the SDK allocator; null is ignored.
  static void destroy(qvStringBase* string);

 protected:
  qvStringBase() = default;
  qvStringBase(const qvStringBase&) = default;
  qvStringBase& operator=(const qvStringBase&) = default;
};

using qvNarrowPredicate = bool (*)(char);

class qvString : public qvStringBase {
 public:
  static constexpr uint32_t npos = 0xFFFFFFFFu;
  static constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

  qvString();
  qvString(const char* text);  // NOLINT: a C text converts, as the library's callers expect
  qvString(const char* buffer, uint32_t length);
  explicit qvString(char c);
  qvString(uint32_t count, char c);
  qvString(const qvString& other);
  ~qvString() override;

  // A qvString object of its own on the SDK allocator; qvStringBase::destroy releases it.
  static qvString* create(const char* text);

  uint32_t length() const override;
  uint32_t capacity() const override;
  uint32_t reserve(uint32_t n) override;
  uint32_t maxLength() const override { return kMaxLength; }
  virtual qvString& append(const qvString& other);

  const char* text() const;
  uint32_t byteSize() const { return length() + 1; }
  // A new ZnxMalloc block with the bytes and the terminator.
  char* duplicate() const;
  // The byte as 0-255; the index is not checked.
  uint32_t charAt(uint32_t i) const;
  char* charPtrAt(uint32_t i);
  bool isAscii() const;
  qvString substring(uint32_t position, uint32_t count = npos) const;

  uint32_t find(const qvString& pattern, uint32_t start = 0) const;
  uint32_t find(const char* pattern, uint32_t start = 0) const;
  uint32_t find(char c, uint32_t start = 0) const;
  uint32_t rfind(const qvString& pattern, uint32_t start = npos) const;
  uint32_t rfind(const char* pattern, uint32_t start = npos) const;
  uint32_t rfind(char c, uint32_t start = npos) const;
  uint32_t findIf(qvNarrowPredicate predicate, uint32_t start = 0) const;
  uint32_t rfindIf(qvNarrowPredicate predicate, uint32_t start = npos) const;

  int compare(const qvString& other) const;
  int compare(const char* other) const;
  int compareNoCase(const qvString& other) const;
  int collate(const qvString& other) const;
  int collateNoCase(const qvString& other) const;
  bool operator==(const qvString& other) const { return compare(other) == 0; }
  bool operator==(const char* other) const { return compare(other) == 0; }
  bool operator!=(const qvString& other) const { return compare(other) != 0; }
  bool operator<(const qvString& other) const { return compare(other) < 0; }
  bool operator<=(const qvString& other) const { return compare(other) <= 0; }
  bool operator>(const qvString& other) const { return compare(other) > 0; }
  bool operator>=(const qvString& other) const { return compare(other) >= 0; }

  qvString& assign(const qvString& other);
  qvString& assign(const char* text);
  qvString& operator=(const qvString& other);
  qvString& operator=(const char* text) { return assign(text); }
  qvString& append(const char* text);
  qvString& append(char c);
  qvString& operator+=(const qvString& other) { return append(other); }
  qvString& operator+=(const char* text) { return append(text); }
  qvString& prepend(const qvString& other);
  qvString& prepend(const char* text);
  qvString& prepend(char c);
  qvString& insert(uint32_t position, const qvString& other);
  qvString& insert(uint32_t position, const char* text);
  qvString& insert(uint32_t position, char c);
  qvString& replace(uint32_t position, uint32_t count, const qvString& other);
  qvString& replace(uint32_t position, uint32_t count, const char* text);
  qvString& replace(uint32_t position, uint32_t count, char c);
  qvString& erase(uint32_t position = 0, uint32_t count = npos);
  qvString& trimLeft(char c);
  qvString& trimLeft();
  qvString& trimRight(char c);
  qvString& trimRight();
  void toUpper();
  void toLower();
  void swap(qvString& other);

  // printf into the string: the length on success, npos on failure (an empty result fails
  // too) with the text unchanged. The first buffer holds 256 characters unless one is given.
  uint32_t format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  uint32_t format(uint32_t initialSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
  uint32_t formatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
  // With a qvString format (only a qvString: a C text takes the forms above).
  template <typename S, typename... Args>
    requires std::is_same_v<S, qvString>
  uint32_t format(const S& format, Args... arguments) {
    return formatSized(256, format.text(), arguments...);
  }
  template <typename S, typename... Args>
    requires std::is_same_v<S, qvString>
  uint32_t format(uint32_t initialSize, const S& format, Args... arguments) {
    return formatSized(initialSize, format.text(), arguments...);
  }

 private:
  struct Body;
  uint32_t formatSized(uint32_t initialSize, const char* format, ...);
  uint32_t formatInto(uint32_t initialSize, const char* format, va_list arguments);

  Body* mBody;
};

qvString operator+(const qvString& a, const qvString& b);
