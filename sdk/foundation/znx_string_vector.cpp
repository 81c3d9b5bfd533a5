/*
 * Implements a growable array of ZnxString on raw ZnxMalloc storage, where the first mCount slots
 * hold constructed strings and the slots after them, up to mCapacity, hold none. Whenever storage
 * is replaced or slots shift, elements are moved with placement new and explicit destructor calls,
 * which keeps that split intact.
 */
#include "sdk/foundation/znx_string_vector.h"

#include <cstdint>
#include <new>
#include <utility>

#include "sdk/foundation/znx_alloc.h"

ZnxStringVector::~ZnxStringVector() { Clear(); }

void ZnxStringVector::Clear() {
  for (int32_t i = 0; i < mCount; ++i) mData[i].~ZnxString();
  if (mData) ZnxFree(mData);
  mData = nullptr;
  mCapacity = 0;
  mCount = 0;
}

// Grows to at least needed slots, or to 1.5 times the capacity when that is larger, capped at
// INT32_MAX; for example, capacity 10 with needed 11 gives 15. It returns false and changes
// nothing when needed exceeds INT32_MAX or allocation fails.
bool ZnxStringVector::Grow(int64_t needed) {
  if (needed <= mCapacity) return true;
  if (needed > INT32_MAX) return false;
  int64_t capacity = static_cast<int64_t>(mCapacity) * 3 / 2;
  if (capacity < needed) capacity = needed;
  if (capacity > INT32_MAX) capacity = INT32_MAX;
  auto* data = static_cast<ZnxString*>(ZnxMalloc(static_cast<size_t>(capacity) * sizeof(ZnxString)));
  if (!data) return false;
  for (int32_t i = 0; i < mCount; ++i) {
    new (&data[i]) ZnxString(std::move(mData[i]));
    mData[i].~ZnxString();
  }
  if (mData) ZnxFree(mData);
  mData = data;
  mCapacity = static_cast<int32_t>(capacity);
  return true;
}

bool ZnxStringVector::InsertAt(int32_t index, const ZnxString& text, int32_t count) {
  if (count <= 0) return true;
  const ZnxString copy(text);  // the text may be an element of this vector
  // Grow may move every element to new storage, which would leave a reference into the old block
  // dangling; if Grow fails, nothing is inserted.
  if (!Grow(static_cast<int64_t>(mCount) + count)) return false;
  // Out-of-range indexes are clamped: a negative index inserts at the front and one past the end
  // appends.
  if (index < 0) index = 0;
  if (index > mCount) index = mCount;
  // Move the tail up by count, from the end.
  for (int32_t i = mCount - 1; i >= index; --i) {
    new (&mData[i + count]) ZnxString(std::move(mData[i]));
    mData[i].~ZnxString();
  }
  for (int32_t i = 0; i < count; ++i) new (&mData[index + i]) ZnxString(copy);
  mCount += count;
  return true;
}

// Does nothing for a start outside the elements or a non-positive count, and clamps count to the
// elements from start onward; the elements after the gap are then moved down over it.
void ZnxStringVector::RemoveAt(int32_t start, int32_t count) {
  if (start < 0 || start >= mCount || count <= 0) return;
  if (count > mCount - start) count = mCount - start;
  for (int32_t i = start; i < start + count; ++i) mData[i].~ZnxString();
  for (int32_t i = start + count; i < mCount; ++i) {
    new (&mData[i - count]) ZnxString(std::move(mData[i]));
    mData[i].~ZnxString();
  }
  mCount -= count;
}
