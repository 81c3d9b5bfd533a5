#pragma once
// How one field of a native file is encoded: the binary record's value types and the text
// conventions of the ASCII form. The field stream reads and writes through these helpers.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_std_allocator.h"

namespace ZnxFieldRecord {

constexpr int32_t kMaxNameLength = 255;
constexpr int64_t kMaxArrayEntries = 0x40000000;
constexpr int32_t kArrayHeaderSize = 12;
constexpr int64_t kMaxBinaryRaw = 2147483647;
constexpr int64_t kMaxAsciiRaw = 762;
constexpr int64_t kMaxAsciiRawV7 = 2688;
constexpr int32_t kEmbedChunk = 524288;
// Nesting levels a writer can keep open, and the deepest block a reader will enter.
constexpr int32_t kMaxDepth = 200;

// Size of the null record that closes a block.
inline int32_t NullRecordSize(bool wide) { return wide ? 25 : 13; }
inline int32_t HeaderNumberSize(bool wide) { return wide ? 8 : 4; }

// Payload size of a fixed-size scalar type byte, 0 for variable-length or unknown types.
int32_t ScalarSize(char type);
// Element size of an array type byte, 0 when the byte is not an array type.
int32_t ArrayElementSize(char type);
bool IsArrayType(char type);

uint16_t Swap16(uint16_t v);
uint32_t Swap32(uint32_t v);
uint64_t Swap64(uint64_t v);
void SwapElements(void* data, int64_t count, int32_t elementSize);

// Locates the values of a property list. offsets receives, for each value, the offset of its
// type byte (the payload starts one further). False when a type byte is unknown, lies at or
// beyond the list's end, or a value's payload runs past the list.
bool IndexValues(const uint8_t* list, int64_t listLength, int64_t valueCount, bool swap, int64_t* offsets);
// Whether the list holds valueCount values of one fixed-size type and nothing else, so that
// value i starts at i times the first value's size.
bool HasUniformValues(const uint8_t* list, int64_t listLength, int64_t valueCount);
// Whether a list of that length can hold valueCount values of one fixed size, by its length
// alone.
bool MayHaveUniformValues(int64_t listLength, int64_t valueCount);

// The stored form of a string: "A::B" becomes "B\0\1A"; a string without "::" is unchanged.
ZnxBytes SwapNamespace(const char* text, int64_t length);
// The text of a stored string (the inverse of SwapNamespace; cut at a lone NUL).
ZnxString RestoreNamespace(const char* stored, int64_t length);

// ASCII value texts.
ZnxString FormatFloat(float value);         // "%f" without trailing zeros and "."
ZnxString FormatFloatInArray(float value);  // "%.7g"
ZnxString FormatDouble(double value);       // "%.15g"
ZnxString Escape(const char* text);
ZnxString Unescape(const char* text);
// A name as written in ASCII: quoted when it holds a separator.
ZnxString QuoteName(const char* name);

}  // namespace ZnxFieldRecord
