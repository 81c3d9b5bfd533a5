#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and "=" padding. Bad input is
// answered with -1; nothing is ever written beyond the output size given.

#include <cstdint>

class ZnxString;

class ZnxBase64 {
 public:
  // Characters written (no terminator). 0 for a size of 0 or less; -1 for null data with a
  // size, or when outputSize is below 4 or below (4 * size + 8) / 3.
  static int32_t Encode(const void* data, int32_t size, char* output, int32_t outputSize);
  // Encodes into `text`; emptied when Encode gives 0 or less. Returns Encode's result.
  static int32_t EncodeToString(const void* data, int32_t size, ZnxString& text);
  // Bytes written. 0 for a length below 1; -1 when the length is not a multiple of 4, when
  // outputSize is below length * 3 / 4, or for a character outside the alphabet before the
  // first "=". Decoding stops at the first "=".
  static int32_t Decode(const char* text, int32_t length, void* output, int32_t outputSize);
  // Decode over a NUL-terminated text.
  static int32_t DecodeText(const char* text, void* output, int32_t outputSize);
};
