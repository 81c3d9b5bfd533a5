// The library's wide printf. glibc's own works on 32-bit wchar_t, so the library formats its
// UTF-16 text itself: strings and characters here, numbers through the narrow snprintf (in the
// "C" conventions) one conversion at a time.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sdk/cache/qv/qv_locale.h"
#include "sdk/cache/qv/qv_text_utils.h"
#include "sdk/cache/qv/qv_wide_format.h"
#include "sdk/foundation/znx_text_conversion.h"

namespace {

// Formats UTF-16 text printf-style: WideFormatter walks the format unit by unit, copies literal
// units, and parses each directive into a Spec before taking its argument from a private va_copy
// of the caller's list, so the caller's list is not advanced and can be handed to both entry
// points. Numbers and pointers are rebuilt as a narrow directive and rendered by snprintf, while
// characters and strings become UTF-16 and are space-padded by Pad. qvVswprintf fills a caller
// buffer and reports truncation as -1; qvWideFormatLength formats into a scratch string only to
// count its units.
enum class Size { kDefault, kChar, kShort, kLong, kLongLong, kLongDouble, kSizeT, kIntMax, kPtrDiff };

// One parsed directive. A width or precision of -1 means none was given; flags keeps the flag
// characters as narrow chars so Number can put them back into the snprintf directive unchanged.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  // Set by a '-' flag or by a negative '*' width; only Pad reads it, while snprintf sees the '-'
  // kept in flags.
  bool leftAlign = false;
  Size size = Size::kDefault;
  char16_t conversion = 0;
};

bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0'; }

// Reads a run of digits, bounded so that a hostile width cannot overflow.
int ReadNumber(const char16_t*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') {
    // Digits past the bound are still consumed but ignored, so the result stays below one billion:
    // "1234567890" gives 123456789 and leaves p after the final 0.
    if (value < 100000000) value = value * 10 + (*p - u'0');
    ++p;
  }
  return value;
}

// Reads an optional length modifier and leaves p on the conversion character; 'q' is taken as a
// synonym of "ll", and with no modifier p does not move.
Size ReadSize(const char16_t*& p) {
  switch (*p) {
    case u'h':
      ++p;
      if (*p == u'h') {
        ++p;
        return Size::kChar;
      }
      return Size::kShort;
    case u'l':
      ++p;
      if (*p == u'l') {
        ++p;
        return Size::kLongLong;
      }
      return Size::kLong;
    case u'q': ++p; return Size::kLongLong;
    case u'L': ++p; return Size::kLongDouble;
    case u'z': ++p; return Size::kSizeT;
    case u'j': ++p; return Size::kIntMax;
    case u't': ++p; return Size::kPtrDiff;
    default: return Size::kDefault;
  }
}

class WideFormatter {
 public:
  // The destructor ends only this copy; the caller still owns and ends its own list.
  explicit WideFormatter(va_list arguments) { va_copy(mArguments, arguments); }
  ~WideFormatter() { va_end(mArguments); }
  WideFormatter(const WideFormatter&) = delete;
  WideFormatter& operator=(const WideFormatter&) = delete;

  // False on a conversion the formatter does not take.
  bool Run(const char16_t* format, std::u16string& out) {
    const char16_t* p = format;
    // When a directive is rejected midway, the text produced so far stays in out, and qvVswprintf
    // keeps what of it fits.
    while (*p) {
      if (*p != u'%') {
        out.push_back(*p++);
        continue;
      }
      ++p;
      if (*p == u'%') {
        out.push_back(u'%');
        ++p;
        continue;
      }
      Spec spec;
      while (IsFlag(*p)) {
        if (*p == u'-') spec.leftAlign = true;
        spec.flags.push_back(static_cast<char>(*p++));
      }
      if (*p == u'*') {
        ++p;
        spec.width = va_arg(mArguments, int);
        // A negative '*' width means left alignment with the absolute width, as in printf;
        // INT32_MIN has no positive counterpart, so it becomes INT32_MAX instead of overflowing on
        // negation.
        if (spec.width < 0) {
          spec.leftAlign = true;
          spec.flags.push_back('-');
          spec.width = spec.width == INT32_MIN ? INT32_MAX : -spec.width;
        }
      } else if (*p >= u'0' && *p <= u'9') {
        spec.width = ReadNumber(p);
      }
      if (*p == u'.') {
        ++p;
        if (*p == u'*') {
          ++p;
          spec.precision = va_arg(mArguments, int);
          // A negative '*' precision counts as if no precision were given.
          if (spec.precision < 0) spec.precision = -1;
        } else {
          spec.precision = ReadNumber(p);
        }
      }
      spec.size = ReadSize(p);
      spec.conversion = *p;
      // A format that ends inside a directive, such as a trailing "%" or "%-5", is rejected.
      if (!spec.conversion) return false;
      ++p;
      if (!Convert(spec, out)) return false;
    }
    return true;
  }

