#pragma once
// Conversion of one property value between data types, by type code. Numbers convert freely
// among themselves and into vectors, text and blobs; vectors into their first component or a
// wider vector; text into numbers through the data-type text parsers; a reference into
// nothing. Text and blob destinations must hold constructed values: they are assigned.

#include <cstdint>

// True when the pair of codes converts and the destination was written; false, destination
// untouched, otherwise.
bool ZnxConvertValue(void* destination, int32_t destinationType, const void* source,
                     int32_t sourceType);

inline bool ConvertValue(void* destination, int32_t destinationType, const void* source,
                         int32_t sourceType) {
  return ZnxConvertValue(destination, destinationType, source, sourceType);
}
