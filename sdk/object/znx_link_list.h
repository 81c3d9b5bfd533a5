#pragma once
// The ordered entry list of a connection point. A scene's root lists every member, and a
// teardown takes members out from the front as often as from the back, so both ends are cheap:
// the storage keeps free room before the first entry, and a removal or insertion moves the
// shorter side of the list. Most points hold a single entry (a node's root lists its scene, a
// connected property its one source), so a list of at most one entry keeps it in the place of
// the heap pointer and allocates nothing.

#include <cstdint>
#include <type_traits>

template <typename T>
class ZnxLinkList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "entries are moved with memmove and kept in a union");

 public:
  ZnxLinkList() = default;
  ~ZnxLinkList() { Clear(); }
  ZnxLinkList(const ZnxLinkList&) = delete;
  ZnxLinkList& operator=(const ZnxLinkList&) = delete;

  int32_t GetCount() const { return mSize; }
  T& operator[](int32_t index) { return Data()[index]; }
  const T& operator[](int32_t index) const { return Data()[index]; }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + mSize; }

  // Inserts before index (past the end appends); the position stored at, or -1.
  int32_t InsertAt(int32_t index, const T& element);
  int32_t Add(const T& element) { return InsertAt(mSize, element); }
  // Removes the entry at index and hands it back; out of range gives a zero value.
  T RemoveAt(int32_t index);
  void Clear();

 private:
  struct Heap {
    T* mData;
    int32_t mHead;
  };
  union Storage {
    Heap mHeap;
    T mOne;
  };

  bool OnHeap() const { return mCapacity != 0; }
  T* Data() { return OnHeap() ? mStorage.mHeap.mData + mStorage.mHeap.mHead : &mStorage.mOne; }
  const T* Data() const {
    return OnHeap() ? mStorage.mHeap.mData + mStorage.mHeap.mHead : &mStorage.mOne;
  }
  bool Grow();
  // Moves the heap entries to the given block of the given capacity, first entry at 0.
  void MoveTo(T* data, int32_t capacity);
  // A heap list down to one entry or none goes back to the inline place.
  void ShrinkToInline();

  Storage mStorage{Heap{nullptr, 0}};
  int32_t mSize = 0;
  // Zero while the list is inline (room for one entry); the heap block's room otherwise.
  int32_t mCapacity = 0;
};

#include "sdk/object/znx_link_list_impl.h"
