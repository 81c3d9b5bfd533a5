#pragma once
// The layered stream beneath the native field stream. A plain byte stream sits on a file
// object (a ZnxFile, a buffered file, a memory file, or a file attached to a host's stream);
// a layered one (the encrypted and checksum streams) sits on another byte stream, its inner
// stream, and forwards to it what it does not handle itself.

#include <cstdint>

#include "sdk/foundation/znx_stream.h"

class ZnxFile;

class ZnxByteStream {
 public:
  // Directions.
  enum : int32_t { kNone = 0, kReading = 1, kWriting = 2, kReadWrite = 3 };

  // `inner` may be null; with `ownsInner` it is destroyed with this stream.
  ZnxByteStream(int64_t baseOffset, ZnxByteStream* inner, int32_t direction, bool ownsInner);
  virtual ~ZnxByteStream();
  ZnxByteStream(const ZnxByteStream&) = delete;
  ZnxByteStream& operator=(const ZnxByteStream&) = delete;

  // Attaches a host's stream through a plain file; the direction is reading when the mode
  // text holds "r", else writing.
  virtual bool OpenStream(ZnxUserStream* stream, void* data, const char* mode);
  // ZnxFile modes; a cache size above 0 (in KiB) reads and writes through a buffered file.
  virtual bool Open(const char* path, int32_t mode, bool binary, int32_t cacheKiB);
  virtual bool Close();
  virtual void Seek(int64_t offset, int32_t origin);
  virtual int64_t Tell();
  virtual uint64_t Read(void* buffer, uint64_t size);
  // Up to size bytes at position (from the file's start, as Seek with origin 0). A plain
  // stream reads them through its file object's ReadAt, which leaves a read-only disk file's
  // position alone; a layered one seeks and reads through itself, so its own transformation
  // of the bytes applies.
  virtual uint64_t ReadAt(int64_t position, void* buffer, uint64_t size);
  virtual char* ReadString(char* buffer, int32_t size, bool stopAtSpace);
  virtual uint64_t Write(const void* buffer, uint64_t size);
  // Writes with the inner stream's (or the file object's) Write, not this stream's own; true
  // when every byte was written.
  virtual bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool Truncate(int64_t size);
  virtual bool Eof();
  virtual int64_t GetSize();
  // Memory files store their current block; other files leave `block` untouched.
  virtual void GetMemoryBuffer(void** block);

  // A memory file over the caller's ZnxMalloc block; the direction becomes reading.
  bool OpenMemory(void* block, int64_t size);
  // Uses the file object without owning it; the direction follows its mode.
  bool Attach(ZnxFile* file);

  // These walk down to the innermost stream's file object.
  bool IsOpen() const;
  int32_t GetError() const;
  void ClearError();
  const char* GetFileName() const;
  // This stream's own file object's mode; 0 without one.
  int32_t GetFileMode() const;

  int64_t GetBaseOffset() const { return mBaseOffset; }
  ZnxByteStream* GetInnerStream() const { return mInner; }
  int32_t GetDirection() const { return mDirection; }
  ZnxFile* GetFile() const { return mFile; }

 protected:
  const ZnxByteStream* Innermost() const;
  void DropFile();

  int64_t mBaseOffset;
  ZnxByteStream* mInner;
  int32_t mDirection;
  ZnxFile* mFile = nullptr;
  bool mOwnsInner;
  bool mOwnsFile = true;
};
