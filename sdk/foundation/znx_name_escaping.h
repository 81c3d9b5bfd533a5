#pragma once
// Rewrites one name in place so that it survives formats and applications with stricter
// naming rules, and undoes the rewriting.
//
// Escapes: a character that is not allowed becomes "ZNXCHR" and its UTF-16 unit in five
// upper-case hexadecimal digits (wide form), or "ZNXASC" and its byte in three decimal
// digits (byte form).
// Clash suffixes: "_ncl1_" and a count marks the n-th repetition of a name; "_ncl2_" with
// optional "ul" and "lu" masks marks a name that equals the part before it but for case
// (bit i of the "ul" mask: position i becomes lower-case; of the "lu" mask: upper-case;
// position i uses bit i mod 32).
//
// Every function returns whether it changed (or recognised) anything.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

// With checkFirst the first character must be a letter (any script) or an allowed one;
// every further character must be an ASCII letter or digit or an allowed one. A null
// allowed set allows nothing extra.
bool ZnxEscapeName(ZnxString& name, bool checkFirst, const char* allowed, bool byteForm);
bool ZnxEscapeNameAscii(ZnxString& name, bool checkFirst, const char* allowed);

// Decodes the byte form when the name holds a decodable byte escape, otherwise the wide
// form; one call decodes one form. Escapes whose digits are missing or malformed, and codes
// that are not a character (0, a byte above 255, a unit above 0xFFFF), are left as they
// stand. True when something was decoded.
bool ZnxUnescapeName(ZnxString& name);

bool ZnxAppendExactClashSuffix(ZnxString& name, int32_t count);
// Cuts "_ncl1_<n>" or a trailing "(<digits>)", keeping a "_ncl2_" suffix that follows.
bool ZnxRemoveClashSuffix(ZnxString& name);
// Makes the name the reference plus the case masks that turn it back into the name; false
// (name unchanged) when the two differ in length or in more than case, or not at all.
bool ZnxAppendCaseClashSuffix(ZnxString& name, const ZnxString& reference);
bool ZnxDecodeCaseClashSuffix(ZnxString& name);

// Shared with the renaming strategy, which writes and reads the same suffixes.
// The "ul" and "lu" masks of a "_ncl2_" suffix starting at the given position.
void ZnxReadCaseClashMasks(const ZnxString& name, int32_t suffixPosition, uint32_t& upperToLower,
                           uint32_t& lowerToUpper);
// Applies the masks to the first `length` characters; bits past that length, and positions
// past bit 31, are ignored.
void ZnxApplyCaseClashMasks(ZnxString& name, int32_t length, uint32_t upperToLower,
                            uint32_t lowerToUpper);
// "_ncl2_", then "ul" and the first mask when not 0, then "lu" and the second when not 0.
ZnxString ZnxFormatCaseClashSuffix(uint32_t upperToLower, uint32_t lowerToUpper);
