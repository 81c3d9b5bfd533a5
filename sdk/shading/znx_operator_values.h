#pragma once
// Typed values as binding-operator functions pass them, and the conversions through which a
// function reads its arguments. A value of a type a conversion does not list reads as the
// zero value of its kind.

#include <cstdint>

#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"

// Owns one typed buffer (ZnxTypeAllocateValue) and frees it.
class ZnxOperatorValue {
 public:
  ZnxOperatorValue() = default;
  ~ZnxOperatorValue() { Reset(); }
  ZnxOperatorValue(const ZnxOperatorValue&) = delete;
  ZnxOperatorValue& operator=(const ZnxOperatorValue&) = delete;

  int32_t* TypeSlot() { return &mType; }
  void** ValueSlot() { return &mValue; }
  int32_t GetType() const { return mType; }
  const void* GetValue() const { return mValue; }
  void Reset();
  // Hands the buffer over (the caller frees it) and empties this value.
  void* Release();

  int32_t ToInt() const;
  float ToFloat() const;
  ZnxVector4 ToDouble3() const;
  ZnxDistance ToDistance() const;
  ZnxString ToText() const;
  bool ToBool() const;

 private:
  int32_t mType = 0;
  void* mValue = nullptr;
};

// A new buffer of the type holding the value.
void* ZnxOperatorNewInt(int32_t value);
void* ZnxOperatorNewFloat(float value);
void* ZnxOperatorNewBool(bool value);
void* ZnxOperatorNewDouble3(double x, double y, double z);
void* ZnxOperatorNewDouble4(const ZnxVector4& value);
void* ZnxOperatorNewDistance(const ZnxDistance& value);
