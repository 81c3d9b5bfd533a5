#pragma once
// A vector of strings on the SDK allocator, for lists that are reordered by ranges (the object
// types of a native file's "Definitions").

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxStringVector {
 public:
  ZnxStringVector() = default;
  ~ZnxStringVector();
  ZnxStringVector(const ZnxStringVector&) = delete;
  ZnxStringVector& operator=(const ZnxStringVector&) = delete;

  int32_t GetCount() const { return mCount; }
  int32_t GetCapacity() const { return mCapacity; }
  const ZnxString& operator[](int32_t index) const { return mData[index]; }
  ZnxString& operator[](int32_t index) { return mData[index]; }

  // count copies before the index, appended when the index is not below the count; the
  // capacity grows to the larger of the needed count and 1.5 times the old one. False when
  // the vector cannot grow (nothing changes).
  bool InsertAt(int32_t index, const ZnxString& text, int32_t count = 1);
  // Destroys the elements of the range (cut to the vector) and moves the following ones down.
  void RemoveAt(int32_t start, int32_t count = 1);
  void Clear();

 private:
  bool Grow(int64_t needed);

  ZnxString* mData = nullptr;
  int32_t mCapacity = 0;
  int32_t mCount = 0;
};
