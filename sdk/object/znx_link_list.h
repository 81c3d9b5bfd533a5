#pragma once
// The ordered entry list of a connection point. A scene's root lists every member, and a
// teardown takes members out from the front as often as from the back, so both ends are cheap:
// the storage keeps free room before the first entry, and a removal or insertion moves the
// shorter side of the list.

#include <cstdint>

template <typename T>
class ZnxLinkList {
 public:
  ZnxLinkList() = default;
  ~ZnxLinkList() { Clear(); }
  ZnxLinkList(const ZnxLinkList&) = delete;
  ZnxLinkList& operator=(const ZnxLinkList&) = delete;

  int32_t GetCount() const { return mSize; }
  T& operator[](int32_t index) { return mData[mHead + index]; }
  const T& operator[](int32_t index) const { return mData[mHead + index]; }
  const T* begin() const { return mData + mHead; }
  const T* end() const { return mData + mHead + mSize; }

  // Inserts before index (past the end appends); the position stored at, or -1.
  int32_t InsertAt(int32_t index, const T& element);
  int32_t Add(const T& element) { return InsertAt(mSize, element); }
  // Removes the entry at index and hands it back; out of range gives a zero value.
  T RemoveAt(int32_t index);
  void Clear();

 private:
  bool Grow();

  T* mData = nullptr;
  int32_t mHead = 0;
  int32_t mSize = 0;
  int32_t mCapacity = 0;
};

#include "sdk/object/znx_link_list_impl.h"
