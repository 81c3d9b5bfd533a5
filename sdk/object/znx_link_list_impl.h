/*
 * Stores entries either inline, in the union's place of the heap pointer while mCapacity is zero,
 * or in a block from ZnxMalloc where mHead counts the free slots before the first entry. InsertAt
 * and RemoveAt shift whichever side of the list is shorter, and the list grows by doubling only
 * when neither end has room. A list that drops to one entry or none frees its block through
 * ShrinkToInline.
 */
#pragma once
// Template bodies of ZnxLinkList; included by znx_link_list.h only.

#include <climits>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
// Included by the class header after the class; on its own it brings the class first.
#include "sdk/object/znx_link_list.h"

template <typename T>
void ZnxLinkList<T>::MoveTo(T* data, int32_t capacity) {
  if (mSize > 0) std::memcpy(data, Data(), static_cast<size_t>(mSize) * sizeof(T));
  if (OnHeap()) ZnxFree(mStorage.mHeap.mData);
  mStorage.mHeap = Heap{data, 0};
  mCapacity = capacity;
}

template <typename T>
bool ZnxLinkList<T>::Grow() {
  // Only a list full at both ends grows; the new room goes after the entries, where lists grow.
  // The inline place holds one entry, so the first block holds two.
  if (mCapacity > INT32_MAX / 2 - 2) return false;
  // An inline list gets 2 slots, then 4, 8 and so on; the check above keeps the doubled count
  // within int32_t.
  const int32_t capacity = OnHeap() ? mCapacity * 2 : 2;
  T* data = static_cast<T*>(ZnxMalloc(static_cast<size_t>(capacity) * sizeof(T)));
  if (!data) return false;
  MoveTo(data, capacity);
  return true;
}

template <typename T>
void ZnxLinkList<T>::ShrinkToInline() {
  if (!OnHeap() || mSize > 1) return;
  T* data = mStorage.mHeap.mData;
  // The kept entry is read before the block is freed and before mOne is written, because mOne
  // shares its storage with mHeap.
  const T kept = mSize == 1 ? data[mStorage.mHeap.mHead] : T{};
  ZnxFree(data);
  mCapacity = 0;
  if (mSize == 1) {
    mStorage.mOne = kept;
  } else {
    mStorage.mHeap = Heap{nullptr, 0};
  }
}

template <typename T>
int32_t ZnxLinkList<T>::InsertAt(int32_t index, const T& element) {
  if (index < 0) return -1;
  // Copied first, since element may point into this list, which the shifts below or Grow would
  // overwrite or free.
  const T copy = element;
  const int32_t position = index < mSize ? index : mSize;
  if (!OnHeap() && mSize == 0) {
    mStorage.mOne = copy;
    mSize = 1;
    return 0;
  }
  if (!OnHeap() && !Grow()) return -1;
  int32_t& head = mStorage.mHeap.mHead;
  const bool roomBefore = head > 0;
  const bool roomAfter = head + mSize < mCapacity;
  if (!roomBefore && !roomAfter && !Grow()) return -1;
  T* data = mStorage.mHeap.mData;
  // The front is shifted when there is room before the entries and the position is in the first
  // half, or when the back is full. Otherwise there is surely room after, since a grown block
  // starts at 0.
  const bool front = (head > 0) && (position < mSize / 2 || head + mSize == mCapacity);
  if (front) {
    std::memmove(data + head - 1, data + head, static_cast<size_t>(position) * sizeof(T));
    --head;
  } else {
    T* at = data + head + position;
    std::memmove(at + 1, at, static_cast<size_t>(mSize - position) * sizeof(T));
  }
  data[head + position] = copy;
  ++mSize;
  return position;
}

template <typename T>
T ZnxLinkList<T>::RemoveAt(int32_t index) {
  if (index < 0 || index >= mSize) return T{};
  if (!OnHeap()) {
    const T removed = mStorage.mOne;
    mStorage.mHeap = Heap{nullptr, 0};
    mSize = 0;
    return removed;
  }
  T* data = mStorage.mHeap.mData;
  int32_t& head = mStorage.mHeap.mHead;
  const T removed = data[head + index];
  if (index < mSize / 2) {
    std::memmove(data + head + 1, data + head, static_cast<size_t>(index) * sizeof(T));
    ++head;
  } else {
    T* at = data + head + index;
    std::memmove(at, at + 1, static_cast<size_t>(mSize - index - 1) * sizeof(T));
  }
  if (--mSize == 0) head = 0;
  ShrinkToInline();
  return removed;
}

template <typename T>
void ZnxLinkList<T>::Clear() {
  if (OnHeap()) ZnxFree(mStorage.mHeap.mData);
  mStorage.mHeap = Heap{nullptr, 0};
  mSize = mCapacity = 0;
}
