/*
 * Converts the typed buffers that operator functions exchange into int, float, vector, distance,
 * text and bool, and creates such buffers for a few types. ZnxOperatorValue holds a type code and
 * a buffer from ZnxTypeAllocateValue. Each conversion reads that buffer according to the code, and
 * integer codes go first through OperatorIntegerOf into an int64. The ZnxOperatorNew helpers
 * allocate a buffer of the matching type and copy the value in, so the caller must pair the buffer
 * with that same type code.
 */
#include "sdk/shading/znx_operator_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"

namespace {

// Uses memcpy so the untyped buffer can be read without alignment or aliasing concerns.
template <typename T>
T OperatorRead(const void* value) {
  T out;
  std::memcpy(&out, value, sizeof(T));
  return out;
}

// The integer types read as 64 bits; false for other codes.
bool OperatorIntegerOf(int32_t type, const void* v, int64_t& out) {
  switch (type) {
    case eZnxChar: out = OperatorRead<int8_t>(v); return true;
    case eZnxUChar: out = OperatorRead<uint8_t>(v); return true;
    // A bool is stored as one byte and read unsigned.
    case eZnxBool: out = OperatorRead<uint8_t>(v); return true;
    case eZnxShort: out = OperatorRead<int16_t>(v); return true;
    case eZnxUShort: out = OperatorRead<uint16_t>(v); return true;
    case eZnxUInt: out = OperatorRead<uint32_t>(v); return true;
    case eZnxInt:
    case eZnxEnum:
    // Enum and string-list values are held as an int32.
    case eZnxStringList: out = OperatorRead<int32_t>(v); return true;
    case eZnxLongLong: out = OperatorRead<int64_t>(v); return true;
    case eZnxULongLong: out = int64_t(OperatorRead<uint64_t>(v)); return true;
    default: return false;
  }
}

int32_t OperatorTruncate(double d) {
  // Out of range (or NaN) values have no int32 form; they read as the nearest end (0 for NaN).
  if (std::isnan(d)) return 0;
  // 2147483647.0 is exactly INT32_MAX, so 3e9 gives INT32_MAX and -3e9 gives INT32_MIN. Values in
  // range truncate toward zero, so -2.7 gives -2.
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

void* OperatorNew(int32_t type, const void* value, size_t size) {
  // A null buffer from the allocator is returned as it is; with a null value, the buffer is left
  // as allocated.
  void* buffer = ZnxTypeAllocateValue(type);
  if (buffer && value) std::memcpy(buffer, value, size);
  return buffer;
}

}  // namespace

void ZnxOperatorValue::Reset() {
  // The buffer is freed using its type code, so the code is cleared only after the free.
  if (mValue) ZnxTypeFreeValue(mType, mValue);
  mValue = nullptr;
  mType = 0;
}

void* ZnxOperatorValue::Release() {
  void* value = mValue;
  mValue = nullptr;
  mType = 0;
  return value;
}

int32_t ZnxOperatorValue::ToInt() const {
  if (!mValue) return 0;
  int64_t i = 0;
  // 64-bit integers keep their low word instead of clamping. For example, 4294967301 (2^32 + 5)
  // gives 5, and -1 stays -1.
  if (mType == eZnxULongLong || mType == eZnxLongLong) {
    OperatorIntegerOf(mType, mValue, i);
    return int32_t(uint32_t(uint64_t(i)));  // the low 32 bits
  }
  if (OperatorIntegerOf(mType, mValue, i)) return int32_t(i);
  switch (mType) {
    case eZnxFloat: return OperatorTruncate(OperatorRead<float>(mValue));
    case eZnxDouble: return OperatorTruncate(OperatorRead<double>(mValue));
    case eZnxString: {
      const char* text = static_cast<const ZnxString*>(mValue)->CStr();
      // The text is parsed as a base-10 integer, so "12.9" gives 12 and non-numeric text gives 0.
      // A null string reads as empty, and results out of range are clamped by OperatorTruncate.
      return OperatorTruncate(double(std::strtoll(text ? text : "", nullptr, 10)));
    }
    default: return 0;
  }
}

float ZnxOperatorValue::ToFloat() const {
  if (!mValue) return 0.0f;
  int64_t i = 0;
  // LongLong and ULongLong are kept out of this path, and no case below matches them, so they read
  // as 0.0f.
  if (mType != eZnxLongLong && mType != eZnxULongLong && OperatorIntegerOf(mType, mValue, i)) {
    return float(i);
  }
  switch (mType) {
    case eZnxHalfFloat: return OperatorRead<ZnxHalfFloat>(mValue).ToFloat();
    case eZnxFloat: return OperatorRead<float>(mValue);
    case eZnxDouble: return float(OperatorRead<double>(mValue));
    case eZnxDistance: return static_cast<const ZnxDistance*>(mValue)->ValueInInches();
    default: return 0.0f;
  }
}

// A scalar is spread over x, y and z. Double3 and Double4 keep their first three components, and w
// is 0 in every result.
ZnxVector4 ZnxOperatorValue::ToDouble3() const {
  ZnxVector4 out(0.0, 0.0, 0.0, 0.0);
  if (!mValue) return out;
  double v = 0.0;
  int64_t i = 0;
  // Read unsigned so that large values do not turn negative through OperatorIntegerOf.
  if (mType == eZnxULongLong) {
    v = double(OperatorRead<uint64_t>(mValue));
  } else if (OperatorIntegerOf(mType, mValue, i)) {
    v = double(i);
  } else if (mType == eZnxHalfFloat) {
    v = OperatorRead<ZnxHalfFloat>(mValue).ToFloat();
  } else if (mType == eZnxFloat) {
    v = OperatorRead<float>(mValue);
  } else if (mType == eZnxDouble) {
    v = OperatorRead<double>(mValue);
  } else if (mType == eZnxDouble3 || mType == eZnxDouble4) {
    const double* d = static_cast<const double*>(mValue);
    return ZnxVector4(d[0], d[1], d[2], 0.0);
  } else {
    return out;
  }
  return ZnxVector4(v, v, v, 0.0);
}

ZnxDistance ZnxOperatorValue::ToDistance() const {
  // Any other type gives a default-constructed ZnxDistance.
  if (mValue && mType == eZnxDistance) return *static_cast<const ZnxDistance*>(mValue);
  return ZnxDistance();
}

namespace {

// printf's "%g" of each value, comma-separated, whatever the locale.
ZnxString OperatorNumbersText(const double* values, int count) {
  ZnxString out;
  char text[64];
  for (int k = 0; k < count; ++k) {
    if (k) out += ",";
    // Uses 'g' with 6 significant digits, so 0.25 gives "0.25" and 1/3 gives "0.333333".
    ZnxFormatDouble(text, sizeof(text), values[k], 'g', 6);
    out += text;
  }
  return out;
}

ZnxString OperatorNumbersText(double value) { return OperatorNumbersText(&value, 1); }

}  // namespace

ZnxString ZnxOperatorValue::ToText() const {
  if (!mValue) return ZnxString();
  char text[160];
  int64_t i = 0;
  // Bool and ULongLong are tested before the general integer path, which would otherwise print a
  // bool as 0 or 1 and print large unsigned values as negative.
  if (mType == eZnxBool) return OperatorRead<uint8_t>(mValue) ? "true" : "false";
  if (mType == eZnxString) return *static_cast<const ZnxString*>(mValue);
  if (mType == eZnxBlob) return "<blob>";
  if (mType == eZnxULongLong) {
    std::snprintf(text, sizeof(text), "%llu", (unsigned long long)OperatorRead<uint64_t>(mValue));
    return text;
  }
  if (OperatorIntegerOf(mType, mValue, i)) {
    std::snprintf(text, sizeof(text), "%lld", (long long)i);
    return text;
  }
  // d is dereferenced only in the double-array cases below.
  const double* d = static_cast<const double*>(mValue);
  switch (mType) {
    case eZnxHalfFloat: return OperatorNumbersText(double(OperatorRead<ZnxHalfFloat>(mValue).ToFloat()));
    case eZnxFloat: return OperatorNumbersText(double(OperatorRead<float>(mValue)));
    case eZnxDouble: return OperatorNumbersText(d, 1);
    case eZnxDouble2: return OperatorNumbersText(d, 2);
    case eZnxDouble3: return OperatorNumbersText(d, 3);
    case eZnxDouble4: return OperatorNumbersText(d, 4);
    case eZnxDouble4x4: return OperatorNumbersText(d, 16);
    case eZnxTime:
      // A time is printed as its raw int64 count.
      std::snprintf(text, sizeof(text), "%lld", (long long)OperatorRead<int64_t>(mValue));
      return text;
    case eZnxDistance: {
      const ZnxDistance* distance = static_cast<const ZnxDistance*>(mValue);
      // The number is followed by the unit name with no space between them, for example "2.5cm".
      ZnxString out = OperatorNumbersText(double(distance->Value()));
      out += distance->UnitName();
      return out;
    }
    default: return ZnxString();
  }
}

bool ZnxOperatorValue::ToBool() const {
  if (!mValue) return false;
  int64_t i = 0;
  if (OperatorIntegerOf(mType, mValue, i)) return i != 0;
  switch (mType) {
    // NaN is not 0, so it counts as true.
    case eZnxFloat: return !(OperatorRead<float>(mValue) == 0.0f);
    case eZnxDouble: return !(OperatorRead<double>(mValue) == 0.0);
    case eZnxString: {
      const char* text = static_cast<const ZnxString*>(mValue)->CStr();
      // Only the exact text "true" counts, so "TRUE" and "1" both read as false.
      return text && std::strcmp(text, "true") == 0;
    }
    default: return false;
  }
}

void* ZnxOperatorNewInt(int32_t value) { return OperatorNew(eZnxInt, &value, sizeof(value)); }

void* ZnxOperatorNewFloat(float value) { return OperatorNew(eZnxFloat, &value, sizeof(value)); }

void* ZnxOperatorNewBool(bool value) {
  // Stored as a single byte, 1 or 0, to match the one-byte read in OperatorIntegerOf.
  const uint8_t byte = value ? 1 : 0;
  return OperatorNew(eZnxBool, &byte, sizeof(byte));
}

void* ZnxOperatorNewDouble3(double x, double y, double z) {
  const double v[3] = {x, y, z};
  return OperatorNew(eZnxDouble3, v, sizeof(v));
}

void* ZnxOperatorNewDouble4(const ZnxVector4& value) {
  const double v[4] = {value[0], value[1], value[2], value[3]};
  return OperatorNew(eZnxDouble4, v, sizeof(v));
}

void* ZnxOperatorNewDistance(const ZnxDistance& value) {
  void* buffer = ZnxTypeAllocateValue(eZnxDistance);
  // Assigns through ZnxDistance into the new buffer instead of copying bytes.
  if (buffer) *static_cast<ZnxDistance*>(buffer) = value;
  return buffer;
}