 private:
  bool Convert(const Spec& spec, std::u16string& out) {
    switch (spec.conversion) {
      case u'd':
      case u'i':
        return Signed(spec, out);
      case u'u':
      case u'o':
      case u'x':
      case u'X':
        return Unsigned(spec, out);
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        // Only an "L" modifier reads a long double; every other floating conversion reads a
        // double, since float arguments are promoted to double.
        if (spec.size == Size::kLongDouble) return Number(spec, "L", va_arg(mArguments, long double), out);
        return Number(spec, "", va_arg(mArguments, double), out);
      case u'p':
        // The pointer's text is left to snprintf's own %p rendering.
        return Number(spec, "", va_arg(mArguments, void*), out);
      case u'c':
      case u'C':
        return Character(spec, out);
      case u's':
      case u'S':
        return String(spec, out);
      default:
        return false;  // "%n" among them: nothing is written through an argument
    }
  }

  // "%S", "%C" and the "l" forms are wide; "%s", "%c" and the "h" forms narrow.
  static bool IsWide(const Spec& spec) {
    // A size modifier decides before the conversion letter: "%lc" and "%ls" are wide, "%hS" is
    // narrow, and plain "%S" is wide.
    if (spec.size == Size::kLong) return true;
    if (spec.size == Size::kShort) return false;
    return spec.conversion == u'S' || spec.conversion == u'C';
  }

  bool Signed(const Spec& spec, std::u16string& out) {
    switch (spec.size) {
      // Default argument promotion passes char and short as int, so the hh and h forms read an int
      // and cut it down before snprintf: 300 read as %hhd prints 44.
      case Size::kChar: return Number(spec, "hh", static_cast<signed char>(va_arg(mArguments, int)), out);
      case Size::kShort: return Number(spec, "h", static_cast<short>(va_arg(mArguments, int)), out);
      case Size::kLong: return Number(spec, "l", va_arg(mArguments, long), out);
      case Size::kLongLong: return Number(spec, "ll", va_arg(mArguments, long long), out);
      case Size::kSizeT: return Number(spec, "z", va_arg(mArguments, ptrdiff_t), out);
      case Size::kIntMax: return Number(spec, "j", va_arg(mArguments, intmax_t), out);
      case Size::kPtrDiff: return Number(spec, "t", va_arg(mArguments, ptrdiff_t), out);
      default: return Number(spec, "", va_arg(mArguments, int), out);
    }
  }

  bool Unsigned(const Spec& spec, std::u16string& out) {
    switch (spec.size) {
      case Size::kChar:
        // As with signed values, narrow types arrive promoted and are cut down here, so 0x1FF read
        // as %hhx prints ff.
        return Number(spec, "hh", static_cast<unsigned char>(va_arg(mArguments, unsigned)), out);
      case Size::kShort:
        return Number(spec, "h", static_cast<unsigned short>(va_arg(mArguments, unsigned)), out);
      case Size::kLong: return Number(spec, "l", va_arg(mArguments, unsigned long), out);
      case Size::kLongLong: return Number(spec, "ll", va_arg(mArguments, unsigned long long), out);
      case Size::kSizeT: return Number(spec, "z", va_arg(mArguments, size_t), out);
      case Size::kIntMax: return Number(spec, "j", va_arg(mArguments, uintmax_t), out);
      case Size::kPtrDiff: return Number(spec, "t", va_arg(mArguments, size_t), out);
      default: return Number(spec, "", va_arg(mArguments, unsigned), out);
    }
  }

