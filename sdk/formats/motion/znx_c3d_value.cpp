/*
 * Holds C3D parameter values as typed arrays over raw storage and manages what each value and
 * parameter record owns. Create builds a value over either caller-supplied storage or freshly
 * zeroed storage, and mOwnership records which blocks the destructor frees. CreateRowView calls
 * Create again over an offset into the parent's data, so a view owns only its dimension array.
 * Every element read or write is a memcpy of the element size coded in the type's low 4 bits.
 * Floats are converted by saturating truncation; integers are narrowed by their low bits or
 * widened with their sign.
 */
#include "sdk/formats/motion/znx_c3d_value.h"

#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"

namespace {

// Both the float flag and the sign bit must be set, as they are in kFloat and kDouble; a type
// carrying only 0x20000000 is read as an integer.
bool IsFloatType(uint32_t type) { return (type & ZnxC3dValue::kFloatFlag) != 0 && (type & 0x80000000u) != 0; }

// Truncation toward zero without the undefined conversions of out-of-range values.
int64_t TruncateToInt64(double value) {
  // NaN compares unequal to itself and so maps to 0, while infinities clamp to INT64_MAX or
  // INT64_MIN.
  if (!(value == value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(value);
}

uint64_t TruncateToUInt64(double value) {
  // NaN and values at or below -1 take the signed path and wrap, so -2.0 gives 2^64-2; values
  // between -1 and 0 fall through and give 0.
  if (!(value == value) || value <= -1.0) return uint64_t(TruncateToInt64(value));
  if (value >= 18446744073709551615.0) return UINT64_MAX;
  // Through the offset of 2^63, as the unsigned conversion of the format's tools did.
  if (value >= 9223372036854775808.0) return uint64_t(int64_t(value - 9223372036854775808.0)) + (uint64_t(1) << 63);
  return uint64_t(int64_t(value));
}

}  // namespace

ZnxC3dValue* ZnxC3dValue::Create(uint32_t type, int32_t n, const int32_t* dimensions, void* data,
                                 int64_t maxElements) {
  // Dimensions may be null only for a scalar (n is 0).
  if (n < 0 || n > kMaxDimensions || (n > 0 && !dimensions)) return nullptr;
  ZnxC3dValue* value = ZnxNew<ZnxC3dValue>();
  if (!value) return nullptr;
  value->mType = type;
  value->mCount = n;
  // One extra slot holds the trailing 1 written at index n, so even a scalar has a non-empty array
  // and a product of 1.
  value->mDimensions = static_cast<int32_t*>(ZnxMalloc(sizeof(int32_t) * size_t(n + 1)));
  if (!value->mDimensions) {
    ZnxDelete(value);
    return nullptr;
  }
  value->mOwnership = 1;
  int64_t product = 1;
  for (int32_t i = 0; i < n; ++i) {
    // A negative size is stored as 0, which makes the product, and so the element count, 0.
    value->mDimensions[i] = dimensions[i] < 0 ? 0 : dimensions[i];
    // Saturates long before 64 bits can overflow: every dimension is below 2^31.
    if (product > (int64_t(1) << 40)) product = int64_t(1) << 40;
    product *= value->mDimensions[i];
  }
  value->mDimensions[n] = 1;
  // For example, dimensions {3, 100} with maxElements 250 hold 250 elements, and CreateRowView
  // then refuses row 2 because 3*100 > 250.
  if (maxElements >= 0 && product > maxElements) product = maxElements;
  value->mElements = product;
  const size_t size = size_t(value->GetElementSize());
  // Supplied data is neither copied nor freed, so ownership stays at bit 1.
  if (data) {
    value->mData = data;
  } else if (product > 0 && size > 0) {
    value->mData = ZnxCalloc(size_t(product), size);
    if (!value->mData) {
      ZnxDelete(value);
      return nullptr;
    }
    value->mOwnership |= 2;
  } else {
    // A zero product or an element size of 0 leaves no storage, and every accessor then returns 0.
    value->mElements = 0;
  }
  return value;
}

ZnxC3dValue::~ZnxC3dValue() {
  if (mOwnership & 1) ZnxFree(mDimensions);
  if (mOwnership & 2) ZnxFree(mData);
}

ZnxC3dValue* ZnxC3dValue::CreateRowView(int32_t k) const {
  // The row length is dimension 1; for floats with dimensions {4, 10}, row 2 starts 2*10*4 = 80
  // bytes in.
  if (mCount < 2 || k < 0 || !mData) return nullptr;
  const int64_t row = mDimensions[1], size = GetElementSize();
  if (int64_t(k + 1) * row > mElements) return nullptr;
  ZnxC3dValue* view = Create(mType, mCount - 1, mDimensions + 1, static_cast<char*>(mData) + size * row * k);
  // Create took the product of the remaining dimensions, so the count is pinned to one row.
  if (view) view->mElements = row;
  return view;
}

void ZnxC3dValue::SetText(const char* text, int32_t length) {
  if (mType != kCharacter || !mData || length < 0) return;
  if (length > mElements) length = int32_t(mElements);
  char* out = static_cast<char*>(mData);
  int32_t i = 0;
  // No terminator is written: for example, "AB" with length 4 stores "AB  ".
  for (; text && i < length && int8_t(text[i]) > 1; ++i) out[i] = text[i];
  for (; i < length; ++i) out[i] = ' ';
}

int64_t ZnxC3dValue::GetElementInt64(int64_t i) const {
  if (!mData || i < 0 || i >= mElements) return 0;
  const char* p = static_cast<const char*>(mData) + GetElementSize() * i;
  if (IsFloatType(mType)) {
    if (GetElementSize() == 4) {
      float f;
      std::memcpy(&f, p, 4);
      return TruncateToInt64(f);
    }
    double d;
    std::memcpy(&d, p, 8);
    return TruncateToInt64(d);
  }
  // Characters are widened with their sign, so a byte 0xE9 reads as -23.
  const bool isSigned = (mType & kSignedFlag) != 0 || mType == kCharacter;
  switch (GetElementSize()) {
    case 1: return isSigned ? int64_t(int8_t(*p)) : int64_t(uint8_t(*p));
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return isSigned ? int64_t(int16_t(v)) : int64_t(v);
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return isSigned ? int64_t(int32_t(v)) : int64_t(v);
    }
    case 8: {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return int64_t(v);
    }
    default: return 0;
  }
}

double ZnxC3dValue::GetElementDouble(int64_t i) const {
  if (!mData || i < 0 || i >= mElements) return 0.0;
  const char* p = static_cast<const char*>(mData) + GetElementSize() * i;
  if (IsFloatType(mType)) {
    if (GetElementSize() == 4) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  // Unsigned 64-bit integers are turned back into uint64 so that values above INT64_MAX stay
  // positive as doubles.
  if (GetElementSize() == 8 && !(mType & kSignedFlag)) return double(uint64_t(GetElementInt64(i)));
  return double(GetElementInt64(i));
}

int64_t ZnxC3dValue::GetInt64() const { return GetElementInt64(0); }

uint64_t ZnxC3dValue::GetUInt64() const {
  if (IsFloatType(mType)) return TruncateToUInt64(GetElementDouble(0));
  return uint64_t(GetElementInt64(0));
}

double ZnxC3dValue::GetDouble() const { return GetElementDouble(0); }

void ZnxC3dValue::SetElementInt64(int64_t i, int64_t value) {
  if (IsFloatType(mType)) {
    SetElementDouble(i, double(value));
    return;
  }
  if (!mData || i < 0 || i >= mElements) return;
  char* p = static_cast<char*>(mData) + GetElementSize() * i;
  // Narrowing keeps the low bits: 300 stored into a byte element becomes 44.
  const uint64_t bits = uint64_t(value);
  switch (GetElementSize()) {
    case 1: *p = char(uint8_t(bits)); break;
    case 2: {
      const uint16_t v = uint16_t(bits);
      std::memcpy(p, &v, 2);
      break;
    }
    case 4: {
      const uint32_t v = uint32_t(bits);
      std::memcpy(p, &v, 4);
      break;
    }
    case 8: std::memcpy(p, &bits, 8); break;
    default: break;
  }
}

void ZnxC3dValue::SetElementDouble(int64_t i, double value) {
  if (!IsFloatType(mType)) {
    // Integer elements take the value truncated and then narrowed, so 70000.9 stored into a 16-bit
    // element becomes 4464.
    SetElementInt64(i, TruncateToInt64(value));
    return;
  }
  if (!mData || i < 0 || i >= mElements) return;
  char* p = static_cast<char*>(mData) + GetElementSize() * i;
  if (GetElementSize() == 4) {
    const float f = ZnxNarrowToFloat(value);
    std::memcpy(p, &f, 4);
  } else {
    std::memcpy(p, &value, 8);
  }
}

void ZnxC3dValue::SetInt64(int64_t value) { SetElementInt64(0, value); }
void ZnxC3dValue::SetDouble(double value) { SetElementDouble(0, value); }

ZnxC3dParameter::~ZnxC3dParameter() {
  // A borrowed value or description is left alone; only owned ones are released.
  if (ownership & 1) ZnxDelete(value);
  if (ownership & 2) ZnxFree(description);
}

void ZnxC3dParameter::SetValue(ZnxC3dValue* newValue) {
  if (ownership & 1) ZnxDelete(value);
  value = newValue;
  // A null value clears the ownership bit, so the destructor deletes nothing.
  ownership = newValue ? (ownership | 1) : (ownership & ~1);
}

void ZnxC3dParameter::SetDescription(const char* text) {
  if (ownership & 2) ZnxFree(description);
  // When the result is null, the ownership bit is cleared.
  description = text ? ZnxStrDup(text) : nullptr;
  ownership = description ? (ownership | 2) : (ownership & ~2);
}

void ZnxC3dParameter::SetName(const char* text) {
  // strncpy leaves no terminator when a name is longer than 31 characters and gets cut, hence the
  // explicit zero.
  std::strncpy(name, text ? text : "", kNameSize - 1);
  name[kNameSize - 1] = 0;
}
