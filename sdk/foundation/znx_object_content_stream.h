#pragma once
// The stream an object's bulk content is written to when it is off-loaded and read back from
// when it is loaded again. Content read back is untrusted: readers bound every count by the
// bytes that remain.

#include <cstdint>

class ZnxObjectContentStream {
 public:
  virtual ~ZnxObjectContentStream() = default;
  // Each returns the number of bytes moved.
  virtual int64_t Write(const void* bytes, int64_t size) = 0;
  virtual int64_t Read(void* bytes, int64_t size) = 0;
  // Bytes left to read.
  virtual int64_t GetRemaining() const = 0;

  // True when all the bytes moved.
  bool WriteBytes(const void* bytes, int64_t size);
  bool ReadBytes(void* bytes, int64_t size);
  bool WriteInt32(int32_t value) { return WriteBytes(&value, 4); }
  bool ReadInt32(int32_t* value) { return ReadBytes(value, 4); }
  // Reads a count of items of itemSize bytes each; false for a negative count or one whose
  // items the remaining bytes cannot hold.
  bool ReadCount(int32_t* count, int64_t itemSize);
};

// Content kept in memory (SDK allocator): written at the end, read from the read position.
class ZnxMemoryContentStream : public ZnxObjectContentStream {
 public:
  ZnxMemoryContentStream() = default;
  ~ZnxMemoryContentStream() override;
  ZnxMemoryContentStream(const ZnxMemoryContentStream&) = delete;
  ZnxMemoryContentStream& operator=(const ZnxMemoryContentStream&) = delete;

  int64_t Write(const void* bytes, int64_t size) override;
  int64_t Read(void* bytes, int64_t size) override;
  int64_t GetRemaining() const override { return mSize - mPosition; }

  const uint8_t* GetData() const { return mData; }
  int64_t GetSize() const { return mSize; }
  void Rewind() { mPosition = 0; }
  // Drops everything from size on (no effect beyond the end).
  void Truncate(int64_t size);
  // Writes stop once the stream holds this many bytes (negative: no limit).
  void SetWriteLimit(int64_t limit) { mWriteLimit = limit; }

 private:
  uint8_t* mData = nullptr;
  int64_t mSize = 0;
  int64_t mCapacity = 0;
  int64_t mPosition = 0;
  int64_t mWriteLimit = -1;
};
