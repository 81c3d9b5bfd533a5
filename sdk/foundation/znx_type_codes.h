#pragma once
// Numeric type codes of property values. The code decides how a value is stored, compared and
// converted; many named data types share one code.

#include <cstdint>

enum ZnxTypeCode : int32_t {
  eZnxUndefinedType = 0,  // no value: groups, compounds, events
  eZnxChar = 1,           // signed 8-bit
  eZnxUChar = 2,          // unsigned 8-bit
  eZnxShort = 3,          // signed 16-bit
  eZnxUShort = 4,         // unsigned 16-bit
  eZnxUInt = 5,           // unsigned 32-bit
  eZnxLongLong = 6,       // signed 64-bit
  eZnxULongLong = 7,      // unsigned 64-bit
  eZnxHalfFloat = 8,      // ZnxHalfFloat
  eZnxBool = 9,           // one byte
  eZnxInt = 10,           // signed 32-bit
  eZnxFloat = 11,         // 32-bit float
  eZnxDouble = 12,        // double
  eZnxDouble2 = 13,       // ZnxVector2
  eZnxDouble3 = 14,       // three doubles
  eZnxDouble4 = 15,       // ZnxVector4
  eZnxDouble4x4 = 16,     // ZnxMatrix
  eZnxEnum = 17,          // enumeration index, signed 32-bit
  eZnxStringList = -17,   // the "stringlist" type; stored and converted like eZnxEnum
  eZnxString = 18,        // ZnxString (one pointer)
  eZnxTime = 19,          // ZnxTime (64-bit ticks)
  eZnxReference = 20,     // object connection, no value of its own
  eZnxBlob = 21,          // ZnxBlob
  eZnxDistance = 22,      // ZnxDistance
  eZnxDateTime = 23,      // ZnxDateTime
};

// Lowest and highest positive codes that carry a value (eZnxStringList is the one negative).
constexpr int32_t kZnxFirstValueType = eZnxChar;
constexpr int32_t kZnxLastValueType = eZnxDateTime;
