/*
 * Encodes bytes with the standard 64-character alphabet three at a time: each 24-bit group is
 * split into four 6-bit indices, and a last group of one or two bytes is padded with '='. Decoding
 * maps characters back through a table built at compile time, rebuilds the bytes and stops at the
 * first '='. The string and NUL-terminated forms check sizes, then call the buffer forms.
 */
#include "sdk/io/znx_base64.h"

#include <cstring>

#include "sdk/foundation/znx_string.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each character, 0xFF for characters outside the alphabet.
struct DecodeTable {
  uint8_t mValue[256];
  constexpr DecodeTable() : mValue() {
    for (int i = 0; i < 256; ++i) mValue[i] = 0xFF;
    // Only the 64 alphabet characters get the values 0 to 63; every other byte, '=' included,
    // keeps 0xFF, so Decode must test for '=' before it looks a character up.
    for (int i = 0; i < 64; ++i) mValue[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
};
constexpr DecodeTable kDecode;

int64_t EncodedRoom(int64_t size) {
  // The room asked of the output is never below the exact 4 * ceil(size / 3): size 1 gives 4, size
  // 3 gives 20 / 3 = 6 and size 4 gives 8.
  const int64_t room = (4 * size + 8) / 3;
  return room < 4 ? 4 : room;
}

}  // namespace

int32_t ZnxBase64::Encode(const void* data, int32_t size, char* output, int32_t outputSize) {
  // Data is tested for null before size, so (null, 0) gives 0 and (null, 3) gives -1.
  if (!data) return size == 0 ? 0 : -1;
  if (size <= 0) return 0;
  if (!output || outputSize < EncodedRoom(size)) return -1;
  const auto* in = static_cast<const uint8_t*>(data);
  int32_t written = 0;
  int32_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    output[written++] = kAlphabet[(v >> 18) & 63];
    output[written++] = kAlphabet[(v >> 12) & 63];
    output[written++] = kAlphabet[(v >> 6) & 63];
    output[written++] = kAlphabet[v & 63];
  }
  const int32_t rest = size - i;
  if (rest > 0) {
    // A tail of one byte fills two characters and pads two; a tail of two fills three and pads
    // one, so "fo" gives "Zm8=".
    uint32_t v = uint32_t(in[i]) << 16;
    if (rest == 2) v |= uint32_t(in[i + 1]) << 8;
    output[written++] = kAlphabet[(v >> 18) & 63];
    output[written++] = kAlphabet[(v >> 12) & 63];
    output[written++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    output[written++] = '=';
  }
  return written;
}

int32_t ZnxBase64::EncodeToString(const void* data, int32_t size, ZnxString& text) {
  if (!data || size <= 0) {
    text.Clear();
    return Encode(data, size, nullptr, 0);
  }
  const int64_t room = EncodedRoom(size);
  if (room > INT32_MAX) {
    text.Clear();
    return -1;
  }
  ZnxString encoded(' ', static_cast<uint64_t>(room));
  const int32_t written = Encode(data, size, encoded.Buffer(), static_cast<int32_t>(room));
  if (written <= 0) {
    text.Clear();
    return written;
  }
  text.Assign(encoded.CStr(), static_cast<uint64_t>(written));
  return written;
}

int32_t ZnxBase64::Decode(const char* text, int32_t length, void* output, int32_t outputSize) {
  if (length < 1) return 0;
  if (!text || length % 4 != 0) return -1;
  // Length 8 asks for 6 bytes even when the padding means that fewer will be written.
  if (!output || outputSize < int64_t(length) * 3 / 4) return -1;
  auto* out = static_cast<uint8_t*>(output);
  int32_t written = 0;
  for (int32_t i = 0; i < length; i += 4) {
    uint32_t v = 0;
    int32_t have = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') break;
      const uint8_t d = kDecode.mValue[static_cast<uint8_t>(c)];
      if (d == 0xFF) return -1;
      v |= uint32_t(d) << (18 - 6 * k);
      ++have;
    }
    // Two characters give one byte, three give two, four give three.
    if (have >= 2) out[written++] = static_cast<uint8_t>(v >> 16);
    if (have >= 3) out[written++] = static_cast<uint8_t>(v >> 8);
    if (have == 4) out[written++] = static_cast<uint8_t>(v);
    // A group cut short by '=' ends the decoding, so nothing after it is looked at.
    if (have < 4) break;
  }
  return written;
}

int32_t ZnxBase64::DecodeText(const char* text, void* output, int32_t outputSize) {
  if (!text) return 0;
  const size_t length = strlen(text);
  if (length > INT32_MAX) return -1;
  return Decode(text, static_cast<int32_t>(length), output, outputSize);
}
