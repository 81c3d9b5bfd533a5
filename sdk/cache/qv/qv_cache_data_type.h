#pragma once
// What one sample of a cache channel holds.

#include <cstddef>
#include <cstdint>

enum qvCacheDataType : int32_t {
  qvCacheUnknownData = 0,
  qvCacheDouble = 1,             // one double
  qvCacheDoubleArray = 2,        // doubles
  qvCacheDoubleVectorArray = 3,  // 3-vectors of doubles
  qvCacheInt32Array = 4,         // 32-bit integers
  qvCacheFloatArray = 5,         // floats
  qvCacheFloatVectorArray = 6,   // 3-vectors of floats
};

// Bytes of one array element (a whole 3-vector for the vector types); 0 for the types without
// an array form (0, 1 and anything unknown).
inline size_t qvCacheElementSize(int32_t dataType) {
  switch (dataType) {
    case qvCacheDoubleArray: return 8;
    case qvCacheDoubleVectorArray: return 24;
    case qvCacheInt32Array: return 4;
    case qvCacheFloatArray: return 4;
    case qvCacheFloatVectorArray: return 12;
    default: return 0;
  }
}
