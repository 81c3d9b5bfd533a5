/*
 * Encodes single values of a native file's fields. It gives the byte sizes of scalar and array
 * type bytes, swaps byte order, and finds each typed value in a binary property list. It also
 * converts namespaced strings to and from their stored form, and applies the number, escape and
 * quoting rules of the ASCII form. All functions are free and keep no state. ScalarSize,
 * ArrayElementSize and kArrayHeaderSize decide how far each value reaches in IndexValues.
 * HasUniformValues lets a caller compute offsets directly when every value has one fixed size.
 */
#include "sdk/io/native/znx_field_record.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace ZnxFieldRecord {

// Gives the payload bytes after a scalar's type byte. 0 covers 'S', 'R', arrays and unknown bytes;
// IndexValues sizes the first three from their own length fields and rejects the rest.
int32_t ScalarSize(char type) {
  switch (type) {
    case 'C':
    case 'Z':
      return 1;
    case 'Y':
      return 2;
    case 'I':
    case 'F':
      return 4;
    case 'D':
    case 'L':
      return 8;
    default:
      return 0;
  }
}

int32_t ArrayElementSize(char type) {
  switch (type) {
    case 'b':
    case 'c':
      return 1;
    case 'h':
      return 2;
    case 'i':
    case 'f':
      return 4;
    case 'd':
    case 'l':
      return 8;
    default:
      return 0;
  }
}

// A nonzero element size is the only test, so this accepts exactly the type bytes listed in
// ArrayElementSize.
bool IsArrayType(char type) { return ArrayElementSize(type) != 0; }

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses the bytes of each of count elements in place. With an elementSize of 1 the inner loop
// never runs and the data stays unchanged.
void SwapElements(void* data, int64_t count, int32_t elementSize) {
  uint8_t* p = static_cast<uint8_t*>(data);
  for (int64_t i = 0; i < count; ++i, p += elementSize) {
    for (int32_t a = 0, b = elementSize - 1; a < b; ++a, --b) {
      uint8_t t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  }
}

namespace {

uint32_t ReadU32(const uint8_t* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? Swap32(v) : v;
}

}  // namespace

// Walks the list one value at a time, where each value is a type byte followed by a payload.
// 'S'/'R' take a 4-byte length plus that many bytes; arrays take kArrayHeaderSize plus the byte
// count at offset 8 of their header. E.g. 'I' at 0 and 'S' of length 3 at 5 give offsets 0 and 5,
// and the list needs 5 + 1 + 4 + 3 = 13 bytes.
bool IndexValues(const uint8_t* list, int64_t listLength, int64_t valueCount, bool swap, int64_t* offsets) {
  int64_t at = 0;
  for (int64_t i = 0; i < valueCount; ++i) {
    if (at >= listLength) return false;
    char type = static_cast<char>(list[at]);
    offsets[i] = at;
    int64_t payload = at + 1;
    int64_t size = ScalarSize(type);
    if (size == 0) {
      if (type == 'S' || type == 'R') {
        if (payload + 4 > listLength) return false;
        size = 4 + static_cast<int64_t>(ReadU32(list + payload, swap));
      } else if (IsArrayType(type)) {
        if (payload + kArrayHeaderSize > listLength) return false;
        size = kArrayHeaderSize + static_cast<int64_t>(ReadU32(list + payload + 8, swap));
      } else {
        return false;
      }
    }
    // Compares against the remaining length instead of adding, so a huge stored length cannot
    // overflow at.
    if (size > listLength - payload) return false;
    at = payload + size;
  }
  return true;
}

bool MayHaveUniformValues(int64_t listLength, int64_t valueCount) {
  if (valueCount <= 0 || listLength % valueCount != 0) return false;
  // E.g. 15 bytes for 3 values give 15 / 3 - 1 = 4: a 4-byte scalar plus its type byte.
  const int64_t size = listLength / valueCount - 1;
  return size == 1 || size == 2 || size == 4 || size == 8;
}

bool HasUniformValues(const uint8_t* list, int64_t listLength, int64_t valueCount) {
  if (!MayHaveUniformValues(listLength, valueCount)) return false;
  // The length test guarantees at least two bytes per value, so list[0] exists. An unknown first
  // type gives stride 1, which the product check then rejects.
  const uint8_t type = list[0];
  const int64_t stride = 1 + ScalarSize(static_cast<char>(type));
  if (stride * valueCount != listLength) return false;
  for (int64_t at = 0; at < listLength; at += stride) {
    if (list[at] != type) return false;
  }
  return true;
}

// Only the first "::" splits, so "A::B::C" is stored as "B::C", NUL, \1, "A".
ZnxBytes SwapNamespace(const char* text, int64_t length) {
  const char* sep = nullptr;
  for (int64_t i = 0; i + 1 < length; ++i) {
    if (text[i] == ':' && text[i + 1] == ':') {
      sep = text + i;
      break;
    }
  }
  if (!sep) return ZnxBytes(text, text + length);
  ZnxBytes out;
  int64_t before = sep - text;
  out.insert(out.end(), sep + 2, text + length);
  out.push_back('\0');
  out.push_back('\1');
  out.insert(out.end(), text, text + before);
  return out;
}

ZnxString RestoreNamespace(const char* stored, int64_t length) {
  // With no NUL the whole buffer is the text. With a NUL not followed by \1, the text is cut at
  // the NUL.
  const void* nul = std::memchr(stored, 0, static_cast<size_t>(length));
  if (!nul) return ZnxString(stored, static_cast<uint64_t>(length));
  int64_t at = static_cast<const char*>(nul) - stored;
  if (at + 1 < length && stored[at + 1] == '\1') {
    // The part after the marks is the name space; it too ends at a NUL.
    const char* ns = stored + at + 2;
    int64_t nsLength = length - at - 2;
    const void* nsEnd = std::memchr(ns, 0, static_cast<size_t>(nsLength));
    if (nsEnd) nsLength = static_cast<const char*>(nsEnd) - ns;
    // E.g. "B\0\1A" has at = 1, so ns is "A" and the result is "A::B".
    ZnxString out(ns, static_cast<uint64_t>(nsLength));
    out += "::";
    out.Append(stored, static_cast<uint64_t>(at));
    return out;
  }
  return ZnxString(stored, static_cast<uint64_t>(at));
}

namespace {

// printf's conversions in the "C" conventions, whatever the process locale: a file written
// under a comma-decimal locale must still read back as the same numbers.
ZnxString CText(double value, std::chars_format format, int precision) {
  // A float in fixed notation needs at most 39 digits before the point; a double in the
  // general form with 15 digits about 24 characters.
  char text[64];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof(text), value, format, precision);
  if (result.ec != std::errc()) return ZnxString();
  return ZnxString(text, static_cast<uint64_t>(result.ptr - text));
}

}  // namespace

