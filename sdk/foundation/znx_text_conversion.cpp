/*
 * Converts between UTF-8 and UTF-16. The decoder and encoder write nothing when out is null and
 * only count units or bytes, which lets a caller size a block first. Malformed input becomes
 * U+FFFD in both directions. The public converters return an SDK-allocated block through out and
 * its size through the optional count. A null text gives a null result and leaves count untouched.
 */
#include "sdk/foundation/znx_text_conversion.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

size_t ZnxDecodeUtf8(const unsigned char* s, size_t n, char16_t* out) {
  size_t i = 0;
  size_t units = 0;
  auto emit = [&](char16_t u) {
    if (out) out[units] = u;
    ++units;
  };
  while (i < n) {
    unsigned b = s[i];
    if (b < 0x80) {
      emit(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    // C0, C1 and F5 and above start no sequence and fall to the else branch, giving one U+FFFD per
    // such byte.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lower = 0xA0;  // overlong
      if (b == 0xED) upper = 0x9F;  // encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lower = 0x90;  // overlong
      if (b == 0xF4) upper = 0x8F;  // above U+10FFFF
    } else {
      emit(kReplacement);
      ++i;
      continue;
    }
    ++i;
    int got = 0;
    // Only the first continuation byte gets the narrowed range; after it the bounds go back to
    // 80..BF. Example: for E2 82 AC, cp goes 0x02, then 0x82, then 0x20AC.
    while (got < need && i < n && s[i] >= lower && s[i] <= upper) {
      cp = (cp << 6) | (s[i] & 0x3F);
      lower = 0x80;
      upper = 0xBF;
      ++i;
      ++got;
    }
    // A lead byte with too few valid continuations yields a single U+FFFD. The byte that stopped
    // the loop is not consumed and is decoded afresh.
    if (got < need) {
      emit(kReplacement);
      continue;
    }
    // Example: F0 9F 98 80 gives cp 0x1F600. Subtracting 0x10000 gives 0xF600, so the high unit is
    // 0xD83D and the low unit is 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(cp));
    }
  }
  return units;
}

size_t ZnxEncodeUtf16(const char16_t* s, size_t w, char* out) {
  size_t bytes = 0;
  auto put = [&](uint32_t b) {
    if (out) out[bytes] = static_cast<char>(b);
    ++bytes;
  };
  for (size_t i = 0; i < w; ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | (cp >> 6));
      put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | (cp >> 12));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  }
  return bytes;
}

namespace {

void NarrowToWide(const char* text, char16_t*& out, uint64_t* count) {
  out = nullptr;
  if (!text) return;
  size_t n = std::strlen(text);
  // Decoding never yields more units than bytes, so n+1 zeroed units always hold the text and its
  // terminator.
  char16_t* block = static_cast<char16_t*>(ZnxCalloc(n + 1, sizeof(char16_t)));
  ZnxDecodeUtf8(reinterpret_cast<const unsigned char*>(text), n, block);
  out = block;
  if (count) *count = n + 1;
}

// The UTF-8 text with malformed sequences repaired, in a block of at least `minBlock` bytes.
void RepairUtf8(const char* text, size_t minBlock, char*& out, uint64_t* count) {
  out = nullptr;
  if (!text) return;
  size_t n = std::strlen(text);
  ZnxAutoFreePtr wide(ZnxMalloc((n + 1) * sizeof(char16_t)));
  size_t w = ZnxDecodeUtf8(reinterpret_cast<const unsigned char*>(text), n, wide.As<char16_t>());
  size_t bytes = ZnxEncodeUtf16(wide.As<char16_t>(), w, nullptr) + 1;
  size_t blockSize = bytes > minBlock ? bytes : minBlock;
  char* block = static_cast<char*>(ZnxMalloc(blockSize));
  ZnxEncodeUtf16(wide.As<char16_t>(), w, block);
  // The terminator goes right after the encoded bytes; any room up to minBlock is left past it.
  block[bytes - 1] = '\0';
  out = block;
  if (count) *count = blockSize;
}

// The wide text as UTF-8 in a block of perUnit * w + extra bytes (perUnit >= 3 always fits).
void WideToNarrow(const char16_t* text, size_t perUnit, size_t extra, char*& out,
                  uint64_t* count) {
  out = nullptr;
  if (!text) return;
  size_t w = ZnxWcsLen(text);
  // A unit encodes to at most three bytes (a surrogate pair gives four bytes for two units), so
  // extra must cover at least the terminator.
  size_t blockSize = perUnit * w + extra;
  char* block = static_cast<char*>(ZnxMalloc(blockSize));
  block[ZnxEncodeUtf16(text, w, block)] = '\0';
  out = block;
  if (count) *count = blockSize;
}

}  // namespace

size_t ZnxWcsLen(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

void ZnxUtf8ToWide(const char* text, char16_t*& out, uint64_t* count) {
  NarrowToWide(text, out, count);
}

void ZnxAnsiToWide(const char* text, char16_t*& out, uint64_t* count) {
  NarrowToWide(text, out, count);
}

void ZnxWideToUtf8(const char16_t* text, char*& out, uint64_t* count) {
  WideToNarrow(text, 8, 8, out, count);
}

void ZnxWideToAnsi(const char16_t* text, char*& out, uint64_t* count) {
  WideToNarrow(text, 3, 2, out, count);
}

void ZnxAnsiToUtf8(const char* text, char*& out, uint64_t* count) {
  RepairUtf8(text, 0, out, count);
}

void ZnxUtf8ToAnsi(const char* text, char*& out, uint64_t* count) {
  // This is the same repair as ZnxAnsiToUtf8, but the block is never smaller than the input with
  // its terminator.
  RepairUtf8(text, text ? std::strlen(text) + 1 : 0, out, count);
}
