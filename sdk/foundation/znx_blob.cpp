/*
 * Implements ZnxBlob as a copy-on-write byte buffer. The data and a separately allocated reference
 * count are shared by every copy. Release drops this blob's share, frees both allocations when the
 * count reaches zero, and always leaves the blob empty. Assign and GetWritableData build a fresh
 * buffer with a count of 1.
 */
#include "sdk/foundation/znx_blob.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

ZnxBlob::ZnxBlob(int32_t size) {
  // A negative size would later reach copies and comparisons as a byte count; the blob is
  // empty then, as for 0.
  if (size <= 0) return;
  mRefCount = static_cast<int32_t*>(ZnxMalloc(sizeof(int32_t)));
  *mRefCount = 1;
  mData = ZnxMalloc(static_cast<size_t>(size));
  mSize = size;
}

ZnxBlob::ZnxBlob(const void* data, int32_t size) { Assign(data, size); }

ZnxBlob::ZnxBlob(const ZnxBlob& other)
    : mRefCount(other.mRefCount), mData(other.mData), mSize(other.mSize) {
  if (mRefCount) ++*mRefCount;
}

ZnxBlob& ZnxBlob::operator=(const ZnxBlob& other) {
  // Blobs that already share a buffer, or that are both empty with a null count, keep their counts
  // unchanged.
  if (this == &other || mRefCount == other.mRefCount) return *this;
  // The old buffer's count is dropped before the other blob's buffer is taken.
  Release();
  mRefCount = other.mRefCount;
  mData = other.mData;
  mSize = other.mSize;
  if (mRefCount) ++*mRefCount;
  return *this;
}

void ZnxBlob::Assign(const void* data, int32_t size) {
  // The source may be this blob's own buffer: copy before releasing it.
  void* copy = nullptr;
  if (size > 0 && data) {
    copy = ZnxMalloc(static_cast<size_t>(size));
    std::memcpy(copy, data, static_cast<size_t>(size));
  }
  Release();
  // With null data or a size of 0 or below, the blob stays empty after Release.
  if (!copy) return;
  mRefCount = static_cast<int32_t*>(ZnxMalloc(sizeof(int32_t)));
  *mRefCount = 1;
  mData = copy;
  mSize = size;
}

void ZnxBlob::Release() {
  if (mRefCount && --*mRefCount == 0) {
    ZnxFree(mData);
    ZnxFree(mRefCount);
  }
  mRefCount = nullptr;
  mData = nullptr;
  mSize = 0;
}

void* ZnxBlob::GetWritableData() {
  // While the buffer is shared, Assign copies it before Release, so a count of 2 falls to 1 for
  // the other owner and this blob gets its own buffer with a count of 1.
  if (mRefCount && *mRefCount > 1) Assign(mData, mSize);
  return mData;
}

bool ZnxBlob::operator==(const ZnxBlob& other) const {
  if (mSize != other.mSize) return false;
  // Equal sizes of 0 or below, or the same pointer, count as equal without any byte comparison.
  if (mSize <= 0 || mData == other.mData) return true;
  return std::memcmp(mData, other.mData, static_cast<size_t>(mSize)) == 0;
}
