#include "sdk/formats/collada/znx_collada_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector4.h"

namespace ZnxColladaUtils {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponents a number may carry; beyond them the parse fails with infinity.
constexpr int64_t kLowestExponent = -1021;
constexpr int64_t kHighestExponent = 1024;
// Significant digits that a double holds exactly, with the powers of ten it holds exactly.
constexpr int64_t kExactDigits = 15;
constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Exponent digits stop counting here: any larger exponent is out of range all the same.
constexpr int64_t kExponentSaturation = int64_t{1} << 40;

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// White space and one sign; the position after them, or null (with `end` set) for no text.
const char* SkipToDigits(const char* text, bool& negative, const char** end) {
  if (!text) {
    if (end) *end = text;
    return nullptr;
  }
  const char* p = SkipSpace(text);
  negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  return p;
}

template <typename Matrix>
bool ParseMatrixInto(const char* text, Matrix& matrix, const char** end) {
  const char* p = text;
  for (int k = 0; k < 16; ++k) {
    double value = 0.0;
    const bool ok = ParseDouble(p, value, &p);
    matrix[k % 4][k / 4] = value;
    if (!ok) {
      if (end) *end = p;
      return false;
    }
  }
  if (end) *end = p;
  return true;
}

void AppendMatrix(std::string& text, const ZnxMatrix& matrix, char last) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      AppendFixed(text, matrix.Get(row, column));
      text += (column == 3 && row == 3) ? last : ' ';
    }
  }
}

}  // namespace

bool ParseDouble(const char* text, double& value, const char** end) {
  value = 0.0;
  bool negative = false;
  const char* p = SkipToDigits(text, negative, end);
  if (!p) return false;
  const char* mantissa = p;
  // Digits before the point, those of them after leading zeros, zeros right after the point.
  // The digits as an integer too, while they fit, for the exact short form below.
  uint64_t digits = 0;
  int64_t counted = 0;
  auto take = [&](char c) {
    if (counted < kExactDigits) digits = digits * 10 + uint64_t(c - '0');
    if (digits != 0) ++counted;
  };
  const char* q = p;
  while (*q == '0') ++q;
  const char* significant = q;
  while (IsDigit(*q)) take(*q++);
  const int64_t integerDigits = q - p;
  const int64_t significantIntegerDigits = q - significant;
  int64_t fractionDigits = 0;
  int64_t leadingFractionZeros = 0;
  if (*q == '.') {
    ++q;
    const char* fraction = q;
    while (*q == '0') ++q;
    leadingFractionZeros = q - fraction;
    q = fraction;
    while (IsDigit(*q)) take(*q++);
    fractionDigits = q - fraction;
  }
  if (integerDigits + fractionDigits == 0) {
    if (end) *end = q;
    return false;
  }
  const char* mantissaEnd = q;
  int64_t exponent = 0;
  bool exponentDigits = false;
  if (*q == 'e' || *q == 'E') {
    ++q;
    const bool negativeExponent = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    for (; IsDigit(*q); ++q) {
      exponentDigits = true;
      if (exponent < kExponentSaturation) exponent = exponent * 10 + (*q - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (end) *end = q;
  const int64_t decimalExponent = exponent - fractionDigits;
  const double infinity = std::numeric_limits<double>::infinity();
  if (decimalExponent < kLowestExponent || decimalExponent > kHighestExponent) {
    value = infinity;
    return false;
  }
  // A number of at most 15 significant digits scaled by at most 10^22 is exact in doubles up to
  // one final rounding (both factors are), so it rounds as the C library would.
  if (counted <= kExactDigits && decimalExponent >= -22 && decimalExponent <= 22) {
    const double scaled = decimalExponent < 0 ? double(digits) / kPowersOfTen[-decimalExponent]
                                              : double(digits) * kPowersOfTen[decimalExponent];
    value = negative ? -scaled : scaled;
    return true;
  }
  // Otherwise as the C library would round it; an exponent without digits is not part of it.
  double magnitude = 0.0;
  const auto [stop, error] =
      std::from_chars(mantissa, exponentDigits ? q : mantissaEnd, magnitude);
  (void)stop;
  if (error == std::errc::result_out_of_range) {
    // The power of ten of the first significant digit tells overflow from underflow.
    const int64_t power = significantIntegerDigits > 0 ? significantIntegerDigits + exponent
                                                       : exponent - leadingFractionZeros;
    if (power > 0) {
      value = infinity;
      return false;
    }
    magnitude = 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseToken(const char* text, ZnxString& token, const char** end) {
  if (!text) {
    if (end) *end = text;
    return false;
  }
  const char* p = SkipSpace(text);
  const char* q = p;
  while (*q && !IsSpace(*q)) ++q;
  if (end) *end = q;
  if (q == p) return false;
  token.Assign(p, uint64_t(q - p));
  return true;
}

bool ParseDoubles(const char* text, double* values, int32_t count, const char** end) {
  const char* p = text;
  for (int32_t i = 0; i < count; ++i) {
    if (!ParseDouble(p, values[i], &p)) {
      if (end) *end = p;
      return false;
    }
  }
  if (end) *end = p;
  return true;
}

bool ParseDouble2(const char* text, double* values, const char** end) {
  return ParseDoubles(text, values, 2, end);
}

bool ParseDouble3(const char* text, double* values, const char** end) {
  return ParseDoubles(text, values, 3, end);
}

bool ParseDouble4(const char* text, double* values, const char** end) {
  return ParseDoubles(text, values, 4, end);
}

bool ParseVector(const char* text, ZnxVector4& vector, const char** end) {
  double xyz[3] = {vector[0], vector[1], vector[2]};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    const bool ok = ParseDouble(p, xyz[i], &p);
    vector[i] = xyz[i];
    if (!ok) {
      if (end) *end = p;
      return false;
    }
  }
  vector[3] = 1.0;
  if (end) *end = p;
  return true;
}

bool ParseMatrix(const char* text, ZnxMatrix& matrix, const char** end) {
  return ParseMatrixInto(text, matrix, end);
}

bool ParseMatrix(const char* text, ZnxAffineMatrix& matrix, const char** end) {
  return ParseMatrixInto(text, matrix, end);
}

bool ParseColor(const char* text, ZnxColor& color, const char** end) {
  double rgb[3] = {0.0, 0.0, 0.0};
  const bool ok = ParseDouble3(text, rgb, end);
  color.Set(rgb[0], rgb[1], rgb[2], color[3]);
  return ok;
}

void AppendFixed(std::string& text, double value) {
  // "%f" of the largest doubles needs 309 digits before the point.
  char buffer[400];
  // A file holds no "nan" or "inf": no reader would take them back.
  if (!std::isfinite(value)) value = 0.0;
  const auto [stop, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (error == std::errc()) text.append(buffer, stop);
}

void AppendInt(std::string& text, int64_t value) {
  char buffer[24];
  const auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error == std::errc()) text.append(buffer, stop);
}

ZnxString FormatInt(int64_t value) {
  std::string text;
  AppendInt(text, value);
  return ZnxString(text.c_str());
}

ZnxString Vector4ToText(const ZnxVector4& vector) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += ' ';
    AppendFixed(text, vector[i]);
  }
  return ZnxString(text.c_str());
}

ZnxString MatrixToText(const ZnxMatrix& matrix) {
  std::string text;
  AppendMatrix(text, matrix, '\0');
  text.pop_back();
  return ZnxString(text.c_str());
}

ZnxString MatrixToLine(const ZnxMatrix& matrix) {
  std::string text;
  AppendMatrix(text, matrix, '\n');
  return ZnxString(text.c_str());
}

}  // namespace ZnxColladaUtils
