/*
 * Implements the kit's UTF-8: ContinuationCount classifies a lead byte, and Decode builds the
 * value from the following bytes. Decode rejects overlong forms and stops at zero bytes or at an
 * optional end. The counted walks (byteLength >= 0) step with CharBytes, which only classifies
 * bytes and never reads past the count. The zero-terminated walks step with Decode. Encoding goes
 * the other way through GetEncodedCharSize and EncodeChar, and the wide conversions pair these
 * with one char16_t per character.
 */
#include "uikit/kernel/utf8.h"

namespace Calyxa {

namespace UTF8 {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Continuation bytes announced by a lead byte, and the bits the lead byte carries; -1 for a
// byte that cannot start a sequence.
int ContinuationCount(unsigned char lead, uint32_t* bits) {
  // Example: 0xE2 matches 1110xxxx, keeps 0x02 and announces 2 more bytes. Continuation bytes
  // 0x80..0xBF and 0xFE/0xFF match no pattern and give -1.
  if (lead < 0x80) { *bits = lead; return 0; }
  if ((lead & 0xE0) == 0xC0) { *bits = lead & 0x1F; return 1; }
  if ((lead & 0xF0) == 0xE0) { *bits = lead & 0x0F; return 2; }
  if ((lead & 0xF8) == 0xF0) { *bits = lead & 0x07; return 3; }
  if ((lead & 0xFC) == 0xF8) { *bits = lead & 0x03; return 4; }
  if ((lead & 0xFE) == 0xFC) { *bits = lead & 0x01; return 5; }
  return -1;
}

// The smallest value that needs `more` continuation bytes; anything below is an overlong form.
// Example: C0 80 builds 0, below 0x80, so it decodes to U+FFFD.
constexpr uint32_t kShortestBelow[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// The decoder with an end: running into `end` inside a sequence ends it as running into a zero
// byte would, except that the result is the replacement character (the text was cut, not
// terminated). `end` null means the text is zero-terminated.
uint32_t Decode(const char** cursor, const char* end) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
  const unsigned char lead = *p++;
  uint32_t value = 0;
  const int more = ContinuationCount(lead, &value);
  if (lead == 0 || more == 0) {
    *cursor = reinterpret_cast<const char*>(p);
    return lead;
  }
  if (more < 0) {
    *cursor = reinterpret_cast<const char*>(p);
    return ReplacementChar;
  }
  for (int i = 0; i < more; ++i) {
    if (end && reinterpret_cast<const char*>(p) >= end) {
      *cursor = end;
      return ReplacementChar;
    }
    const unsigned char c = *p;
    if (c == 0) {
      *cursor = reinterpret_cast<const char*>(p);
      return 0;
    }
    // The cursor stays on the offending byte so that the next call decodes it: E2 82 'A' consumes
    // 2 bytes and leaves 'A'.
    if (!IsContinuation(c)) {
      *cursor = reinterpret_cast<const char*>(p);
      return ReplacementChar;
    }
    // E2 82 AC: bits 0x2, then 0x82, then 0x82 << 6 | 0x2C = 0x20AC. Surrogate values such as D800
    // are not rejected.
    value = (value << 6) | (c & 0x3F);
    ++p;
  }
  *cursor = reinterpret_cast<const char*>(p);
  return value < kShortestBelow[more] ? ReplacementChar : value;
}

// Bytes of the character starting at text[i], bounded by `length`: only classifies bytes.
ptrdiff_t CharBytes(const char* text, ptrdiff_t i, ptrdiff_t length) {
  uint32_t bits = 0;
  const int more = ContinuationCount(static_cast<unsigned char>(text[i]), &bits);
  ptrdiff_t j = i + 1;
  for (int k = 0; k < more && j < length && IsContinuation(static_cast<unsigned char>(text[j])); ++k) ++j;
  return j - i;
}

}  // namespace

uint32_t DecodeNextChar(const char** cursor) { return Decode(cursor, nullptr); }

uint32_t DecodeNextChar(const char** cursor, const char* end) { return Decode(cursor, end); }

unsigned GetEncodedCharSize(uint32_t ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch <= 0xFFFF) return 3;
  if (ch <= 0x1FFFFF) return 4;
  if (ch <= 0x3FFFFFF) return 5;
  if (ch <= 0x7FFFFFFF) return 6;
  return 0;
}

