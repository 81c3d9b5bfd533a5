/*
 * Moves values between memory and the current file stream in the file's little-endian order.
 * Single values pass through YzrPutOrdered and YzrGetOrdered, which reverse bytes only on
 * big-endian hosts. Nearly every compound reader and writer stops at the first pending error.
 * Failed reads leave zeros or documented defaults in the remaining fields, so callers must check
 * YzrErrorsPending rather than the returned values.
 */
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

namespace {

// On a big-endian host the bytes are reversed through an 8-byte buffer, so size must not exceed 8.
// For example, a uint16_t 0x1234 lands in the file as 34 12 on either kind of host.
void YzrCopyOrdered(const void* in, void* out, size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memmove(out, in, size);
  } else {
    const auto* from = static_cast<const uint8_t*>(in);
    uint8_t reversed[8];
    for (size_t i = 0; i < size; ++i) reversed[i] = from[size - 1 - i];
    std::memcpy(out, reversed, size);
  }
}

// Returns the byte count written, or 0 after pushing ERR_WRITING_FILE, including when no stream is
// selected.
int32_t YzrPut(const void* bytes, size_t size) {
  ZnxFile* stream = YzrGetCurrentStream();
  if (!stream || stream->Write(bytes, size) != size) {
    YzrPushError(ERR_WRITING_FILE);
    return 0;
  }
  return int32_t(size);
}

// On a short read the whole destination is zeroed, so every YzrRead* function returns 0 on
// failure.
bool YzrGet(void* bytes, size_t size) {
  ZnxFile* stream = YzrGetCurrentStream();
  if (!stream || stream->Read(bytes, size) != size) {
    std::memset(bytes, 0, size);
    YzrPushError(ERR_READING_FILE);
    return false;
  }
  return true;
}

template <typename T>
int32_t YzrPutOrdered(T value) {
  uint8_t bytes[sizeof(T)];
  YzrCopyOrdered(&value, bytes, sizeof(T));
  return YzrPut(bytes, sizeof(T));
}

template <typename T>
T YzrGetOrdered() {
  uint8_t bytes[sizeof(T)];
  if (!YzrGet(bytes, sizeof(T))) return T(0);
  T value;
  YzrCopyOrdered(bytes, &value, sizeof(T));
  return value;
}

// Reads bytes until a NUL has been stored or `size` bytes were read; false without a NUL.
bool YzrReadUntilNul(char* buffer, uint32_t size, uint32_t& used) {
  used = 0;
  if (size > 0) buffer[0] = '\0';
  while (used < size) {
    const uint8_t byte = YzrReadByte();
    if (YzrErrorsPending()) {
      buffer[used < size ? used : size - 1] = '\0';
      return false;
    }
    buffer[used++] = char(byte);
    if (byte == 0) return true;
  }
  if (size > 0) buffer[size - 1] = '\0';
  YzrPushError(ERR_READING_FILE);
  return false;
}

// Reads into a scratch buffer of maximumLength + 1 bytes, so a string of maximumLength characters
// plus its NUL fits. Only then is the text duplicated into an exact-size string. *out is left
// untouched when the read fails.
void YzrReadIntoNewString(char** out, uint32_t maximumLength, bool fixed) {
  if (!out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  char* scratch = static_cast<char*>(ZnxMalloc(size_t(maximumLength) + 1));
  if (!scratch) {
    YzrPushError(ERR_NO_MEM);
    return;
  }
  if (fixed) {
    YzrReadFixedStringInto(scratch, maximumLength + 1);
  } else {
    YzrReadStringInto(scratch, maximumLength + 1);
  }
  if (!YzrErrorsPending()) {
    char* text = YzrStrDup(scratch);
    if (!text) YzrPushError(ERR_NO_MEM);
    *out = text;
  }
  ZnxFree(scratch);
}

}  // namespace

void YzrToFile16(const void* in, void* out) { YzrCopyOrdered(in, out, 2); }
void YzrFromFile16(const void* in, void* out) { YzrCopyOrdered(in, out, 2); }
void YzrToFile32(const void* in, void* out) { YzrCopyOrdered(in, out, 4); }
void YzrFromFile32(const void* in, void* out) { YzrCopyOrdered(in, out, 4); }
void YzrToFileFloat(const void* in, void* out) { YzrCopyOrdered(in, out, 4); }
void YzrFromFileFloat(const void* in, void* out) { YzrCopyOrdered(in, out, 4); }
void YzrToFileDouble(const void* in, void* out) { YzrCopyOrdered(in, out, 8); }
void YzrFromFileDouble(const void* in, void* out) { YzrCopyOrdered(in, out, 8); }

