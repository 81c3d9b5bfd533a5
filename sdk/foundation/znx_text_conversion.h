#pragma once
// Conversions between the SDK's UTF-8 text, wide text (UTF-16 in char16_t) and the system's
// "ANSI" code page, which on this system is UTF-8.
//
// Each routine sets `out` to null first; for non-null input it then points `out` at a new
// ZnxMalloc block holding the NUL-terminated result, which the caller frees with ZnxFree.
// `count`, when given, receives the size of the allocation (or the input's length + 1, as
// noted per routine), never the converted length; null input leaves it untouched.
//
// Malformed input never fails a conversion: an invalid UTF-8 sequence (each maximal invalid
// subpart) and an unpaired surrogate become U+FFFD.

#include <cstddef>
#include <cstdint>

// Block of 2 * (n + 1) bytes, zero-filled; count = n + 1, n being the input's byte length.
void ZnxUtf8ToWide(const char* text, char16_t*& out, uint64_t* count = nullptr);
// Block of 8 * w + 8 bytes; count = 8 * w + 8, w being the input's length in units.
void ZnxWideToUtf8(const char16_t* text, char*& out, uint64_t* count = nullptr);
// Block of 3 * w + 2 bytes (a UTF-16 unit can need three bytes); count = the block size.
void ZnxWideToAnsi(const char16_t* text, char*& out, uint64_t* count = nullptr);
// Block of 2 * (n + 1) bytes; count = n + 1.
void ZnxAnsiToWide(const char* text, char16_t*& out, uint64_t* count = nullptr);
// Block of exactly the converted size; count = that size, terminator included.
void ZnxAnsiToUtf8(const char* text, char*& out, uint64_t* count = nullptr);
// Block of n + 1 bytes, or the converted size when repairing malformed input makes the text
// longer; count = the block size.
void ZnxUtf8ToAnsi(const char* text, char*& out, uint64_t* count = nullptr);

// Length of a NUL-terminated wide text in units; 0 for null.
size_t ZnxWcsLen(const char16_t* text);
