#pragma once
// The kit's UTF-8: one- to six-byte sequences (values up to 0x7FFFFFFF), fixed results for
// malformed input, conversions to and from 16-bit wide text (one unit per code point, no
// surrogate pairing), the Unicode space class and the kit's own simple case mapping.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

namespace UTF8 {

constexpr uint32_t ReplacementChar = 0xFFFD;

// Decodes the character at *cursor and advances the cursor past what it consumed. A zero lead
// byte gives 0 with the cursor past it; a zero where a continuation byte is expected gives 0
// with the cursor on that zero.
uint32_t DecodeNextChar(const char** cursor);
// The same with an end: a sequence cut by `end` gives U+FFFD with the cursor at `end`.
uint32_t DecodeNextChar(const char** cursor, const char* end);

// Writes the sequence of `ch` at buffer[*position] and advances *position, unless fewer than
// its length of bytes are left before `room` or `ch` is above 0x7FFFFFFF.
void EncodeChar(char* buffer, ptrdiff_t room, ptrdiff_t* position, uint32_t ch);

// 1 to 6, or 0 for values above 0x7FFFFFFF.
unsigned GetEncodedCharSize(uint32_t ch);

// `byteLength` -1 means "up to the terminating zero"; otherwise exactly that many bytes are
// looked at, and nothing past them is read.
ptrdiff_t GetLength(const char* text, ptrdiff_t byteLength = -1);
ptrdiff_t GetByteIndex(ptrdiff_t charIndex, const char* text, ptrdiff_t byteLength = -1);
uint32_t GetCharAt(ptrdiff_t charIndex, const char* text, ptrdiff_t byteLength = -1);

// Produces at most `count` units and then a zero unit, so the buffer must hold count + 1 units
// (nothing at all is written when count is 0). Values from 0xFFFF up and malformed sequences
// become U+FFFD. Returns the units produced, without the terminator.
ptrdiff_t DecodeToWide(char16_t* buffer, ptrdiff_t count, const char* text, ptrdiff_t byteLength = -1);

// Encodes the units (up to a zero unit when `count` is -1) while the position is below `room`,
// skipping a unit whose sequence does not fit, then writes a zero byte: the buffer must hold
// room + 1 bytes.
void EncodeWide(char* buffer, ptrdiff_t room, const char16_t* wide, ptrdiff_t count = -1);

// Bytes EncodeWide needs for the units, without the terminator.
ptrdiff_t GetWideEncodedLength(const char16_t* wide, ptrdiff_t count = -1);

}  // namespace UTF8

size_t WideStringLength(const char16_t* wide);

bool IsUnicodeSpace(uint32_t ch);

// Only the low 16 bits of `ch` are used; units without a mapping come back unchanged.
char16_t ToLowerChar(uint32_t ch);
char16_t ToUpperChar(uint32_t ch);

inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

}  // namespace Calyxa