int32_t YzrWriteByte(uint8_t value) { return YzrPut(&value, 1); }
int32_t YzrWriteChar(char value) { return YzrPut(&value, 1); }
int32_t YzrWriteWord(uint16_t value) { return YzrPutOrdered(value); }
int32_t YzrWriteShort(int16_t value) { return YzrPutOrdered(value); }
int32_t YzrWriteDword(uint32_t value) { return YzrPutOrdered(value); }
int32_t YzrWriteLong(int32_t value) { return YzrPutOrdered(value); }
int32_t YzrWriteFloat(float value) { return YzrPutOrdered(value); }
int32_t YzrWriteDouble(double value) { return YzrPutOrdered(value); }
uint8_t YzrReadByte() { return YzrGetOrdered<uint8_t>(); }
uint8_t YzrReadChar() { return YzrGetOrdered<uint8_t>(); }
uint16_t YzrReadWord() { return YzrGetOrdered<uint16_t>(); }
int16_t YzrReadShort() { return YzrGetOrdered<int16_t>(); }
uint32_t YzrReadDword() { return YzrGetOrdered<uint32_t>(); }
int32_t YzrReadLong() { return YzrGetOrdered<int32_t>(); }
float YzrReadFloat() { return YzrGetOrdered<float>(); }
double YzrReadDouble() { return YzrGetOrdered<double>(); }

// Writes nothing for a zero count, a null pointer, or when an error is already pending.
void YzrWriteBytes(uint32_t count, const uint8_t* bytes) {
  if (count > 0 && bytes && !YzrErrorsPending()) YzrPut(bytes, count);
}

void YzrWriteWords(const void* words, uint32_t count, uint32_t wordSize) {
  if (count == 0 || !words || YzrErrorsPending()) return;
  const auto* from = static_cast<const uint8_t*>(words);
  const size_t total = size_t(count) * wordSize;
  if constexpr (std::endian::native == std::endian::little) {
    YzrPut(from, total);
  } else {
    uint8_t buffer[4096];
    for (size_t done = 0; done < total && !YzrErrorsPending();) {
      // Each step is rounded down to whole words so no word is split across two writes. For
      // example, 10000 bytes of 4-byte words go out as 4096, 4096 and 1808.
      const size_t step = std::min(sizeof(buffer), total - done) / wordSize * wordSize;
      for (size_t i = 0; i < step; i += wordSize) YzrCopyOrdered(from + done + i, buffer + i, wordSize);
      YzrPut(buffer, step);
      done += step;
    }
  }
}

void YzrReadBytes(uint32_t count, uint8_t* buffer) {
  for (uint32_t i = 0; i < count && !YzrErrorsPending(); ++i) buffer[i] = YzrReadByte();
}

void YzrSkipBytes(uint32_t count) {
  for (uint32_t i = 0; i < count && !YzrErrorsPending(); ++i) YzrReadByte();
}

// A null text writes just the single NUL byte.
void YzrWriteString(const char* text) {
  if (text) {
    for (const char* c = text; *c; ++c) YzrWriteChar(*c);
  }
  YzrWriteChar('\0');
}

// Text longer than width is written whole with no padding. Shorter text is padded with NULs up to
// width bytes.
void YzrWriteFixedString(const char* text, uint32_t width) {
  uint32_t written = 0;
  if (text) {
    for (const char* c = text; *c; ++c, ++written) YzrWriteChar(*c);
  }
  for (; written < width; ++written) YzrWriteChar('\0');
}

void YzrReadStringInto(char* buffer, uint32_t size) {
  uint32_t used = 0;
  YzrReadUntilNul(buffer, size, used);
}

void YzrReadString(char** out, uint32_t maximumLength) {
  YzrReadIntoNewString(out, maximumLength, false);
}

void YzrReadFixedStringInto(char* buffer, uint32_t size) {
  uint32_t used = 0;
  // After the NUL the rest of the fixed field is skipped. For example, size 11 and "cam" consume 4
  // bytes, then skip 7, leaving the stream at the field's end.
  if (!YzrReadUntilNul(buffer, size, used)) return;
  YzrSkipBytes(size - used);
}

void YzrReadFixedString(char** out, uint32_t maximumLength) {
  YzrReadIntoNewString(out, maximumLength, true);
}

// A null text yields a copy of the empty string, so callers get an allocated string either way.
char* YzrStrDup(const char* text) { return ZnxStrDup(text ? text : ""); }

size_t YzrCheckedStrLen(const char* text, size_t limit) {
  if (!text) {
    YzrPushError(ERR_INVALID_ARG);
    return 0;
  }
  size_t length = 0;
  while (length <= limit && text[length] != '\0') ++length;
  if (text[length] != '\0') {
    YzrPushError(ERR_STRING_TOO_LONG);
    return 0;
  }
  return length;
}

// field must hold width + 1 bytes. A null text leaves an empty string.
void YzrCopyCut(char* field, const char* text, size_t width) {
  size_t length = 0;
  if (text) {
    while (length < width && text[length] != '\0') ++length;
    std::memcpy(field, text, length);
  }
  field[length] = '\0';
}

// A header is the 2-byte id followed by the 4-byte length, kYzrChunkHeaderSize bytes in all. The
// result is 0 if the id fails, else the length write's result.
int32_t YzrWriteChunkHeader(uint16_t id, uint32_t length) {
  const int32_t idResult = YzrWriteWord(id);
  if (idResult == 0) return idResult;
  return YzrWriteDword(length);
}

