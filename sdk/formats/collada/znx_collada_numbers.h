#pragma once
// Numbers in COLLADA text: a locale-free number parser with fixed-count readers, and the
// writer's number text ("%f" numbers, "%d" counts). Every reader takes the text, its result
// and an optional out-pointer that receives the position after the last character consumed,
// and answers true on success. Readers never look past the text's terminating NUL.

#include <cstdint>
#include <limits>
#include <string>

#include "sdk/foundation/znx_string.h"

class ZnxAffineMatrix;
class ZnxColor;
class ZnxMatrix;
class ZnxVector4;

namespace ZnxColladaUtils {

// White space as the C library's isspace sees it in the "C" locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One integer: white space, one sign, digits. No digit fails with 0. Saturates at the 32-bit
// limits. Inline: index lists of large meshes hold millions of them.
inline bool ParseInt(const char* text, int32_t& value, const char** end = nullptr) {
  value = 0;
  if (!text) {
    if (end) *end = text;
    return false;
  }
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') {
    if (end) *end = p;
    return false;
  }
  // Digits past 2^32 no longer count: the value saturates at the 32-bit limits.
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude < (int64_t{1} << 32)) magnitude = magnitude * 10 + (*p - '0');
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max()) {
    value = std::numeric_limits<int32_t>::max();
  } else if (signedValue < std::numeric_limits<int32_t>::min()) {
    value = std::numeric_limits<int32_t>::min();
  } else {
    value = int32_t(signedValue);
  }
  if (end) *end = p;
  return true;
}
// One number: white space, a sign, digits with an optional '.', an optional exponent (its
// digits may be missing). No digit fails with 0. A decimal exponent (the exponent less the
// number of fraction digits) outside -1021 ... 1024, or a value beyond the double range,
// gives positive infinity and fails; a value below the double range gives 0.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);
// One run of non-white-space characters; false when there is none.
bool ParseToken(const char* text, ZnxString& token, const char** end = nullptr);
// Consecutive numbers; the readers stop at the first failure, whose slot holds 0 or infinity.
bool ParseDoubles(const char* text, double* values, int32_t count, const char** end = nullptr);
bool ParseDouble2(const char* text, double* values, const char** end = nullptr);
bool ParseDouble3(const char* text, double* values, const char** end = nullptr);
bool ParseDouble4(const char* text, double* values, const char** end = nullptr);
// Three numbers; the fourth component becomes 1 only when all three were read.
bool ParseVector(const char* text, ZnxVector4& vector, const char** end = nullptr);
// Sixteen numbers in COLLADA's row-major column-vector order: number k goes to row k mod 4,
// column k div 4, which is the SDK's row-vector form with the translation in row 3.
bool ParseMatrix(const char* text, ZnxMatrix& matrix, const char** end = nullptr);
bool ParseMatrix(const char* text, ZnxAffineMatrix& matrix, const char** end = nullptr);
// Red, green and blue; alpha is left as it is.
bool ParseColor(const char* text, ZnxColor& color, const char** end = nullptr);

// "%f" and "%d" of the C library, in the "C" locale; a non-finite number is written as 0.
void AppendFixed(std::string& text, double value);
void AppendInt(std::string& text, int64_t value);
ZnxString FormatInt(int64_t value);
// The four components separated by single spaces.
ZnxString Vector4ToText(const ZnxVector4& vector);
// The sixteen numbers, SDK column 0 first (so each COLLADA row is an SDK column), separated
// by single spaces.
ZnxString MatrixToText(const ZnxMatrix& matrix);
// The same order, each number followed by a space except the last, which ends the line.
ZnxString MatrixToLine(const ZnxMatrix& matrix);

}  // namespace ZnxColladaUtils
