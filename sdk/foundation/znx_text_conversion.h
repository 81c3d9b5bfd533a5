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

// The codec behind the routines above, for callers with buffers of their own.
// Decodes n bytes of UTF-8 into UTF-16 and returns the number of units produced; `out` may be
// null to measure only. Never produces more units than it consumes bytes, so a buffer of n
// units always suffices. Invalid sequences are replaced by one U+FFFD per maximal subpart, the
// byte that broke a sequence being decoded afresh.
size_t ZnxDecodeUtf8(const unsigned char* s, size_t n, char16_t* out);
// Encodes w units of UTF-16 as UTF-8 and returns the byte count; `out` may be null to measure.
// At most three bytes per unit; an unpaired surrogate becomes U+FFFD.
size_t ZnxEncodeUtf16(const char16_t* s, size_t w, char* out);

// Length of a NUL-terminated wide text in units; 0 for null.
size_t ZnxWcsLen(const char16_t* text);
