#pragma once
// Free text functions beneath the cache library's strings: character classes and case mapping
// for bytes and UTF-16 code units, conversions between wide text and multibyte text, and
// bounded printf-style formatting.
//
// Narrow classes are those of the "C" locale, wide ones those of C.UTF-8, both through locale
// objects of their own, so a process-wide setlocale never changes them. The multibyte "locale"
// form is UTF-8 here (the system's ANSI code page): both conversion modes use the SDK's UTF-8
// codec, in which malformed input and lone surrogates become U+FFFD, one per maximal subpart.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

bool qvIsAscii(char c);
bool qvIsAscii(char16_t c);
bool qvIsUpper(char c);
bool qvIsUpper(char16_t c);
bool qvIsLower(char c);
bool qvIsLower(char16_t c);
bool qvIsDigit(char c);
bool qvIsDigit(char16_t c);
bool qvIsHexDigit(char c);
bool qvIsHexDigit(char16_t c);
// The wide letter and printable classes also count the few ideographic marks of the extra
// letter list (U+2103, U+3005, U+309B-U+309E, U+30FC-U+30FE).
bool qvIsAlnum(char c);
bool qvIsAlnum(char16_t c);
bool qvIsAlpha(char c);
bool qvIsAlpha(char16_t c);
bool qvIsPunct(char c);
bool qvIsPunct(char16_t c);
bool qvIsPrint(char c);
bool qvIsPrint(char16_t c);
bool qvIsSpace(char c);
bool qvIsSpace(char16_t c);
bool qvIsGraph(char c);
bool qvIsGraph(char16_t c);
bool qvIsCntrl(char c);
bool qvIsCntrl(char16_t c);
bool qvIsNewline(char c);
bool qvIsNewline(char16_t c);
bool qvIsTab(char c);
bool qvIsTab(char16_t c);
bool qvIsExtraLetter(char c);
bool qvIsExtraLetter(char16_t c);

// Bytes from 0x80 up map to themselves.
char qvToLower(char c);
char16_t qvToLower(char16_t c);
char qvToUpper(char c);
char16_t qvToUpper(char16_t c);

char qvMultiByteReplacementChar();
char16_t qvWideReplacementChar();

// Multibyte (locale, that is UTF-8) to wide: reads the source up to its terminator and returns
// the number of units, without the terminator, which is written after them. A null
// destination asks for the size; a capacity not above the size gives 0, as does a null source.
int32_t qvMultiByteToWide(const char* source, int32_t sourceLength, char16_t* destination,
                          int32_t capacity);
// Wide to multibyte (locale, that is UTF-8), the same way. exact (when given) turns false when
// the text holds a lone surrogate, which has no multibyte form and becomes U+FFFD.
int32_t qvWideToMultiByte(const char16_t* source, int32_t sourceLength, char* destination,
                          int32_t capacity, bool* exact);
// UTF-8 to wide over sourceLength bytes, or up to and including the terminator for -1. A
// leading byte-order mark is skipped unless keepByteOrderMark. Returns the units converted (the
// size for a null destination); 0 when the capacity is below the size.
int32_t qvUtf8ToWide(const char* source, int32_t sourceLength, char16_t* destination,
                     int32_t capacity, bool keepByteOrderMark);
// Wide to UTF-8 over sourceLength units, or up to and including the terminator for -1.
int32_t qvWideToUtf8(const char16_t* source, int32_t sourceLength, char* destination,
                     int32_t capacity);
// 3 when the buffer starts with EF BB BF (length -1: a terminated buffer), else 0.
int32_t qvUtf8BomLength(const char* buffer, int32_t length);
// mbstowcs in the library's wide text: converts at most maximum units and returns the number
// converted (the whole length for a null destination); the terminator is written when there is
// room for it.
size_t qvMbsToWcs(char16_t* destination, const char* source, size_t maximum);

// Bounded printf. A result r is returned when it leaves room for at least one more character
// besides the terminator (r < size - 1); anything else, truncation included, returns -1.
// Numbers are written in the "C" conventions whatever the locale.
int32_t qvSnprintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t qvVsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
// The wide pair formats UTF-16 text with one portable rule: "%s" and "%c" (and "%hs", "%hc")
// take narrow UTF-8 strings and bytes, "%S", "%C", "%ls" and "%lc" take char16_t ones. "%n" is
// refused.
int32_t qvSwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int32_t qvVswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list arguments);

// A copy of a wide format (on the SDK allocator; ZnxFree it) in which the case of every plain
// "%s", "%S", "%c" and "%C" is swapped, for a formatter that reads those letters the other way
// round. The library's own formatter needs no such copy.
char16_t* qvFixWideFormat(const char16_t* format);
