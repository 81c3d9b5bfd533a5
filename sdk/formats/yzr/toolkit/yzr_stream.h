#pragma once
// The byte level of YZR chunk files: little-endian values, strings, byte runs, chunk headers
// and the small records that many chunks share. Every operation reads or writes the toolkit's
// current file (YzrSelectFile / YzrSetCurrentFile); a short read pushes ERR_READING_FILE and
// gives 0, a short write pushes ERR_WRITING_FILE and gives 0.

#include <cstddef>
#include <cstdint>

struct YzrChunk;

struct YzrPoint {
  float x, y, z;
};

struct YzrTexVert {
  float u, v;
};

struct YzrFace {
  uint16_t v1, v2, v3;
  uint16_t flags;
};

struct YzrTrackHeader {
  uint16_t flags;
  uint32_t word1;
  uint32_t word2;
  uint32_t keyCount;
};

// In the file only the floats whose flag bit is set follow the frame and the flags.
struct YzrKeyHeader {
  uint32_t frame;
  uint16_t splineFlags;
  float tension;
  float continuity;
  float bias;
  float easeTo;
  float easeFrom;
};

constexpr uint32_t kYzrChunkHeaderSize = 6;
constexpr uint32_t kYzrTrackHeaderSize = 14;

// Byte order: the file is little-endian; these copy (and on a big-endian host reverse) a value.
void YzrToFile16(const void* in, void* out);
void YzrFromFile16(const void* in, void* out);
void YzrToFile32(const void* in, void* out);
void YzrFromFile32(const void* in, void* out);
void YzrToFileFloat(const void* in, void* out);
void YzrFromFileFloat(const void* in, void* out);
void YzrToFileDouble(const void* in, void* out);
void YzrFromFileDouble(const void* in, void* out);

int32_t YzrWriteByte(uint8_t value);
int32_t YzrWriteChar(char value);
int32_t YzrWriteWord(uint16_t value);
int32_t YzrWriteShort(int16_t value);
int32_t YzrWriteDword(uint32_t value);
int32_t YzrWriteLong(int32_t value);
int32_t YzrWriteFloat(float value);
int32_t YzrWriteDouble(double value);
uint8_t YzrReadByte();
uint8_t YzrReadChar();
uint16_t YzrReadWord();
int16_t YzrReadShort();
uint32_t YzrReadDword();
int32_t YzrReadLong();
float YzrReadFloat();
double YzrReadDouble();

void YzrWriteBytes(uint32_t count, const uint8_t* bytes);
// `count` words of `wordSize` bytes (2 or 4) in one write, each in the file's byte order.
void YzrWriteWords(const void* words, uint32_t count, uint32_t wordSize);
void YzrReadBytes(uint32_t count, uint8_t* buffer);
void YzrSkipBytes(uint32_t count);

void YzrWriteString(const char* text);
void YzrWriteFixedString(const char* text, uint32_t width);
void YzrReadStringInto(char* buffer, uint32_t size);
void YzrReadString(char** out, uint32_t maximumLength);
void YzrReadFixedStringInto(char* buffer, uint32_t size);
void YzrReadFixedString(char** out, uint32_t maximumLength);
char* YzrStrDup(const char* text);
// The text's length when it has at most limit + 1 characters; else 0 and ERR_STRING_TOO_LONG.
size_t YzrCheckedStrLen(const char* text, size_t limit);
// Copies at most `width` characters of text into a field of width + 1 bytes.
void YzrCopyCut(char* field, const char* text, size_t width);

int32_t YzrWriteChunkHeader(uint16_t id, uint32_t length);
void YzrReadChunkHeader(YzrChunk* chunk, uint32_t* length);
void YzrFixChunkLength(uint32_t start, uint32_t end);

void YzrWritePoint(const YzrPoint& point);
void YzrReadPoint(YzrPoint* point);
void YzrWriteTexVert(const YzrTexVert& vertex);
void YzrReadTexVert(YzrTexVert* vertex);
void YzrWriteFace(const YzrFace& face);
void YzrReadFace(YzrFace* face);
void YzrWriteTrackHeader(const YzrTrackHeader& header);
void YzrReadTrackHeader(YzrTrackHeader* header);
void YzrWriteKeyHeader(const YzrKeyHeader& key);
void YzrReadKeyHeader(YzrKeyHeader* key);

// Allocation behind an interface that passes two context arguments, which are ignored.
void YzrHookFree(void*, void*, void* block);
void* YzrHookMalloc(void*, void*, size_t size);
void* YzrHookCalloc(void*, void*, size_t count, size_t size);
void* YzrHookRealloc(void*, void*, void* block, size_t size);