  // One conversion through snprintf: its digits are ASCII, so they widen unit by unit.
  template <typename T>
  bool Number(const Spec& spec, const char* length, T value, std::u16string& out) {
    // Rebuilds the directive for the narrow printf with flags, width and precision passed through;
    // a spec parsed from %-8.3lx yields "%-8.3lx".
    std::string narrow = "%" + spec.flags;
    if (spec.width >= 0) narrow += std::to_string(spec.width);
    if (spec.precision >= 0) narrow += "." + std::to_string(spec.precision);
    narrow += length;
    narrow.push_back(static_cast<char>(spec.conversion));
    // The scope object lives across both snprintf calls, so the measured length and the written
    // text come from the same number conventions.
    qvCNumericScope numbers;
    // The first call only measures; a negative result means snprintf rejected the directive.
    const int n = std::snprintf(nullptr, 0, narrow.c_str(), value);
    if (n < 0) return false;
    // One extra byte holds snprintf's terminator, which is not copied into out.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), narrow.c_str(), value);
    out.append(text.begin(), text.begin() + n);
    return true;
  }

  bool Character(const Spec& spec, std::u16string& out) {
    // char and char16_t arguments both arrive promoted to int; the wide form keeps only the low 16
    // bits.
    const int value = va_arg(mArguments, int);
    char16_t unit;
    if (IsWide(spec)) {
      unit = static_cast<char16_t>(value);
    } else {
      // A byte alone is a whole UTF-8 character only below 0x80.
      const unsigned char byte = static_cast<unsigned char>(value);
      // A lone 0xE9 byte, for example, becomes U+FFFD.
      unit = byte < 0x80 ? byte : char16_t(0xFFFD);
    }
    Pad(spec, &unit, 1, out);
    return true;
  }

  bool String(const Spec& spec, std::u16string& out) {
    if (IsWide(spec)) {
      const char16_t* text = va_arg(mArguments, const char16_t*);
      // A null pointer prints as the text (null), which precision can shorten like any other
      // string.
      if (!text) text = u"(null)";
      // The scan stops at the precision as well as at a NUL, so no more than precision units are
      // read from the argument.
      size_t n = 0;
      while (text[n] && (spec.precision < 0 || n < static_cast<size_t>(spec.precision))) ++n;
      Pad(spec, text, n, out);
      return true;
    }
    const char* text = va_arg(mArguments, const char*);
    if (!text) text = "(null)";
    size_t bytes = 0;
    while (text[bytes]) ++bytes;
    // UTF-8 never needs more UTF-16 units than bytes (four bytes give two units), so bytes units
    // hold the decoding, and the string then shrinks to the count ZnxDecodeUtf8 returns.
    std::u16string wide(bytes, u'\0');
    wide.resize(ZnxDecodeUtf8(reinterpret_cast<const unsigned char*>(text), bytes, wide.data()));
    // Precision counts UTF-16 units of the decoded text, not bytes of the argument.
    if (spec.precision >= 0 && wide.size() > static_cast<size_t>(spec.precision))
      wide.resize(static_cast<size_t>(spec.precision));
    Pad(spec, wide.data(), wide.size(), out);
    return true;
  }

  static void Pad(const Spec& spec, const char16_t* text, size_t n, std::u16string& out) {
    // Width counts UTF-16 units and padding is always spaces, so the '0' flag has no effect here;
    // width 5 on "ab" gives three spaces then ab, or ab then three spaces when left-aligned.
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t fill = width > n ? width - n : 0;
    if (!spec.leftAlign) out.append(fill, u' ');
    out.append(text, n);
    if (spec.leftAlign) out.append(fill, u' ');
  }

  va_list mArguments;
};

}  // namespace

int32_t qvVswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list arguments) {
  // At least room for one unit plus the terminator is required; otherwise the buffer is not
  // touched.
  if (!buffer || !format || count < 2) return -1;
  std::u16string text;
  WideFormatter formatter(arguments);
  const bool formatted = formatter.Run(format, text);
  // What fits is left in the buffer, terminated, even when the call fails.
  const size_t kept = text.size() < count - 1 ? text.size() : count - 1;
  text.copy(buffer, kept);
  buffer[kept] = 0;
  // Success needs the text to be shorter than count - 1: with count 6 a 4-unit result returns 4,
  // while a 5-unit result is copied whole but still returns -1.
  if (!formatted || text.size() >= count - 1 || text.size() > INT32_MAX) return -1;
  return static_cast<int32_t>(text.size());
}

int64_t qvWideFormatLength(const char16_t* format, va_list arguments) {
  if (!format) return -1;
  std::u16string text;
  WideFormatter formatter(arguments);
  // The whole text is built and thrown away; only its length in units is returned.
  return formatter.Run(format, text) ? static_cast<int64_t>(text.size()) : -1;
}
