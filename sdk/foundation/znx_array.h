#pragma once
// Growable array of plain elements. Storage comes from ZnxRealloc and elements move as raw
// bytes: they are never constructed, copied or destroyed one by one when the storage moves,
// so T must be a type that tolerates being relocated with memcpy.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sdk/foundation/znx_alloc.h"

class ZnxString;

// The byte-level work shared by every element type.
class ZnxArrayBase {
 public:
  void Clear();

  int32_t GetCount() const { return mSize; }
  int32_t GetCapacity() const { return mCapacity; }
  bool IsEmpty() const { return mSize == 0; }

 protected:
  ZnxArrayBase() = default;
  ~ZnxArrayBase() { Clear(); }

  void CopyFrom(const ZnxArrayBase& other, size_t width);
  void TakeFrom(ZnxArrayBase& other);
  int32_t InsertBytes(int32_t index, const void* element, size_t width, bool growByOne);
  bool ResizeBytes(int32_t count, size_t width, bool clear = true);
  bool RemoveBytes(int32_t index, size_t width, void* removed);

  int32_t mSize = 0;
  int32_t mCapacity = 0;
  void* mData = nullptr;
};

template <typename T>
class ZnxArray : public ZnxArrayBase {
 public:
  ZnxArray() = default;
  ~ZnxArray() = default;
  ZnxArray(const ZnxArray& other) { CopyFrom(other, sizeof(T)); }
  ZnxArray(ZnxArray&& other) noexcept { TakeFrom(other); }
  ZnxArray& operator=(const ZnxArray& other) {
    if (this != &other) CopyFrom(other, sizeof(T));
    return *this;
  }
  ZnxArray& operator=(ZnxArray&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
  }

  // Inserts a copy of the element before index (an index past the end appends) and returns the
  // position it was stored at, or -1 when nothing was inserted. The element may live inside this
  // array. A full array doubles its capacity, or grows by one with growByOne.
  int32_t InsertAt(int32_t index, const T& element, bool growByOne = false) {
    return InsertBytes(index, &element, sizeof(T), growByOne);
  }
  int32_t Add(const T& element) { return InsertBytes(mSize, &element, sizeof(T), false); }

  // Exactly count elements in storage of exactly count elements; new elements are zero bytes.
  bool Resize(int32_t count) { return ResizeBytes(count, sizeof(T)); }
  // The same with new elements left unset, for a caller that writes each of them before
  // anything reads them: a large array is written once instead of cleared and then written.
  bool ResizeToFill(int32_t count) { return ResizeBytes(count, sizeof(T), false); }

  // Removes the element at index and hands back its value; out of range gives a zero value and
  // changes nothing.
  T RemoveAt(int32_t index) {
    T removed{};
    RemoveBytes(index, sizeof(T), &removed);
    return removed;
  }
  T RemoveLast() { return RemoveAt(mSize - 1); }

  // Releases the storage without touching the elements (string-pointer arrays excepted, below).
  void Clear() { ZnxArrayBase::Clear(); }

  // A copy of the element at index, or a zero value when index is out of range.
  T GetAt(int32_t index) const {
    if (index < 0 || index >= mSize) return T{};
    return GetData()[index];
  }

  // For pointer arrays that own their objects: destroys and frees every non-null element, then
  // clears. Objects with a virtual destructor are freed at their most-derived address.
  void DeleteAndClear();

  T* GetData() { return static_cast<T*>(mData); }
  const T* GetData() const { return static_cast<const T*>(mData); }
  T& operator[](int32_t index) { return GetData()[index]; }
  const T& operator[](int32_t index) const { return GetData()[index]; }
  T* begin() { return GetData(); }
  T* end() { return GetData() + mSize; }
  const T* begin() const { return GetData(); }
  const T* end() const { return GetData() + mSize; }
};

template <typename T>
void ZnxArray<T>::DeleteAndClear() {
  static_assert(std::is_pointer_v<T>, "DeleteAndClear is for arrays of owned pointers");
  using Object = std::remove_pointer_t<T>;
  for (int32_t i = 0; i < mSize; ++i) {
    Object* object = GetData()[i];
    if (!object) continue;
    void* block = object;
    if constexpr (std::is_polymorphic_v<Object>) block = dynamic_cast<void*>(object);
    object->~Object();
    ZnxFree(block);
    // Null the slot: the string-pointer Clear below would otherwise free it a second time.
    GetData()[i] = nullptr;
  }
  Clear();
}

// String-pointer arrays own their strings: clearing destroys and frees each of them first.
template <>
void ZnxArray<ZnxString*>::Clear();
