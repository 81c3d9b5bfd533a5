/*
 * Implements the character classes, case mapping, text conversions and bounded printf declared in
 * the header. Narrow tests pass each byte through Byte before the locale-bound ctype calls, and
 * several wide tests add or remove the extra-letter list. Each conversion first runs the SDK codec
 * with a null destination to learn the size and checks it against INT32_MAX and the caller's
 * capacity. It then runs the codec again into the buffer. The printf wrappers turn any result that
 * leaves no room for one more character into -1.
 */
#include "sdk/cache/qv/qv_text_utils.h"

#include <ctype.h>
#include <locale.h>
#include <wctype.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/cache/qv/qv_locale.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_text_conversion.h"

namespace {

// Ascending, ended by 0.
constexpr char16_t kExtraLetters[] = {0x2103, 0x3005, 0x309B, 0x309C, 0x309D,
                                      0x309E, 0x30FC, 0x30FD, 0x30FE, 0};

// The ctype functions take an unsigned char value or EOF, so a negative char such as 0xE9 (-23
// where char is signed) becomes 233 first.
int Byte(char c) { return static_cast<unsigned char>(c); }

// The list is ascending and ends in 0, so the scan stops at the first entry above c. For example,
// 0x2104 stops at 0x3005 and fails, and 0xFFFF runs to the closing 0.
bool InExtraLetters(char16_t c) {
  for (const char16_t* p = kExtraLetters; *p; ++p) {
    if (*p > c) return false;
    if (*p == c) return true;
  }
  return false;
}

// A high surrogate followed by a low one is a pair, and both are skipped; any other surrogate unit
// is lone. In {a, 0xD800, b} the high surrogate is followed by 'b', so the result is true.
bool HasLoneSurrogate(const char16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;
    else if (s[i] >= 0xD800 && s[i] <= 0xDFFF)
      return true;
  }
  return false;
}

const unsigned char* Bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

}  // namespace

bool qvIsAscii(char c) { return Byte(c) < 0x80; }
bool qvIsAscii(char16_t c) { return c < 0x80; }
bool qvIsUpper(char c) { return isupper_l(Byte(c), qvCLocale()) != 0; }
bool qvIsUpper(char16_t c) { return iswupper_l(c, qvWideLocale()) != 0; }
bool qvIsLower(char c) { return islower_l(Byte(c), qvCLocale()) != 0; }
bool qvIsLower(char16_t c) { return iswlower_l(c, qvWideLocale()) != 0; }
bool qvIsDigit(char c) { return isdigit_l(Byte(c), qvCLocale()) != 0; }
bool qvIsDigit(char16_t c) { return iswdigit_l(c, qvWideLocale()) != 0; }
bool qvIsHexDigit(char c) { return isxdigit_l(Byte(c), qvCLocale()) != 0; }
bool qvIsHexDigit(char16_t c) { return iswxdigit_l(c, qvWideLocale()) != 0; }
bool qvIsAlnum(char c) { return isalnum_l(Byte(c), qvCLocale()) != 0; }
bool qvIsAlnum(char16_t c) { return iswalnum_l(c, qvWideLocale()) != 0 || InExtraLetters(c); }
// Alpha is alnum without the digits, so in the wide form the extra letters that alnum adds count
// as letters.
bool qvIsAlpha(char c) { return qvIsAlnum(c) && !qvIsDigit(c); }
bool qvIsAlpha(char16_t c) { return qvIsAlnum(c) && !qvIsDigit(c); }
bool qvIsPunct(char c) { return ispunct_l(Byte(c), qvCLocale()) != 0; }
// The extra letters are taken out of punctuation, so a mark such as 0x30FC is a letter and never
// both.
bool qvIsPunct(char16_t c) { return iswpunct_l(c, qvWideLocale()) != 0 && !InExtraLetters(c); }
bool qvIsPrint(char c) { return isprint_l(Byte(c), qvCLocale()) != 0; }
bool qvIsPrint(char16_t c) {
  // A tab that the wide locale classes as control is not printable, whatever iswprint says.
  if (c == u'\t' && iswcntrl_l(c, qvWideLocale())) return false;
  return iswprint_l(c, qvWideLocale()) != 0 || InExtraLetters(c);
}
bool qvIsSpace(char c) { return isspace_l(Byte(c), qvCLocale()) != 0; }
bool qvIsSpace(char16_t c) { return iswspace_l(c, qvWideLocale()) != 0; }
bool qvIsGraph(char c) { return isgraph_l(Byte(c), qvCLocale()) != 0; }
bool qvIsGraph(char16_t c) { return iswgraph_l(c, qvWideLocale()) != 0 || InExtraLetters(c); }
bool qvIsCntrl(char c) { return iscntrl_l(Byte(c), qvCLocale()) != 0; }
bool qvIsCntrl(char16_t c) { return iswcntrl_l(c, qvWideLocale()) != 0; }
// Both the character test and the control class must hold.
bool qvIsNewline(char c) { return (c == '\n' || c == '\r') && qvIsCntrl(c); }
bool qvIsNewline(char16_t c) { return (c == u'\n' || c == u'\r') && qvIsCntrl(c); }
bool qvIsTab(char c) { return c == '\t' && qvIsCntrl(c); }
bool qvIsTab(char16_t c) { return c == u'\t' && qvIsCntrl(c); }
// Every entry of the extra-letter list is above 0xFF, so no byte can be one.
bool qvIsExtraLetter(char) { return false; }
bool qvIsExtraLetter(char16_t c) { return InExtraLetters(c); }

