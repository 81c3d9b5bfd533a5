/*
 * Implements the in-place name rewrites: escaping disallowed characters in a byte or a UTF-16
 * form, decoding either form, and adding, removing and decoding the exact and case clash suffixes.
 * Escapers build a new string and assign it back only when something changed. Decoders find each
 * prefix with strstr, copy the untouched text between escapes, and also leave the name alone when
 * nothing decodes. The case-suffix helpers keep one mask bit per position modulo 32, shared
 * between writing and reading.
 */
#include "sdk/foundation/znx_name_escaping.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_text_conversion.h"

namespace {

constexpr const char kWidePrefix[] = "ZNXCHR";
constexpr const char kBytePrefix[] = "ZNXASC";
constexpr int kPrefixLength = 6;
// Five hex digits cover any UTF-16 unit (at most FFFF), and three decimal digits cover any byte
// (at most 255).
constexpr int kWideDigits = 5;
constexpr int kByteDigits = 3;
constexpr const char kExactClash[] = "_ncl1_";
constexpr const char kCaseClash[] = "_ncl2_";

bool IsAsciiLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(unsigned c) { return c >= '0' && c <= '9'; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Letters of every script need the character tables of a UTF-8 locale; the process locale
// stays "C", so a private one is made once. Without it only ASCII letters count.
bool IsLetterAnyScript(char16_t unit) {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // A surrogate half is never a letter on its own, so a character outside the basic plane in first
  // position is always escaped.
  if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  if (!utf8) return IsAsciiLetter(unit);
  return iswalpha_l(static_cast<wint_t>(unit), utf8) != 0;
}

bool InWideSet(char16_t unit, const char16_t* set) {
  for (; set && *set; ++set) {
    if (*set == unit) return true;
  }
  return false;
}

// The '\0' test matters because strchr also finds the terminator, which would otherwise count as
// allowed.
bool InByteSet(char c, const char* set) { return c != '\0' && set && std::strchr(set, c); }

void AppendAscii(ZnxArray<char16_t>& out, const char* text) {
  for (; *text; ++text) out.Add(static_cast<char16_t>(*text));
}

void AppendWideEscape(ZnxArray<char16_t>& out, char16_t unit) {
  char digits[8];
  // Zero-padded upper-case hex: '-' (0x2D) gives "ZNXCHR0002D"; the buffer fits the five digits
  // and the terminator.
  ZnxSnprintf(digits, sizeof digits, "%.5X", static_cast<unsigned>(unit));
  AppendAscii(out, kWidePrefix);
  AppendAscii(out, digits);
}

// Value of `count` digits at text (base 10 or 16), or -1 when one of them is missing or is
// not a digit of the base.
int32_t ReadDigits(const char* text, int count, int base) {
  int32_t value = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[i];
    int digit;
    if (IsAsciiDigit(static_cast<unsigned char>(c))) {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return -1;
    }
    // For "045" in base 10 the value runs 0, 4, 45.
    value = value * base + digit;
  }
  return value;
}

// Decodes every byte escape; a code outside 1..255 or with a short digit run stays as text.
bool UnescapeBytes(ZnxString& name) {
  const char* text = name.CStr();
  size_t length = std::strlen(text);
  ZnxString out;
  bool decoded = false;
  size_t copied = 0;
  const char* at = text;
  while ((at = std::strstr(at, kBytePrefix)) != nullptr) {
    size_t a = static_cast<size_t>(at - text);
    // The length test comes first, so the digit read never runs past the end of a truncated escape
    // such as "aZNXASC1".
    int32_t code = (a + kPrefixLength + kByteDigits <= length)
                       ? ReadDigits(at + kPrefixLength, kByteDigits, 10)
                       : -1;
    if (code < 1 || code > 255) {
      // Advancing by one keeps the scan going after a rejected escape. In "ZNXASC9ZNXASC045" the
      // digits "9ZN" fail, the next match decodes to '-', and the result is "ZNXASC9-".
      at += 1;
      continue;
    }
    out.Append(text + copied, a - copied);
    out += static_cast<char>(code);
    copied = a + kPrefixLength + kByteDigits;
    at = text + copied;
    decoded = true;
  }
  // When no escape decoded, the name is left untouched so the caller can try the other form.
  if (!decoded) return false;
  out.Append(text + copied, length - copied);
  name = out;
  return true;
}

// Decodes every wide escape. An escaped high surrogate directly followed by an escaped low
// one is joined into the character they encode, so characters outside the basic plane come
// back whole; a lone half becomes U+FFFD as any unpaired surrogate does.
bool UnescapeWide(ZnxString& name) {
  const char* text = name.CStr();
  size_t length = std::strlen(text);
  constexpr size_t kEscape = kPrefixLength + kWideDigits;
  auto codeAt = [&](size_t a) -> int32_t {
    // Bounds are checked before the comparison, so a prefix cut short at the end yields -1 instead
    // of a read past the string.
    if (a + kEscape > length || std::strncmp(text + a, kWidePrefix, kPrefixLength) != 0) return -1;
    int32_t code = ReadDigits(text + a + kPrefixLength, kWideDigits, 16);
    return (code < 1 || code > 0xFFFF) ? -1 : code;
  };
  ZnxString out;
  bool decoded = false;
  size_t copied = 0;
  const char* at = text;
  while ((at = std::strstr(at, kWidePrefix)) != nullptr) {
    size_t a = static_cast<size_t>(at - text);
    int32_t code = codeAt(a);
    if (code < 0) {
      at += 1;
      continue;
    }
    // The zero entries terminate the unit string for ZnxWideToUtf8 whether one or two units are
    // filled.
    char16_t units[3] = {static_cast<char16_t>(code), 0, 0};
    size_t end = a + kEscape;
    // A high surrogate takes the next escape only when it follows directly and holds a low
    // surrogate. "ZNXCHR0D83DZNXCHR0DE00" becomes one four-byte UTF-8 character, while
    // "ZNXCHR0D83Dx" converts the half alone.
    if (code >= 0xD800 && code <= 0xDBFF) {
      int32_t low = codeAt(end);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        units[1] = static_cast<char16_t>(low);
        end += kEscape;
      }
    }
    char* utf8 = nullptr;
    ZnxWideToUtf8(units, utf8);
    out.Append(text + copied, a - copied);
    out += utf8;
    ZnxFree(utf8);
    copied = end;
    at = text + copied;
    decoded = true;
  }
  if (!decoded) return false;
  out.Append(text + copied, length - copied);
  name = out;
  return true;
}

