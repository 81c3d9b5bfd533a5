/*
 * Reads and writes the name=value&... form that URLVariables uses. DecodeUrlVariables walks the
 * text one character at a time, collecting escaped bytes raw, and turns each finished name and
 * value into UTF-8 through AsText only at the end. As a result, an escaped multi-byte sequence
 * such as %C3%A9 survives, while a lone %E9 becomes U+00E9. AppendUrlEscaped goes the other way:
 * it keeps the characters of the chosen set and escapes the rest byte by byte.
 */
#include "uikit/orl/as3/classes/net/url_variables_codec.h"

#include "uikit/kernel/utf8.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Value of a hexadecimal digit in either case ('c' gives 12), or -1 for anything else, which the
// decoder takes as a bad escape.
int HexDigit(uint32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  return -1;
}

void AppendChar(std::string& out, uint32_t ch) {
  char bytes[8];
  ptrdiff_t at = 0;
  UTF8::EncodeChar(bytes, sizeof bytes, &at, ch);
  out.append(bytes, size_t(at));
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF), or 0.
size_t Utf8SequenceAt(const std::string& s, size_t at) {
  const auto b = [&](size_t i) { return uint8_t(s[i]); };
  const uint8_t lead = b(at);
  if (lead < 0x80) return 1;
  // The lead byte fixes the length: 0xC0 and 0xC1 (overlong two-byte forms) and anything above
  // 0xF4 give 0.
  const size_t n = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return 0;
  }
  // Limits on the second byte reject overlong three-byte forms after 0xE0 and surrogates after
  // 0xED (0xED 0xA0 would start U+D800). For four bytes they reject overlong forms after 0xF0 and
  // values above U+10FFFF after 0xF4.
  if (n == 3 && ((lead == 0xE0 && b(at + 1) < 0xA0) || (lead == 0xED && b(at + 1) >= 0xA0))) return 0;
  if (n == 4 && ((lead == 0xF0 && b(at + 1) < 0x90) || (lead == 0xF4 && b(at + 1) >= 0x90))) return 0;
  return n;
}

// Decoded bytes as text: well-formed UTF-8 kept, every other byte the character of its value.
std::string AsText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceAt(bytes, i);
    if (n) {
      out.append(bytes, i, n);
      i += n;
    } else {
      // A byte outside a valid sequence is re-encoded as the character of its value: 0xE9 alone
      // becomes the two bytes C3 A9.
      AppendChar(out, uint8_t(bytes[i]));
      ++i;
    }
  }
  return out;
}

bool InSet(uint32_t c, UrlEscapeSet set) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') return true;
  if (set == UrlEscapeSet::Value) return c == '@';
  // The zero check is needed because strchr also finds the terminating zero of its set.
  return c != 0 && std::strchr("!'()*-.~", int(c)) != nullptr;
}

void AppendEscapedByte(std::string& out, uint32_t byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[(byte >> 4) & 15];
  out += kHex[byte & 15];
}

}  // namespace

void DecodeUrlVariables(const char* text, size_t size, const std::function<bool(const std::string&, const std::string&)>& store) {
  std::string name, value;
  bool inValue = false;
  const char* cursor = text;
  const char* end = text + size;
  // Characters go to the name until the first '='; any later '=' is an ordinary value character.
  auto buffer = [&]() -> std::string& { return inValue ? value : name; };
  while (cursor < end) {
    const uint32_t c = UTF8::DecodeNextChar(&cursor, end);
    if (c == '%') {
      int digits = 0;
      uint32_t byte = 0;
      bool dropped = false;
      // Up to two digits are read: "%4" at the end gives byte 4, while in "%4G" the 'G' is
      // consumed and the whole escape is dropped.
      while (digits < 2 && cursor < end) {
        const char* before = cursor;
        const int d = HexDigit(UTF8::DecodeNextChar(&cursor, end));
        if (d < 0) {
          dropped = true;
          (void)before;
          break;
        }
        byte = byte * 16 + uint32_t(d);
        ++digits;
      }
      // The byte is appended raw rather than as a character, so AsText can later join escaped
      // bytes into one UTF-8 character.
      if (!dropped && digits > 0 && byte != 0) buffer() += char(byte);
    } else if (c == '\r') {
      buffer() += '\n';
    } else if (c == '&') {
      if (!store(AsText(name), AsText(value))) return;
      name.clear();
      value.clear();
      inValue = false;
    } else if (c == '=' && !inValue) {
      inValue = true;
    } else if (c != 0) {
      AppendChar(buffer(), c);
    }
  }
  // A trailing "x" stores ("x", ""), while an empty text or one ending in '&' stores nothing more.
  if (!name.empty() || inValue) store(AsText(name), AsText(value));
}

void AppendUrlEscaped(std::string& out, const char* text, size_t size, UrlEscapeSet set) {
  const char* cursor = text;
  const char* end = text + size;
  while (cursor < end) {
    const uint32_t c = UTF8::DecodeNextChar(&cursor, end);
    if (c < 128 && InSet(c, set)) {
      out += char(c);
    } else if (c < 256) {
      AppendEscapedByte(out, c);
    } else {
      char bytes[8];
      ptrdiff_t at = 0;
      UTF8::EncodeChar(bytes, sizeof bytes, &at, c);
      for (ptrdiff_t i = 0; i < at; ++i) AppendEscapedByte(out, uint8_t(bytes[i]));
    }
  }
}

}  // namespace Calyxa::Orl::AS3
