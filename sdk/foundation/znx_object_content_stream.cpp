/*
 * Implements the byte stream behind off-loaded object content. The base class turns the virtual
 * Read and Write into all-or-nothing calls and a bounded count reader. The memory stream keeps one
 * growing buffer that writes append to and that reads consume from a separate position.
 */
#include "sdk/foundation/znx_object_content_stream.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

bool ZnxObjectContentStream::WriteBytes(const void* bytes, int64_t size) {
  if (size <= 0) return size == 0;
  return Write(bytes, size) == size;
}

bool ZnxObjectContentStream::ReadBytes(void* bytes, int64_t size) {
  if (size <= 0) return size == 0;
  return Read(bytes, size) == size;
}

bool ZnxObjectContentStream::ReadCount(int32_t* count, int64_t itemSize) {
  if (!ReadInt32(count)) return false;
  if (*count < 0) return false;
  // Dividing the remaining bytes avoids multiplying by the count: 1000 items of 8 bytes with 7999
  // bytes left compare 1000 against 999 and fail.
  return itemSize <= 0 || int64_t(*count) <= GetRemaining() / itemSize;
}

ZnxMemoryContentStream::~ZnxMemoryContentStream() { ZnxFree(mData); }

int64_t ZnxMemoryContentStream::Write(const void* bytes, int64_t size) {
  if (!bytes || size <= 0) return 0;
  if (mWriteLimit >= 0 && mSize + size > mWriteLimit) size = mWriteLimit - mSize;
  if (size <= 0) return 0;
  if (mSize + size > mCapacity) {
    // Doubling from 256: writing 600 bytes to an empty stream grows the capacity to 256, then 512,
    // then 1024.
    int64_t capacity = mCapacity ? mCapacity * 2 : 256;
    while (capacity < mSize + size) capacity *= 2;
    void* grown = ZnxRealloc(mData, size_t(capacity));
    if (!grown) return 0;
    mData = static_cast<uint8_t*>(grown);
    mCapacity = capacity;
  }
  std::memcpy(mData + mSize, bytes, size_t(size));
  mSize += size;
  return size;
}

int64_t ZnxMemoryContentStream::Read(void* bytes, int64_t size) {
  if (!bytes || size <= 0) return 0;
  if (size > mSize - mPosition) size = mSize - mPosition;
  if (size <= 0) return 0;
  std::memcpy(bytes, mData + mPosition, size_t(size));
  mPosition += size;
  return size;
}

void ZnxMemoryContentStream::Truncate(int64_t size) {
  if (size < 0 || size >= mSize) return;
  mSize = size;
  if (mPosition > mSize) mPosition = mSize;
}