// Decimal number at text, read modulo 2^32; a leading '-' (as signed writers produced for
// bit 31) is taken in two's complement.
uint32_t ReadMask(const char* text) {
  bool negative = *text == '-';
  if (negative) ++text;
  uint32_t value = 0;
  for (; IsAsciiDigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10u + static_cast<uint32_t>(*text - '0');
  }
  // Unsigned wrap-around gives the two's complement: "-2147483648" reads 2147483648, and 0 minus
  // that is 0x80000000, bit 31 alone.
  return negative ? 0u - value : value;
}

}  // namespace

bool ZnxEscapeNameAscii(ZnxString& name, bool checkFirst, const char* allowed) {
  const char* text = name.CStr();
  if (!text || !*text) return false;
  ZnxString out;
  bool escaped = false;
  for (size_t i = 0; text[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool keep;
    // In first position only an ASCII letter or an allowed ASCII byte is kept, so "1box" becomes
    // "ZNXASC049box". Later, any allowed byte is kept, including one of 0x80 or above.
    if (i == 0 && checkFirst) {
      keep = c < 0x80 && (IsAsciiLetter(c) || InByteSet(text[i], allowed));
    } else {
      keep = InByteSet(text[i], allowed) || (c < 0x80 && (IsAsciiLetter(c) || IsAsciiDigit(c)));
    }
    if (keep) {
      out += text[i];
      continue;
    }
    char digits[8];
    // Three zero-padded decimal digits: the two UTF-8 bytes C3 A9 become "ZNXASC195ZNXASC169".
    ZnxSnprintf(digits, sizeof digits, "%.3u", static_cast<unsigned>(c));
    out += kBytePrefix;
    out += digits;
    escaped = true;
  }
  if (escaped) name = out;
  return escaped;
}

bool ZnxEscapeName(ZnxString& name, bool checkFirst, const char* allowed, bool byteForm) {
  if (byteForm) return ZnxEscapeNameAscii(name, checkFirst, allowed);
  const char* text = name.CStr();
  if (!text || !*text) return false;
  char16_t* wide = nullptr;
  char16_t* allowedWide = nullptr;
  ZnxUtf8ToWide(text, wide);
  if (allowed) ZnxUtf8ToWide(allowed, allowedWide);

  ZnxArray<char16_t> out;
  bool escaped = false;
  // Units are judged one at a time, so the two surrogates of a character outside the basic plane
  // become two adjacent wide escapes, which UnescapeWide joins back.
  for (size_t i = 0; wide[i]; ++i) {
    char16_t unit = wide[i];
    bool keep;
    if (i == 0 && checkFirst) {
      keep = IsLetterAnyScript(unit) || InWideSet(unit, allowedWide);
    } else {
      keep = InWideSet(unit, allowedWide) || (unit < 0x80 && (IsAsciiLetter(unit) || IsAsciiDigit(unit)));
    }
    if (keep) {
      out.Add(unit);
    } else {
      AppendWideEscape(out, unit);
      escaped = true;
    }
  }
  out.Add(u'\0');
  if (escaped) {
    char* utf8 = nullptr;
    ZnxWideToUtf8(out.GetData(), utf8);
    name = utf8;
    ZnxFree(utf8);
  }
  ZnxFree(wide);
  ZnxFree(allowedWide);
  return escaped;
}

bool ZnxUnescapeName(ZnxString& name) {
  if (!name.CStr()) return false;
  // The byte form wins when present, so a name holding both forms needs a second call for its wide
  // escapes.
  if (UnescapeBytes(name)) return true;
  return UnescapeWide(name);
}

bool ZnxAppendExactClashSuffix(ZnxString& name, int32_t count) {
  char digits[16];
  ZnxSnprintf(digits, sizeof digits, "%d", count);
  name += kExactClash;
  name += digits;
  return true;
}

bool ZnxRemoveClashSuffix(ZnxString& name) {
  // The first "_ncl1_" is the cut point; without one, the text from the last '(' goes when only
  // digits lie between it and the last ')', as in "Cube(12)".
  int32_t cut = name.Find(kExactClash);
  if (cut < 0) {
    int32_t close = name.ReverseFind(')');
    int32_t open = name.ReverseFind('(');
    // Refused when a bracket is missing or the two come in the wrong order, as in "Cu)be(1".
    if (close <= 1 || open < 0 || open > close) return false;
    for (int32_t i = open + 1; i < close; ++i) {
      if (!IsAsciiDigit(static_cast<unsigned char>(name.GetAt(i)))) return false;
    }
    cut = open;
  }
  ZnxString result = name.Left(static_cast<uint64_t>(cut));
  // A case suffix after the cut is carried over: "Cube_ncl1_3_ncl2_ul1" becomes "Cube_ncl2_ul1".
  int32_t caseSuffix = name.Find(kCaseClash, static_cast<uint64_t>(cut) + 1);
  if (caseSuffix > cut) result += name.Mid(static_cast<uint64_t>(caseSuffix));
  name = result;
  return true;
}

bool ZnxAppendCaseClashSuffix(ZnxString& name, const ZnxString& reference) {
  uint64_t length = name.GetLen();
  if (length != reference.GetLen()) return false;
  const char* a = name.CStr();
  const char* b = reference.CStr();
  uint32_t upperToLower = 0;
  uint32_t lowerToUpper = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (a[i] == b[i]) continue;
    // Positions 32 apart share a bit; or-ing keeps them from carrying into a neighbour's.
    uint32_t weight = 1u << (i % 32);
    // Where the name is lower-case and the reference upper-case, decoding needs upper-to-lower.
    // "cUbe" against "Cube" sets ul bit 0 and lu bit 1, giving "_ncl2_ul1lu2".
    if (AsciiUpper(a[i]) == b[i]) {
      upperToLower |= weight;
    } else if (AsciiLower(a[i]) == b[i]) {
      lowerToUpper |= weight;
    } else {
      // Any other difference, such as '-' against 'U', is not a case-only one and leaves the name
      // unchanged.
      return false;
    }
  }
  if (upperToLower == 0 && lowerToUpper == 0) return false;
  name = reference + ZnxFormatCaseClashSuffix(upperToLower, lowerToUpper);
  return true;
}

