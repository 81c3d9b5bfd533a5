#pragma once
// The type code under which the typed property accessors move a value of each C++ type.

#include <cstdint>

class ZnxHalfFloat;
class ZnxVector2;
struct ZnxVector3;
class ZnxVector4;
class ZnxMatrix;
class ZnxString;
class ZnxTime;
class ZnxBlob;
class ZnxDistance;
class ZnxDateTime;

// Only the types below have a code; any other type does not compile.
template <typename T>
struct ZnxPropertyTypeCode;

#define ZNX_PROPERTY_TYPE_CODE(Type, Code)         \
  template <>                                      \
  struct ZnxPropertyTypeCode<Type> {               \
    static constexpr int32_t kCode = Code;         \
  }

ZNX_PROPERTY_TYPE_CODE(int8_t, 1);
ZNX_PROPERTY_TYPE_CODE(uint8_t, 2);
ZNX_PROPERTY_TYPE_CODE(int16_t, 3);
ZNX_PROPERTY_TYPE_CODE(uint16_t, 4);
ZNX_PROPERTY_TYPE_CODE(uint32_t, 5);
ZNX_PROPERTY_TYPE_CODE(int64_t, 6);
ZNX_PROPERTY_TYPE_CODE(uint64_t, 7);
ZNX_PROPERTY_TYPE_CODE(ZnxHalfFloat, 8);
ZNX_PROPERTY_TYPE_CODE(bool, 9);
ZNX_PROPERTY_TYPE_CODE(int32_t, 10);
ZNX_PROPERTY_TYPE_CODE(float, 11);
ZNX_PROPERTY_TYPE_CODE(double, 12);
ZNX_PROPERTY_TYPE_CODE(ZnxVector2, 13);
ZNX_PROPERTY_TYPE_CODE(ZnxVector3, 14);
ZNX_PROPERTY_TYPE_CODE(ZnxVector4, 15);
ZNX_PROPERTY_TYPE_CODE(ZnxMatrix, 16);
ZNX_PROPERTY_TYPE_CODE(ZnxString, 18);
ZNX_PROPERTY_TYPE_CODE(ZnxTime, 19);
ZNX_PROPERTY_TYPE_CODE(ZnxBlob, 21);
ZNX_PROPERTY_TYPE_CODE(ZnxDistance, 22);
ZNX_PROPERTY_TYPE_CODE(ZnxDateTime, 23);

#undef ZNX_PROPERTY_TYPE_CODE
