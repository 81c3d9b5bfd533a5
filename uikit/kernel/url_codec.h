#pragma once
// Percent-encoding and -decoding of URL and form text, and the ECMAScript encodeURI /
// encodeURIComponent algorithm, over UTF-8 input.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class String;
class StringBuffer;

struct UrlCodec {
  // Letters and digits copied; every other byte as "%XX". Appended to `out`.
  static void EncodeForm(const char* bytes, size_t length, String* out);
  // The escape() family: characters below 128 whose bit is set in `classTable` (bit c of word
  // c / 32) are copied; others below 256 become "%XX"; larger ones "%uXXXX", or with
  // `escapeBytes` each byte of their UTF-8 form as "%XX".
  static void Escape(const char* bytes, size_t length, StringBuffer* out, const uint32_t classTable[4],
                     bool escapeBytes);
  // encodeURI (component false) or encodeURIComponent (true); false for a lone surrogate or a
  // character that UTF-8 cannot carry (the caller raises the URI error).
  static bool EncodeURI(const char* bytes, size_t length, StringBuffer* out, bool component);
  // "%XX" (either case) becomes the byte; a '%' not followed by two hexadecimal digits is
  // dropped with the (up to two) characters after it. Appended to `out`.
  static void DecodeUrl(const char* bytes, size_t length, String* out);

  // How UnescapeText turns "%XX" into output: the character U+00XX (as UTF-8; unescape() and URL
  // variables) or the raw byte XX (data that is bytes, not text).
  enum class EscapeMode { Chars, Bytes };
  // The byte of a "%XX" escape (either case) at p, or -1 when p does not start one. Every
  // percent decoder of the kit reads its escapes here.
  static int ReadEscape(const char* p, const char* end);
  // unescape(): "%XX" as `mode` says, "%uXXXX" as the character U+XXXX (as UTF-8), every other
  // byte copied unchanged, so UTF-8 text passes through whole. False at a '%' that starts neither
  // form, or when `out` cannot grow; `out` keeps what was appended before it.
  static bool UnescapeText(const char* bytes, size_t length, StringBuffer* out, EscapeMode mode);
};

}  // namespace Calyxa