bool ZnxDecodeCaseClashSuffix(ZnxString& name) {
  int32_t p = name.Find(kCaseClash);
  if (p < 0) return false;
  uint32_t upperToLower = 0;
  uint32_t lowerToUpper = 0;
  ZnxReadCaseClashMasks(name, p, upperToLower, lowerToUpper);
  ZnxString base = name.Left(static_cast<uint64_t>(p));
  ZnxApplyCaseClashMasks(base, p, upperToLower, lowerToUpper);
  name = base;
  return true;
}

void ZnxReadCaseClashMasks(const ZnxString& name, int32_t suffixPosition, uint32_t& upperToLower,
                           uint32_t& lowerToUpper) {
  upperToLower = 0;
  lowerToUpper = 0;
  if (suffixPosition < 0 || static_cast<uint64_t>(suffixPosition) > name.GetLen()) return;
  const char* tail = name.CStr() + suffixPosition;
  // The tag at the position is optional; the masks are then found by searching for "ul" and "lu"
  // anywhere in the rest, and an absent mask stays 0.
  if (std::strncmp(tail, kCaseClash, std::strlen(kCaseClash)) == 0) tail += std::strlen(kCaseClash);
  const char* ul = std::strstr(tail, "ul");
  const char* lu = std::strstr(tail, "lu");
  if (ul) upperToLower = ReadMask(ul + 2);
  if (lu) lowerToUpper = ReadMask(lu + 2);
}

