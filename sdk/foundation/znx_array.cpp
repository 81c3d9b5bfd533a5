#include "sdk/foundation/znx_array.h"

#include <cstring>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_string.h"

namespace {

// A fresh buffer of at least this many bytes that Resize is about to zero whole is mapped up
// front in large pages: on virtual machines one fault per small page of a per-point or
// per-corner array of a million-element mesh costs more than the work that fills it.
constexpr size_t kArrayPrepareBytes = size_t(4) << 20;

bool Inside(const void* p, const void* begin, size_t bytes) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
  return begin && a >= b && a - b < bytes;
}

}  // namespace

void ZnxArrayBase::Clear() {
  if (!mData) return;
  mSize = 0;
  mCapacity = 0;
  ZnxFree(mData);
  mData = nullptr;
}

void ZnxArrayBase::CopyFrom(const ZnxArrayBase& other, size_t width) {
  Clear();
  if (other.mSize == 0) return;
  const size_t bytes = static_cast<size_t>(other.mSize) * width;
  mData = ZnxMalloc(bytes);
  std::memcpy(mData, other.mData, bytes);
  mSize = other.mSize;
  mCapacity = other.mSize;
}

void ZnxArrayBase::TakeFrom(ZnxArrayBase& other) {
  Clear();
  mSize = other.mSize;
  mCapacity = other.mCapacity;
  mData = other.mData;
  other.mSize = 0;
  other.mCapacity = 0;
  other.mData = nullptr;
}

int32_t ZnxArrayBase::InsertBytes(int32_t index, const void* element, size_t width,
                                  bool growByOne) {
  if (index < 0) return -1;
  const char* source = static_cast<const char*>(element);
  if (mSize == mCapacity) {
    // Refuse a capacity that a signed 32-bit count cannot hold instead of letting it wrap.
    int32_t newCapacity;
    if (growByOne) {
      if (mCapacity == INT32_MAX) return -1;
      newCapacity = mCapacity + 1;
    } else {
      if (mCapacity > INT32_MAX / 2) return -1;
      newCapacity = mCapacity == 0 ? 1 : mCapacity * 2;
    }
    // The element may live in the storage that is about to move: keep its offset instead of
    // its address.
    const size_t usedBytes = static_cast<size_t>(mSize) * width;
    const bool own = Inside(source, mData, usedBytes);
    const size_t offset = own ? static_cast<size_t>(source - static_cast<const char*>(mData)) : 0;
    void* data = ZnxRealloc(mData, static_cast<size_t>(newCapacity) * width);
    if (!data) return -1;
    mData = data;
    mCapacity = newCapacity;
    if (own) source = static_cast<const char*>(mData) + offset;
  }
  char* base = static_cast<char*>(mData);
  const int32_t position = index < mSize ? index : mSize;
  if (position < mSize) {
    char* from = base + static_cast<size_t>(position) * width;
    const size_t tailBytes = static_cast<size_t>(mSize - position) * width;
    // An element inside the moving tail is found one place further up afterwards.
    const bool inTail = Inside(source, from, tailBytes);
    std::memmove(from + width, from, tailBytes);
    if (inTail) source += width;
  }
  std::memmove(base + static_cast<size_t>(position) * width, source, width);
  ++mSize;
  return position;
}

bool ZnxArrayBase::ResizeBytes(int32_t count, size_t width, bool clear) {
  if (count == mSize && mSize == mCapacity) return true;
  if (count == 0) {
    if (mData) ZnxFree(mData);
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
    return true;
  }
  if (count < 0) return false;
  if (count != mCapacity) {
    // Computed in 64 bits: a count near 2^31 asks for its real size and the allocator refuses it.
    const size_t bytes = static_cast<size_t>(count) * width;
    const bool fresh = mData == nullptr;
    void* data = ZnxRealloc(mData, bytes);
    if (!data) return false;
    mData = data;
    if (fresh && bytes >= kArrayPrepareBytes) platform::PrepareForFullWrite(mData, bytes);
  }
  if (clear && count > mSize) {
    std::memset(static_cast<char*>(mData) + static_cast<size_t>(mSize) * width, 0,
                static_cast<size_t>(count - mSize) * width);
  }
  mSize = count;
  mCapacity = count;
  return true;
}

bool ZnxArrayBase::RemoveBytes(int32_t index, size_t width, void* removed) {
  if (index < 0 || index >= mSize) return false;
  char* at = static_cast<char*>(mData) + static_cast<size_t>(index) * width;
  if (removed) std::memcpy(removed, at, width);
  std::memmove(at, at + width, static_cast<size_t>(mSize - index - 1) * width);
  --mSize;
  return true;
}

template <>
void ZnxArray<ZnxString*>::Clear() {
  for (int32_t i = 0; i < mSize; ++i) {
    ZnxString* text = GetData()[i];
    if (!text) continue;
    text->~ZnxString();
    ZnxFree(text);
  }
  ZnxArrayBase::Clear();
}
