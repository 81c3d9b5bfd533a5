/*
 * Percent-encodes and decodes text. Form encoding and lenient URL decoding write to a String
 * through a 256-byte chunker; escape, encodeURI and unescape write to a StringBuffer. The UTF-8
 * walkers decode one character at a time, join a surrogate pair written as two three-byte
 * sequences into one code point, and escape the re-encoded bytes. ReadEscape reads a single %XX
 * for the decoders here and for uri.cpp's.
 */
#include "uikit/kernel/url_codec.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"

#include <cstring>

namespace Calyxa {

namespace {

constexpr char kUrlCodecHex[] = "0123456789ABCDEF";

// Output gathered 256 bytes at a time so a long text does not grow the string byte by byte.
class UrlCodecChunker {
 public:
  // out must outlive the chunker, which appends to it on each flush.
  explicit UrlCodecChunker(String* out) : out_(out) {}
  // Whatever is still buffered reaches out only here, since EncodeForm and DecodeUrl never flush
  // on their own.
  ~UrlCodecChunker() { Flush(); }
  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void PutEscaped(unsigned char b) {
    Put('%');
    Put(kUrlCodecHex[b >> 4]);
    Put(kUrlCodecHex[b & 15]);
  }
  void Flush() {
    if (used_) out_->AppendText(buffer_, ptrdiff_t(used_));
    used_ = 0;
  }

