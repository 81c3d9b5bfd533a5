#pragma once
// Shared byte buffer. Copies share one buffer and one reference count; the last owner frees
// both. A writer asks for GetWritableData, which first makes the buffer private.

#include <cstdint>

class ZnxBlob {
 public:
  ZnxBlob() = default;
  // An uninitialised buffer of size bytes; a size of 0 or below gives the empty blob.
  explicit ZnxBlob(int32_t size);
  ZnxBlob(const void* data, int32_t size);
  ZnxBlob(const ZnxBlob& other);
  ZnxBlob& operator=(const ZnxBlob& other);
  ~ZnxBlob() { Release(); }

  // Replaces the content by a copy of size bytes (empty for size <= 0 or null data).
  void Assign(const void* data, int32_t size);
  void Release();
  void Clear() { Release(); }

  void* GetWritableData();
  const void* GetData() const { return mData; }
  int32_t GetSize() const { return mSize; }
  // Number of blobs sharing the buffer; 0 for the empty blob.
  int32_t GetRefCount() const { return mRefCount ? *mRefCount : 0; }

  bool operator==(const ZnxBlob& other) const;
  bool operator!=(const ZnxBlob& other) const { return !(*this == other); }

 private:
  int32_t* mRefCount = nullptr;
  void* mData = nullptr;
  int32_t mSize = 0;
};
