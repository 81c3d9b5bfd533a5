#pragma once
// Where the bytes of an embedded blob or file come from when a 7.x file is written: chunks
// handed out one after the other, never more than the caller's maximum at a time. Sizes and
// positions are 64-bit, so files of 4 GiB and more are embedded whole.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_blob.h"

class ZnxFile;
class ZnxProperty;

class ZnxNativeDataSource {
 public:
  virtual ~ZnxNativeDataSource() = default;
  virtual int64_t GetSize() const = 0;
  // The next chunk of at most maxLength bytes; true while it is not empty. A call with a null
  // *data starts again from the first byte.
  virtual bool GetNextChunk(const void** data, int64_t* length, int64_t maxLength) = 0;
};

// A shared copy of a "Blob" property's value.
class ZnxNativeBlobSource : public ZnxNativeDataSource {
 public:
  explicit ZnxNativeBlobSource(const ZnxProperty& property);
  int64_t GetSize() const override;
  bool GetNextChunk(const void** data, int64_t* length, int64_t maxLength) override;

 private:
  ZnxBlob mBlob;
  int64_t mPosition = 0;
};

// An open file (not owned) read in loads of at most 512 KiB into one reused buffer. Every load
// is a whole multiple of the maximum chunk length (when that is at most 512 KiB), so a chunk
// never straddles two loads and every chunk but the last has the maximum length.
class ZnxNativeFileSource : public ZnxNativeDataSource {
 public:
  static constexpr int64_t kBufferSize = 0x80000;

  ZnxNativeFileSource(ZnxFile* file, int64_t size) : mFile(file), mSize(size > 0 ? size : 0) {}
  int64_t GetSize() const override { return mSize; }
  bool GetNextChunk(const void** data, int64_t* length, int64_t maxLength) override;
  // The size of the last load (for tests of the load rule).
  int64_t GetLastLoadSize() const { return mLastLoad; }

 private:
  ZnxFile* mFile;
  int64_t mSize;
  int64_t mPosition = 0;
  int64_t mBufferStart = 0;
  int64_t mBufferCount = 0;
  int64_t mLastLoad = 0;
  std::vector<uint8_t> mBuffer;
};
