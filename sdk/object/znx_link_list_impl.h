#pragma once
// Template bodies of ZnxLinkList; included by znx_link_list.h only.

#include <climits>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"

template <typename T>
bool ZnxLinkList<T>::Grow() {
  // Only a list full at both ends grows; the new room goes after the entries, where lists grow.
  if (mCapacity > INT32_MAX / 2 - 2) return false;
  const int32_t capacity = mCapacity == 0 ? 1 : mCapacity * 2;
  T* data = static_cast<T*>(ZnxMalloc(static_cast<size_t>(capacity) * sizeof(T)));
  if (!data) return false;
  if (mSize > 0) std::memcpy(data, mData + mHead, static_cast<size_t>(mSize) * sizeof(T));
  ZnxFree(mData);
  mData = data;
  mHead = 0;
  mCapacity = capacity;
  return true;
}

template <typename T>
int32_t ZnxLinkList<T>::InsertAt(int32_t index, const T& element) {
  if (index < 0) return -1;
  const T copy = element;
  const int32_t position = index < mSize ? index : mSize;
  const bool roomBefore = mHead > 0;
  const bool roomAfter = mHead + mSize < mCapacity;
  if (!roomBefore && !roomAfter && !Grow()) return -1;
  const bool front = (mHead > 0) && (position < mSize / 2 || mHead + mSize == mCapacity);
  if (front) {
    std::memmove(mData + mHead - 1, mData + mHead, static_cast<size_t>(position) * sizeof(T));
    --mHead;
  } else {
    T* at = mData + mHead + position;
    std::memmove(at + 1, at, static_cast<size_t>(mSize - position) * sizeof(T));
  }
  mData[mHead + position] = copy;
  ++mSize;
  return position;
}

template <typename T>
T ZnxLinkList<T>::RemoveAt(int32_t index) {
  if (index < 0 || index >= mSize) return T{};
  const T removed = mData[mHead + index];
  if (index < mSize / 2) {
    std::memmove(mData + mHead + 1, mData + mHead, static_cast<size_t>(index) * sizeof(T));
    ++mHead;
  } else {
    T* at = mData + mHead + index;
    std::memmove(at, at + 1, static_cast<size_t>(mSize - index - 1) * sizeof(T));
  }
  if (--mSize == 0) mHead = 0;
  return removed;
}

template <typename T>
void ZnxLinkList<T>::Clear() {
  ZnxFree(mData);
  mData = nullptr;
  mHead = mSize = mCapacity = 0;
}