char qvToLower(char c) { return qvIsAscii(c) ? static_cast<char>(tolower_l(Byte(c), qvCLocale())) : c; }
char qvToUpper(char c) { return qvIsAscii(c) ? static_cast<char>(toupper_l(Byte(c), qvCLocale())) : c; }
// towlower maps a code unit of the Basic Multilingual Plane to one of the same plane for every
// letter that has a single-unit counterpart; anything else stays as it is.
char16_t qvToLower(char16_t c) {
  // A result above 0xFFFF would not fit in one unit, so the input unit is returned rather than a
  // cut value.
  const wint_t m = towlower_l(c, qvWideLocale());
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}
char16_t qvToUpper(char16_t c) {
  const wint_t m = towupper_l(c, qvWideLocale());
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char qvMultiByteReplacementChar() { return '?'; }
char16_t qvWideReplacementChar() { return u'?'; }

// sourceLength is ignored, and the source is read to its terminator. The capacity must exceed the
// unit count to take the terminator too: "héllo" decodes to 5 units, so capacity 5 gives 0 and 6
// gives 5.
int32_t qvMultiByteToWide(const char* source, int32_t, char16_t* destination, int32_t capacity) {
  if (!source) return 0;
  const size_t n = std::strlen(source);
  const size_t count = ZnxDecodeUtf8(Bytes(source), n, nullptr);
  if (count > INT32_MAX) return 0;
  if (!destination) return static_cast<int32_t>(count);
  if (capacity < 0 || count >= static_cast<size_t>(capacity)) return 0;
  ZnxDecodeUtf8(Bytes(source), n, destination);
  destination[count] = 0;
  return static_cast<int32_t>(count);
}

int32_t qvWideToMultiByte(const char16_t* source, int32_t, char* destination, int32_t capacity,
                          bool* exact) {
  // exact starts true, so a null source, or text with no lone surrogate, reports an exact
  // conversion.
  if (exact) *exact = true;
  if (!source) return 0;
  const size_t n = ZnxWcsLen(source);
  const size_t count = ZnxEncodeUtf16(source, n, nullptr);
  // The surrogate scan runs only when the caller passes exact.
  if (exact && HasLoneSurrogate(source, n)) *exact = false;
  if (count > INT32_MAX) {
    if (exact) *exact = false;
    return 0;
  }
  if (!destination) return static_cast<int32_t>(count);
  if (capacity < 0 || count >= static_cast<size_t>(capacity)) return 0;
  ZnxEncodeUtf16(source, n, destination);
  destination[count] = '\0';
  return static_cast<int32_t>(count);
}

int32_t qvUtf8ToWide(const char* source, int32_t sourceLength, char16_t* destination,
                     int32_t capacity, bool keepByteOrderMark) {
  // A byte-order mark is looked for only when the length can hold three bytes or the text is
  // terminated. With -1 the length stays -1, so strlen measures from after the mark. For EF BB BF
  // 'A' with length 4, the mark is skipped and one unit results; with -1 the terminator is
  // converted too, giving two.
  if (!source || sourceLength < -1) return 0;
  if (!keepByteOrderMark && (sourceLength >= 3 || sourceLength == -1) &&
      qvUtf8BomLength(source, sourceLength) == 3) {
    source += 3;
    if (sourceLength != -1) sourceLength -= 3;
  }
  const size_t n = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
  // Nothing is left to convert, as for a length of 0 or a text that was only the mark.
  if (n == 0) return 0;
  const size_t size = ZnxDecodeUtf8(Bytes(source), n, nullptr);
  if (size > INT32_MAX) return 0;
  if (!destination) return static_cast<int32_t>(size);
  // Unlike qvMultiByteToWide, no terminator is added, so a capacity equal to the size is enough.
  if (capacity < 0 || static_cast<size_t>(capacity) < size) return 0;
  return static_cast<int32_t>(ZnxDecodeUtf8(Bytes(source), n, destination));
}

int32_t qvWideToUtf8(const char16_t* source, int32_t sourceLength, char* destination,
                     int32_t capacity) {
  if (!source || sourceLength < -1) return 0;
  // With -1 the terminator is counted and converted: u"héllo" gives six bytes plus one.
  const size_t n = sourceLength == -1 ? ZnxWcsLen(source) + 1 : static_cast<size_t>(sourceLength);
  if (n == 0) return 0;
  const size_t size = ZnxEncodeUtf16(source, n, nullptr);
  if (size > INT32_MAX) return 0;
  if (!destination) return static_cast<int32_t>(size);
  if (capacity < 0 || static_cast<size_t>(capacity) < size) return 0;
  return static_cast<int32_t>(ZnxEncodeUtf16(source, n, destination));
}

int32_t qvUtf8BomLength(const char* buffer, int32_t length) {
  // A length from 0 to 2, or below -1, returns 0 without reading the buffer.
  if (!buffer || (length < 3 && length != -1)) return 0;
  // With -1 the terminator stops the comparison before the end of a shorter buffer.
  return Byte(buffer[0]) == 0xEF && Byte(buffer[1]) == 0xBB && Byte(buffer[2]) == 0xBF ? 3 : 0;
}

size_t qvMbsToWcs(char16_t* destination, const char* source, size_t maximum) {
  if (!source) return 0;
  const size_t n = std::strlen(source);
  const size_t count = ZnxDecodeUtf8(Bytes(source), n, nullptr);
  if (!destination) return count;
  // When the whole text and its terminator fit, the text is decoded straight into the destination.
  if (count < maximum) {
    ZnxDecodeUtf8(Bytes(source), n, destination);
    destination[count] = 0;
    return count;
  }
  // Only part of the text fits: decode it whole and keep the units that do.
  ZnxAutoFreePtr whole(ZnxMalloc((count + 1) * sizeof(char16_t)));
  // Otherwise the full text goes into a temporary of count + 1 units, and only the first maximum
  // units are copied, with no terminator. For "héllo" with maximum 2, the destination gets 'h' and
  // 0xE9.
  ZnxDecodeUtf8(Bytes(source), n, whole.As<char16_t>());
  std::memcpy(destination, whole.Get(), maximum * sizeof(char16_t));
  return maximum;
}

int32_t qvSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t r = qvVsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return r;
}