void ZnxApplyCaseClashMasks(ZnxString& name, int32_t length, uint32_t upperToLower,
                            uint32_t lowerToUpper) {
  int64_t limit = static_cast<int64_t>(name.GetLen());
  if (length < limit) limit = length;
  // Bounding by 32 keeps the shift below the mask width and the writes inside the name:
  // "ab_ncl2_lu4294967295" sets every bit but touches only "ab".
  if (limit > 32) limit = 32;
  char* text = name.Buffer();
  for (int32_t i = 0; i < limit; ++i) {
    if (upperToLower & (1u << i)) text[i] = AsciiLower(text[i]);
  }
  // The upper-case pass runs second, so a position set in both masks ends upper-case.
  for (int32_t i = 0; i < limit; ++i) {
    if (lowerToUpper & (1u << i)) text[i] = AsciiUpper(text[i]);
  }
}

ZnxString ZnxFormatCaseClashSuffix(uint32_t upperToLower, uint32_t lowerToUpper) {
  ZnxString suffix(kCaseClash);
  char digits[16];
  if (upperToLower != 0) {
    ZnxSnprintf(digits, sizeof digits, "ul%u", upperToLower);
    suffix += digits;
  }
  if (lowerToUpper != 0) {
    ZnxSnprintf(digits, sizeof digits, "lu%u", lowerToUpper);
    suffix += digits;
  }
  return suffix;
}
