#pragma once
// The cache library's main string: UTF-16 text (char16_t code units) that hands out a
// multibyte form on request and keeps it until the text changes. File names, paths, channel
// names and description texts are all qvWString.
//
// The multibyte form is made in one of two modes: qvTextModeUtf8, or qvTextModeLocale (any
// other value), the C runtime's locale, which on this system is UTF-8 as well; the locale form
// stops at the first NUL unit. Only one form is cached at a time. Reading the form changes the
// body, so a string is never shared between threads, not even for reading.

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "sdk/cache/qv/qv_string.h"

enum qvTextMode : int32_t { qvTextModeLocale = 0, qvTextModeUtf8 = 1 };

using qvWidePredicate = bool (*)(char16_t);

class qvWString : public qvStringBase {
 public:
  static constexpr uint32_t npos = 0xFFFFFFFFu;
  static constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

  qvWString();
  qvWString(const char* text, qvTextMode mode);
  qvWString(const char16_t* text);  // NOLINT: wide texts convert implicitly
  qvWString(const char16_t* buffer, uint32_t length);
  explicit qvWString(char16_t c);
  qvWString(char c, qvTextMode mode);
  qvWString(uint32_t count, char16_t c);
  qvWString(uint32_t count, char c, qvTextMode mode);
  qvWString(const qvString& text, qvTextMode mode);
  // The copy ends at the other's first NUL unit.
  qvWString(const qvWString& other);
  ~qvWString() override;

  uint32_t length() const override;
  uint32_t capacity() const override;
  uint32_t reserve(uint32_t n) override;
  uint32_t maxLength() const override { return kMaxLength; }
  virtual qvWString& append(const qvWString& other);

  const char16_t* wideText() const;
  // The cached multibyte form, rebuilt first when the text changed or the mode differs. The
  // pointer lives until the next rebuild.
  const char* multiByteText(qvTextMode mode) const;
  const char* utf8Text() const { return multiByteText(qvTextModeUtf8); }
  const char* localeText() const { return multiByteText(qvTextModeLocale); }
  uint32_t byteSize() const { return (length() + 1) * 2; }
  // Bytes of the multibyte form and its terminator.
  uint32_t multiByteSize(qvTextMode mode) const;
  uint32_t utf8Size() const { return multiByteSize(qvTextModeUtf8); }
  // New ZnxMalloc blocks with the terminator.
  char16_t* duplicate() const;
  char* duplicateMultiByte(qvTextMode mode) const;
  qvString toUtf8String() const;
  // The unit; the index is not checked.
  uint32_t charAt(uint32_t i) const;
  char16_t* charPtrAt(uint32_t i);
  bool isAscii() const;
  // Ends at the part's first NUL unit.
  qvWString substring(uint32_t position, uint32_t count = npos) const;

  uint32_t find(const qvWString& pattern, uint32_t start = 0) const;
  uint32_t find(const char16_t* pattern, uint32_t start = 0) const;
  uint32_t find(char16_t c, uint32_t start = 0) const;
  uint32_t rfind(const qvWString& pattern, uint32_t start = npos) const;
  uint32_t rfind(const char16_t* pattern, uint32_t start = npos) const;
  uint32_t rfind(char16_t c, uint32_t start = npos) const;
  uint32_t findIf(qvWidePredicate predicate, uint32_t start = 0) const;
  uint32_t rfindIf(qvWidePredicate predicate, uint32_t start = npos) const;

  int compare(const qvWString& other) const;
  int compare(const char16_t* other) const;
  int compareNoCase(const qvWString& other) const;
  // Code point order up to the first NUL, the collation of C.UTF-8.
  int collate(const qvWString& other) const;
  int collateNoCase(const qvWString& other) const;
  bool operator==(const qvWString& other) const { return compare(other) == 0; }
  bool operator==(const char16_t* other) const { return compare(other) == 0; }
  bool operator!=(const qvWString& other) const { return compare(other) != 0; }
  bool operator<(const qvWString& other) const { return compare(other) < 0; }
  bool operator<=(const qvWString& other) const { return compare(other) <= 0; }
  bool operator>(const qvWString& other) const { return compare(other) > 0; }
  bool operator>=(const qvWString& other) const { return compare(other) >= 0; }

  qvWString& assign(const qvWString& other);
  qvWString& assign(const char16_t* text);
  // Convert first; a null text or a conversion that yields nothing leaves the string empty.
  qvWString& assignMultiByte(const char* text, qvTextMode mode);
  qvWString& assign(const qvString& text, qvTextMode mode);
  qvWString& operator=(const qvWString& other);
  qvWString& operator=(const char16_t* text) { return assign(text); }
  qvWString& append(const char16_t* text);
  qvWString& append(char16_t c);
  qvWString& operator+=(const qvWString& other) { return append(other); }
  qvWString& operator+=(const char16_t* text) { return append(text); }
  qvWString& prepend(const qvWString& other);
  qvWString& prepend(const char16_t* text);
  qvWString& prepend(char16_t c);
  qvWString& insert(uint32_t position, const qvWString& other);
  qvWString& insert(uint32_t position, const char16_t* text);
  qvWString& insert(uint32_t position, char16_t c);
  qvWString& replace(uint32_t position, uint32_t count, const qvWString& other);
  qvWString& replace(uint32_t position, uint32_t count, const char16_t* text);
  qvWString& replace(uint32_t position, uint32_t count, char16_t c);
  // Replaces every occurrence; replaced text is never searched again.
  qvWString& replaceAll(const qvWString& pattern, const qvWString& replacement);
  qvWString& erase(uint32_t position = 0, uint32_t count = npos);
  qvWString& trimLeft(char16_t c);
  qvWString& trimLeft();
  qvWString& trimRight(char16_t c);
  qvWString& trimRight();
  void toUpper();
  void toLower();
  void swap(qvWString& other);

  // printf into the string, with the wide rule of qvSwprintf ("%s", "%c" narrow; "%S", "%C"
  // wide). A narrow format is converted in the locale mode first. The length on success, npos
  // on failure (an empty result fails too) with the text unchanged.
  uint32_t format(const char* format, ...);
  uint32_t format(const char16_t* format, ...);
  uint32_t format(uint32_t initialSize, const char* format, ...);
  uint32_t format(uint32_t initialSize, const char16_t* format, ...);
  uint32_t formatV(const char* format, va_list arguments);
  uint32_t formatV(const char16_t* format, va_list arguments);
  template <typename S, typename... Args>
    requires std::is_same_v<S, qvWString>
  uint32_t format(const S& format, Args... arguments) {
    return formatSized(256, format.wideText(), arguments...);
  }
  template <typename S, typename... Args>
    requires std::is_same_v<S, qvWString>
  uint32_t format(uint32_t initialSize, const S& format, Args... arguments) {
    return formatSized(initialSize, format.wideText(), arguments...);
  }

 private:
  struct Body;
  void refreshMultiByte(qvTextMode mode) const;
  void setFromMultiByte(const char* text, qvTextMode mode);
  void changed();
  uint32_t formatSized(uint32_t initialSize, const char16_t* format, ...);
  uint32_t formatInto(uint32_t initialSize, const char16_t* format, va_list arguments);
  uint32_t formatNarrow(uint32_t initialSize, const char* format, va_list arguments);

  Body* mBody;
};

void swap(qvWString& a, qvWString& b);
qvWString operator+(const qvWString& a, const qvWString& b);
