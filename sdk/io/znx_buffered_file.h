#pragma once
// A disk file read and written through one large buffer. Reading fills the buffer ahead;
// writing collects bytes in it and writes them out when it is full, on a seek outside it and
// at close. Requests of at least a buffer's size bypass the buffer.

#include <cstdint>

#include "sdk/foundation/znx_file.h"

class ZnxBufferedFile : public ZnxFile {
 public:
  static constexpr int64_t kDefaultBufferSize = 8192;
  static constexpr int64_t kLargestPlainBufferSize = 32768;
  // Any size asked above kLargestPlainBufferSize gets this one.
  static constexpr int64_t kLargeBufferSize = 33554432;

  ZnxBufferedFile();
  ~ZnxBufferedFile() override;

  // Takes effect at the next Open; 0 means kDefaultBufferSize.
  void SetBufferSize(int64_t size) { mBufferSize = size; }
  int64_t GetBufferSize() const { return mBufferSize; }

  // Modes 1 to 4 only, always binary; mode 2 opens read-only as mode 1.
  bool Open(const char* path, int32_t mode, bool binary) override;
  // Writes out pending bytes and closes the file; false when a write or the close failed.
  bool Close() override;
  void Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  uint64_t Read(void* buffer, uint64_t size) override;
  // Reads around the buffer, straight from the file at the current position.
  char* ReadString(char* buffer, int32_t size, bool stopAtSpace) override;
  // Bytes of this request that were buffered or written; fewer than asked when a write to
  // the file failed (the file's error state then tells).
  uint64_t Write(const void* buffer, uint64_t size) override;
  bool Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  bool Truncate(int64_t size) override;
  bool Eof() override;
  int64_t GetSize() override;

 private:
  bool Buffered() const { return mBuffer != nullptr; }
  bool Reading() const { return mMode == kRead; }
  // Writes the pending bytes at the file offset; false when the file took fewer.
  bool Flush();
  // Writing modes: writes pending bytes out and puts the file at the logical position.
  bool SettleWrite();
  void TurnToWriting();

  int64_t mBufferSize = 0;
  uint8_t* mBuffer = nullptr;
  bool mServe = false;
  int64_t mPosition = 0;
  int64_t mFill = 0;
  int64_t mFileOffset = 0;
  // Writing modes: the file was read since the last seek.
  bool mReadLast = false;
};