void EncodeChar(char* buffer, ptrdiff_t room, ptrdiff_t* position, uint32_t ch) {
  const unsigned size = GetEncodedCharSize(ch);
  if (size == 0 || room - *position < ptrdiff_t(size)) return;
  unsigned char* out = reinterpret_cast<unsigned char*>(buffer + *position);
  if (size == 1) {
    out[0] = static_cast<unsigned char>(ch);
  } else {
    static constexpr unsigned char kLeadMarks[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    // Fills the continuation bytes from last to first, six bits each, and the bits left go into
    // the lead. For 0x20AC that gives AC, then 82, then E0 | 2 = E2.
    for (unsigned i = size - 1; i > 0; --i) {
      out[i] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      ch >>= 6;
    }
    out[0] = static_cast<unsigned char>(kLeadMarks[size] | ch);
  }
  *position += size;
}

ptrdiff_t GetLength(const char* text, ptrdiff_t byteLength) {
  ptrdiff_t count = 0;
  if (byteLength < 0) {
    // A sequence cut by a zero returns 0 with the cursor on that zero, so it counts as one
    // character and the loop then ends.
    while (*text) {
      DecodeNextChar(&text);
      ++count;
    }
    return count;
  }
  for (ptrdiff_t i = 0; i < byteLength; i += CharBytes(text, i, byteLength)) ++count;
  return count;
}

ptrdiff_t GetByteIndex(ptrdiff_t charIndex, const char* text, ptrdiff_t byteLength) {
  if (byteLength < 0) {
    const char* p = text;
    for (ptrdiff_t n = 0; n < charIndex && *p; ++n) DecodeNextChar(&p);
    return p - text;
  }
  ptrdiff_t i = 0;
  // Stops at byteLength, so an index past the end gives the text's length (index 50 of an 11-byte
  // text gives 11).
  for (ptrdiff_t n = 0; n < charIndex && i < byteLength; ++n) i += CharBytes(text, i, byteLength);
  return i;
}

uint32_t GetCharAt(ptrdiff_t charIndex, const char* text, ptrdiff_t byteLength) {
  const ptrdiff_t offset = GetByteIndex(charIndex, text, byteLength);
  const char* p = text + offset;
  // Past the end of a counted text the answer is 0; a zero-terminated text gets 0 from decoding
  // its terminator.
  if (byteLength >= 0 && offset >= byteLength) return 0;
  return Decode(&p, byteLength < 0 ? nullptr : text + byteLength);
}

ptrdiff_t DecodeToWide(char16_t* buffer, ptrdiff_t count, const char* text, ptrdiff_t byteLength) {
  if (count <= 0) return 0;
  ptrdiff_t produced = 0;
  const char* p = text;
  const char* end = byteLength < 0 ? nullptr : text + byteLength;
  while (produced < count) {
    if (end ? p >= end : *p == 0) break;
    uint32_t ch = Decode(&p, end);
    // Only zero-terminated text stops on a 0 result; counted text keeps a zero byte as a unit of
    // its own.
    if (!end && ch == 0) break;
    if (ch >= 0xFFFF) ch = ReplacementChar;
    buffer[produced++] = char16_t(ch);
  }
  buffer[produced] = 0;
  return produced;
}

void EncodeWide(char* buffer, ptrdiff_t room, const char16_t* wide, ptrdiff_t count) {
  ptrdiff_t position = 0;
  // The loop stops once `position` reaches `room`, but a unit that does not fit is only skipped,
  // so a shorter unit after it may still be written.
  for (ptrdiff_t i = 0; position < room && (count < 0 ? wide[i] != 0 : i < count); ++i) {
    EncodeChar(buffer, room, &position, wide[i]);
  }
  buffer[position] = 0;
}

ptrdiff_t GetWideEncodedLength(const char16_t* wide, ptrdiff_t count) {
  ptrdiff_t bytes = 0;
  for (ptrdiff_t i = 0; count < 0 ? wide[i] != 0 : i < count; ++i) {
    // Units are below 0x10000, so three bytes at most, the sizes EncodeChar uses for them.
    bytes += wide[i] < 0x80 ? 1 : wide[i] < 0x800 ? 2 : 3;
  }
  return bytes;
}

}  // namespace UTF8

size_t WideStringLength(const char16_t* wide) {
  size_t n = 0;
  while (wide[n]) ++n;
  return n;
}

bool IsUnicodeSpace(uint32_t ch) {
  // 0x09..0x0D, space, 0x2000..0x200B and four single points are the whole class; 0xA0 and 0x85
  // are outside it.
  return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || (ch >= 0x2000 && ch <= 0x200B) || ch == 0x2028 ||
         ch == 0x2029 || ch == 0x205F || ch == 0x3000;
}

}  // namespace Calyxa