ZnxString FormatFloat(float value) {
  // Formats in fixed notation with six decimals, then trims trailing zeros and a bare point. 1.5
  // gives "1.500000" and then "1.5"; 2.0 gives "2".
  ZnxString fixed = CText(static_cast<double>(value), std::chars_format::fixed, 6);
  const char* text = fixed.CStr();
  size_t n = fixed.GetLen();
  if (std::strchr(text, '.')) {
    while (n > 0 && text[n - 1] == '0') --n;
    if (n > 0 && text[n - 1] == '.') --n;
  }
  return ZnxString(text, static_cast<uint64_t>(n));
}

ZnxString FormatFloatInArray(float value) {
  return CText(static_cast<double>(value), std::chars_format::general, 7);
}

ZnxString FormatDouble(double value) { return CText(value, std::chars_format::general, 15); }

ZnxString Escape(const char* text) {
  ZnxString out;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') out += "&quot;";
    else if (*p == '\n') out += "&lf;";
    else if (*p == '\r') out += "&cr;";
    else out += *p;
  }
  return out;
}

ZnxString Unescape(const char* text) {
  ZnxString out(text);
  // A text without '&' can hold none of the three entities, so the replacement passes are skipped.
  if (out.Find('&') < 0) return out;
  out.ReplaceAll("&quot;", "\"");
  out.ReplaceAll("&lf;", "\n");
  out.ReplaceAll("&cr;", "\r");
  return out;
}

ZnxString QuoteName(const char* name) {
  size_t n = std::strlen(name);
  // A name with none of these separators is written bare. Otherwise quotes are added only on the
  // sides that lack one, so a name that already starts with a quote gets only a closing one.
  if (std::strpbrk(name, "@:;, \t\n\r") == nullptr) return ZnxString(name);
  bool first = n > 0 && name[0] == '"';
  bool last = n > 1 && name[n - 1] == '"';
  ZnxString out;
  if (!first) out += '"';
  out += name;
  if (!last || (first && n == 1)) out += '"';
  return out;
}

}  // namespace ZnxFieldRecord