int32_t qvVsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
  // A buffer of one byte holds no character; none at all cannot even hold the terminator.
  if (!buffer || !format || size < 2) return -1;
  // numbers lives until the function returns, so it spans the vsnprintf call.
  qvCNumericScope numbers;
  const int r = std::vsnprintf(buffer, size, format, arguments);
  // vsnprintf returns the length of the whole text. With size 10, "12345678" (8) is kept, but
  // "123456789" (9) returns -1 although it was written in full; a truncated text of 10 or more
  // fails too.
  if (r < 0 || static_cast<size_t>(r) >= size - 1) return -1;
  return r;
}

int32_t qvSwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t r = qvVswprintf(buffer, count, format, arguments);
  va_end(arguments);
  return r;
}

// Walks each '%' of the copy. "%%" is skipped as a literal; otherwise an optional '-', width
// digits, an optional '.' and precision digits are passed over before a plain s, S, c or C is
// swapped. Any other flag or a length modifier stops the walk before the letter, so "%+s" and
// "%ls" stay as they are, while "%-10.3s" becomes "%-10.3S".
char16_t* qvFixWideFormat(const char16_t* format) {
  char16_t* copy = ZnxWcsDup(format);
  if (!copy) return nullptr;
  auto digits = [](char16_t*& p) {
    while (*p >= u'0' && *p <= u'9') ++p;
  };
  char16_t* p = copy;
  // The search over the rest of the copy returns null when no '%' remains. A '%' at the very end
  // leaves p on the terminator, where the next search finds nothing.
  while ((p = const_cast<char16_t*>(std::char_traits<char16_t>::find(p, ZnxWcsLen(p), u'%')))) {
    ++p;
    if (*p == u'%') {
      ++p;
      continue;
    }
    if (*p == u'-') ++p;
    digits(p);
    if (*p == u'.') ++p;
    digits(p);
    switch (*p) {
      // The post-increment moves past the swapped letter, so the next search begins after it.
      case u's': *p++ = u'S'; break;
      case u'S': *p++ = u's'; break;
      case u'c': *p++ = u'C'; break;
      case u'C': *p++ = u'c'; break;
      default: break;
    }
  }
  return copy;
}