void YzrReadChunkHeader(YzrChunk* chunk, uint32_t* length) {
  const uint16_t id = YzrReadWord();
  if (chunk) chunk->id = id;
  if (YzrErrorsPending()) return;
  const uint32_t value = YzrReadDword();
  if (length) *length = value;
}

// The length field sits 2 bytes after the start, and the length counts the header. For example,
// start 100 and end 150 write 50 at offset 102, then seek back to 150.
void YzrFixChunkLength(uint32_t start, uint32_t end) {
  YzrSeek(start + 2);
  YzrWriteDword(end - start);
  if (!YzrErrorsPending()) YzrSeek(end);
}

void YzrWritePoint(const YzrPoint& point) {
  YzrWriteFloat(point.x);
  if (!YzrErrorsPending()) YzrWriteFloat(point.y);
  if (!YzrErrorsPending()) YzrWriteFloat(point.z);
}

void YzrReadPoint(YzrPoint* point) {
  *point = YzrPoint{0.0f, 0.0f, 0.0f};
  point->x = YzrReadFloat();
  if (!YzrErrorsPending()) point->y = YzrReadFloat();
  if (!YzrErrorsPending()) point->z = YzrReadFloat();
}

void YzrWriteTexVert(const YzrTexVert& vertex) {
  YzrWriteFloat(vertex.u);
  if (!YzrErrorsPending()) YzrWriteFloat(vertex.v);
}

void YzrReadTexVert(YzrTexVert* vertex) {
  *vertex = YzrTexVert{0.0f, 0.0f};
  vertex->u = YzrReadFloat();
  if (!YzrErrorsPending()) vertex->v = YzrReadFloat();
}

void YzrWriteFace(const YzrFace& face) {
  const uint16_t words[4] = {face.v1, face.v2, face.v3, face.flags};
  for (uint16_t word : words) {
    if (YzrErrorsPending()) return;
    YzrWriteWord(word);
  }
}

// Fields left after a failed read keep the defaults 0, 1, 2 and 0.
void YzrReadFace(YzrFace* face) {
  *face = YzrFace{0, 1, 2, 0};
  uint16_t* fields[4] = {&face->v1, &face->v2, &face->v3, &face->flags};
  for (uint16_t* field : fields) {
    const uint16_t value = YzrReadWord();
    if (YzrErrorsPending()) return;
    *field = value;
  }
}

void YzrWriteTrackHeader(const YzrTrackHeader& header) {
  YzrWriteWord(header.flags);
  if (!YzrErrorsPending()) YzrWriteDword(header.word1);
  if (!YzrErrorsPending()) YzrWriteDword(header.word2);
  if (!YzrErrorsPending()) YzrWriteDword(header.keyCount);
}

void YzrReadTrackHeader(YzrTrackHeader* header) {
  *header = YzrTrackHeader{0, 0, 0, 1};
  header->flags = YzrReadWord();
  if (!YzrErrorsPending()) header->word1 = YzrReadDword();
  if (!YzrErrorsPending()) header->word2 = YzrReadDword();
  if (!YzrErrorsPending()) header->keyCount = YzrReadDword();
}

void YzrWriteKeyHeader(const YzrKeyHeader& key) {
  YzrWriteDword(key.frame);
  if (!YzrErrorsPending()) YzrWriteWord(key.splineFlags);
  const float values[5] = {key.tension, key.continuity, key.bias, key.easeTo, key.easeFrom};
  // Bits 0 to 4 of splineFlags select tension, continuity, bias, ease-to and ease-from. For
  // example, flags 5 write only tension and bias, 8 bytes after the frame and flags.
  for (int32_t bit = 0; bit < 5; ++bit) {
    if (YzrErrorsPending()) return;
    if (key.splineFlags & (1u << bit)) YzrWriteFloat(values[bit]);
  }
}

void YzrReadKeyHeader(YzrKeyHeader* key) {
  *key = YzrKeyHeader{0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  key->frame = YzrReadDword();
  if (YzrErrorsPending()) return;
  key->splineFlags = YzrReadWord();
  float* values[5] = {&key->tension, &key->continuity, &key->bias, &key->easeTo, &key->easeFrom};
  for (int32_t bit = 0; bit < 5; ++bit) {
    if (YzrErrorsPending()) return;
    if (key->splineFlags & (1u << bit)) *values[bit] = YzrReadFloat();
  }
}

// The two context arguments are ignored; each hook forwards straight to the Znx allocator.
void YzrHookFree(void*, void*, void* block) { ZnxFree(block); }
void* YzrHookMalloc(void*, void*, size_t size) { return ZnxMalloc(size); }
void* YzrHookCalloc(void*, void*, size_t count, size_t size) { return ZnxCalloc(count, size); }
void* YzrHookRealloc(void*, void*, void* block, size_t size) { return ZnxRealloc(block, size); }
