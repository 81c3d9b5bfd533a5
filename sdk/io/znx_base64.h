#pragma once
// Base64 with the standard alphabet and '=' padding, for carrying binary values as text.

#include <cstdint>

class ZnxString;

class ZnxBase64 {
 public:
  // Characters written (no terminating NUL); 0 for a size of 0 or less; -1 for null data with
  // a non-zero size, or when output cannot hold (4 * size + 8) / 3 characters (at least 4).
  static int32_t Encode(const void* data, int32_t size, char* output, int32_t outputSize);
  // Encodes into text; on a result of 0 or less the text is left empty.
  static int32_t EncodeToString(const void* data, int32_t size, ZnxString& text);
  static int32_t Encode(const void* data, int32_t size, ZnxString& text) {
    return EncodeToString(data, size, text);
  }

  // Bytes written; 0 for a length below 1; -1 when the length is not a multiple of 4, when the
  // output is smaller than length * 3 / 4, or on a character outside the alphabet before the
  // first '='. Decoding stops at the first '=' or at the end of the length.
  static int32_t Decode(const char* text, int32_t length, void* output, int32_t outputSize);
  // The same over a NUL-terminated text.
  static int32_t DecodeText(const char* text, void* output, int32_t outputSize);
  static int32_t Decode(const char* text, void* output, int32_t outputSize) {
    return DecodeText(text, output, outputSize);
  }
};