 private:
  String* out_;
  char buffer_[256];
  size_t used_ = 0;
};

void UrlCodecAppendEscaped(StringBuffer* out, unsigned char b) {
  const char text[3] = {'%', kUrlCodecHex[b >> 4], kUrlCodecHex[b & 15]};
  out->AppendText(text, 3);
}

bool UrlCodecIsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Works byte by byte without decoding UTF-8: everything but ASCII letters and digits is escaped,
// so a space gives "%20" and "é" (C3 A9) gives "%C3%A9".
void UrlCodec::EncodeForm(const char* bytes, size_t length, String* out) {
  UrlCodecChunker chunker(out);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (UrlCodecIsAlnum(c)) chunker.Put(char(c));
    else chunker.PutEscaped(c);
  }
}

// A code below 128 whose classTable bit is set is copied. Any other code below 256 becomes %XX of
// the code itself, so U+00E9 gives "%E9" rather than its UTF-8. Higher codes become %uXXXX, or the
// escaped UTF-8 bytes when escapeBytes is set.
void UrlCodec::Escape(const char* bytes, size_t length, StringBuffer* out, const uint32_t classTable[4],
                      bool escapeBytes) {
  const char* p = bytes;
  const char* end = bytes + length;
  while (p < end) {
    const char* start = p;
    uint32_t ch = UTF8::DecodeNextChar(&p, end);
    if (p == start) ++p;  // a zero byte: step over it like any other control byte
    if (ch < 128 && (classTable[ch >> 5] >> (ch & 31)) & 1) {
      out->AppendText(start, 1);
    } else if (ch < 256) {
      UrlCodecAppendEscaped(out, static_cast<unsigned char>(ch));
    } else {
      // A surrogate pair, as script strings hold it, is the one character it stands for, the
      // same as its four-byte form.
      if (ch >= 0xD800 && ch <= 0xDBFF && p < end) {
        const char* next = p;
        const uint32_t low = UTF8::DecodeNextChar(&next, end);
        // Anything else after a high surrogate leaves p in place: the high half is escaped alone,
        // and the next character is handled in its own turn.
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // For D83D DE00: 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600.
          ch = (ch - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
          p = next;
        }
      }
      if (escapeBytes) {
        char utf8[8];
        ptrdiff_t n = 0;
        UTF8::EncodeChar(utf8, sizeof utf8, &n, ch);
        for (ptrdiff_t i = 0; i < n; ++i) UrlCodecAppendEscaped(out, static_cast<unsigned char>(utf8[i]));
      } else if (ch > 0xFFFF && ch <= 0x10FFFF) {
        // "%uXXXX" holds 16 bits: a character above them goes as its surrogate pair.
        out->AppendText("%u", 2);
        // For 0x1F600 the offset is 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF =
        // 0x200 gives DE00.
        out->AppendHex4(0xD800 | ((ch - 0x10000) >> 10));
        out->AppendText("%u", 2);
        out->AppendHex4(0xDC00 | ((ch - 0x10000) & 0x3FF));
      } else {
        out->AppendText("%u", 2);
        // A code above U+10FFFF has no pair and is written as %uFFFD.
        out->AppendHex4(ch > 0xFFFF ? 0xFFFD : ch);
      }
    }
  }
}

// Letters, digits and the unreserved marks are copied, and the reserved marks too when component
// is false. Everything else is escaped as UTF-8. On false, out keeps what was appended before the
// failing character.
bool UrlCodec::EncodeURI(const char* bytes, size_t length, StringBuffer* out, bool component) {
  static constexpr char kUnreserved[] = "!'()*-._~";
  static constexpr char kReserved[] = "#$&+,/:;=?@";
  const char* p = bytes;
  const char* end = bytes + length;
  while (p < end) {
    const char* start = p;
    uint32_t ch = UTF8::DecodeNextChar(&p, end);
    if (p == start) ++p;
    // The ch test keeps a zero byte from matching strchr's terminator and passing through
    // unescaped.
    if (ch < 128 && (UrlCodecIsAlnum(static_cast<unsigned char>(ch)) ||
                     (ch && std::strchr(kUnreserved, int(ch))) ||
                     (!component && ch && std::strchr(kReserved, int(ch))))) {
      const char c = char(ch);
      out->AppendText(&c, 1);
      continue;
    }
    // A low surrogate with no high one before it fails.
    if (ch >= 0xDC00 && ch <= 0xDFFF) return false;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      // A high surrogate at the end, or one followed by anything but a low surrogate, fails.
      if (p >= end) return false;
      const uint32_t low = UTF8::DecodeNextChar(&p, end);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      ch = (ch - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
    }
    if (ch > 0x10FFFF) return false;
    char utf8[8];
    ptrdiff_t n = 0;
    UTF8::EncodeChar(utf8, sizeof utf8, &n, ch);
    for (ptrdiff_t i = 0; i < n; ++i) UrlCodecAppendEscaped(out, static_cast<unsigned char>(utf8[i]));
  }
  return true;
}

// Gives 0..255, or -1 for fewer than three bytes, no '%', or a non-hex digit. Requiring digits to
// have moved two places rejects "%4x".
int UrlCodec::ReadEscape(const char* p, const char* end) {
  if (end - p < 3 || p[0] != '%') return -1;
  const char* digits = p + 1;
  const uint16_t value = ReadHexDigits(&digits, end, 2);
  return digits == p + 3 ? int(value) : -1;
}

bool UrlCodec::UnescapeText(const char* bytes, size_t length, StringBuffer* out, EscapeMode mode) {
  const char* p = bytes;
  const char* end = bytes + length;
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '%') ++p;
    if (p > run && !out->AppendText(run, p - run)) return false;
    if (p == end) break;
    // Fewer than four hex digits after "%u" fall through to ReadEscape, which fails on the 'u', so
    // "%u20" is an error.
    if (end - p >= 6 && p[1] == 'u') {
      const char* digits = p + 2;
      const uint16_t value = ReadHexDigits(&digits, end, 4);
      if (digits == p + 6) {
        if (!out->AppendChar(value)) return false;
        p += 6;
        continue;
      }
    }
    const int byte = ReadEscape(p, end);
    if (byte < 0) return false;
    // The byte is unsigned throughout: 0x80 and above are U+0080..U+00FF or the raw byte, never a
    // negative character code.
    const char raw = char(byte);
    // In Bytes mode, or below 0x80, the raw byte is appended; otherwise "%E9" is appended as the
    // character U+00E9.
    if (!(mode == EscapeMode::Bytes || byte < 0x80 ? out->AppendText(&raw, 1) : out->AppendChar(uint32_t(byte)))) {
      return false;
    }
    p += 3;
  }
  return true;
}

// Never fails. A malformed escape is dropped with the two bytes after it, so "%G1x" gives "x".
void UrlCodec::DecodeUrl(const char* bytes, size_t length, String* out) {
  UrlCodecChunker chunker(out);
  const char* end = bytes + length;
  for (const char* p = bytes; p < end;) {
    if (*p != '%') {
      chunker.Put(*p++);
      continue;
    }
    const int value = ReadEscape(p, end);
    if (value >= 0) chunker.Put(char(value));
    // Drop the escape and what followed it, but never step past the end of the input.
    p = (end - p < 3) ? end : p + 3;
  }
}

}  // namespace Calyxa
