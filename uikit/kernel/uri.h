#pragma once
// ECMAScript's URI functions for the kit's script classes: decodeURI and decodeURIComponent,
// encodeURI and encodeURIComponent, escape, and the two escape variants of the network classes.
// Input is the kit's UTF-8 (a UTF-16 surrogate as its own three-byte sequence, or a four-byte
// sequence); the result is appended to `out`. The encoding is the kernel's (url_codec.h).

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class StringBuffer;

struct URI {
  // Sets over the ASCII codes: bit c of word c / 32.
  // Digits, letters and ! ' ( ) * - . _ ~
  static const uint32_t kUnreservedSet[4];
  // # $ & + , / : ; = ? @
  static const uint32_t kReservedSet[4];
  // Digits, letters and * + - . / @ _
  static const uint32_t kEscapeSet[4];
  // Digits, letters and @ _
  static const uint32_t kWordSet[4];

  // decodeURIComponent (component true) or decodeURI (false), which keeps an escape of a
  // reserved character as written. False on a malformed escape or one that is not UTF-8 of a
  // character (too short, overlong, a surrogate, U+FFFD, above U+10FFFF), or when `out` cannot grow;
  // `out` then holds what came before. A character above U+FFFF is appended as its surrogate
  // pair.
  static bool Decode(const char* text, size_t length, StringBuffer* out, bool component);
  // decodeURI for a path the system opens: a character above U+FFFF is appended as itself, since a
  // file name never holds surrogate halves.
  static bool DecodePath(const char* text, size_t length, StringBuffer* out);
  // encodeURIComponent (component true) or encodeURI (false). False on an unpaired surrogate.
  static bool Encode(const char* text, size_t length, StringBuffer* out, bool component);
  // escape() with the escape set, the unreserved set and the word set: a character from U+0100
  // up as "%uXXXX", or with `utf8` as "%XX" per byte of its UTF-8.
  static void Escape(const char* text, size_t length, StringBuffer* out, bool utf8);
  static void EscapeUnreserved(const char* text, size_t length, StringBuffer* out, bool utf8);
  static void EscapeWord(const char* text, size_t length, StringBuffer* out, bool utf8);

  static bool IsInSet(const uint32_t set[4], uint32_t ch) {
    return ch < 128 && ((set[ch >> 5] >> (ch & 31)) & 1) != 0;
  }
};

}  // namespace Calyxa
