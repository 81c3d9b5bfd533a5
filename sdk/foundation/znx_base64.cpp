/*
 * Encodes bytes to standard base64 with '=' padding and decodes it back, using a forward alphabet
 * and a 256-entry reverse table built at compile time. Encode writes into a caller buffer and
 * EncodeToString sizes a ZnxString for it. Decode and DecodeText write bytes and return their
 * count, or -1 on bad input or too little room.
 */
#include "sdk/foundation/znx_base64.h"

#include <array>
#include <cstring>

#include "sdk/foundation/znx_string.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeReverse() {
  // Every byte not in the alphabet stays -1, which Decode treats as invalid.
  std::array<int8_t, 256> r{};
  for (auto& v : r) v = -1;
  for (int i = 0; i < 64; ++i) r[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return r;
}

// A constant, so concurrent first calls need no synchronisation.
constexpr std::array<int8_t, 256> kReverse = MakeReverse();

}  // namespace

int32_t ZnxBase64::Encode(const void* data, int32_t size, char* output, int32_t outputSize) {
  if (!data) return size == 0 ? 0 : -1;
  if (size <= 0) return 0;
  if (!output) return -1;
  // Room demanded: 4 input bytes need (16 + 8) / 3 = 8, exactly the 8 written (one full group,
  // then two characters and two pads); 3 bytes need 6 for the 4 written.
  int64_t needed = (4 * static_cast<int64_t>(size) + 8) / 3;
  if (outputSize < 4 || outputSize < needed) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t n = 0;
  int32_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes make 24 bits, read out as four 6-bit alphabet indices from the top.
    uint32_t v = static_cast<uint32_t>(in[i]) << 16 | static_cast<uint32_t>(in[i + 1]) << 8 | in[i + 2];
    output[n++] = kAlphabet[(v >> 18) & 63];
    output[n++] = kAlphabet[(v >> 12) & 63];
    output[n++] = kAlphabet[(v >> 6) & 63];
    output[n++] = kAlphabet[v & 63];
  }
  int32_t rest = size - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint32_t>(in[i]) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(in[i + 1]) << 8;
    output[n++] = kAlphabet[(v >> 18) & 63];
    output[n++] = kAlphabet[(v >> 12) & 63];
    output[n++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    output[n++] = '=';
  }
  return n;
}

int32_t ZnxBase64::EncodeToString(const void* data, int32_t size, ZnxString& text) {
  int64_t room = size > 0 ? (4 * static_cast<int64_t>(size) + 8) / 3 : 0;
  if (room < 4) room = 4;
  if (room > INT32_MAX) {
    text.Clear();
    return -1;
  }
  if (!text.AllocateBuffer(static_cast<uint64_t>(room))) {
    text.Clear();
    return -1;
  }
  int32_t n = Encode(data, size, text.Buffer(), static_cast<int32_t>(room));
  if (n <= 0) {
    text.Clear();
    return n;
  }
  text.Buffer()[n] = '\0';
  // Keep exactly the characters written.
  ZnxString exact(text.CStr(), static_cast<uint64_t>(n));
  text.Swap(exact);
  return n;
}

int32_t ZnxBase64::Decode(const char* text, int32_t length, void* output, int32_t outputSize) {
  if (length < 1) return 0;
  if (!text || !output) return -1;
  if (length % 4 != 0) return -1;
  // Four characters carry at most three bytes, so a length of 8 needs room for 6.
  if (outputSize < static_cast<int64_t>(length) * 3 / 4) return -1;
  uint8_t* out = static_cast<uint8_t*>(output);
  int32_t n = 0;
  uint32_t bits = 0;
  int32_t held = 0;
  for (int32_t i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    // Decoding stops at the first pad; characters after it are not checked.
    if (c == '=') break;
    int8_t v = kReverse[c];
    if (v < 0) return -1;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      // Each byte is the top eight of the bits held, and the rest stay for the next character.
      // Three characters before a pad give 18 bits: two bytes, with 2 bits dropped.
      out[n++] = static_cast<uint8_t>(bits >> held);
      bits &= (1u << held) - 1;
    }
  }
  return n;
}

int32_t ZnxBase64::DecodeText(const char* text, void* output, int32_t outputSize) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  if (length > INT32_MAX) return -1;
  return Decode(text, static_cast<int32_t>(length), output, outputSize);
}
