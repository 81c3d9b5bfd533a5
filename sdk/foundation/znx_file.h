#pragma once
// The SDK's file object: a buffered stdio file opened by UTF-8 path, or, in stream mode, a
// forwarder to a host's ZnxStream. Positions and sizes are 64-bit. The file IO layer derives
// its memory and buffered files from it and overrides the virtual operations.

#include <cstdint>
#include <cstdio>

#include "sdk/foundation/znx_string.h"

class ZnxStream;

class ZnxFile {
 public:
  // Open modes.
  enum : int32_t { kRead = 1, kReadWrite = 2, kWrite = 3, kWriteRead = 4, kAppend = 5 };

  ZnxFile();
  virtual ~ZnxFile();
  ZnxFile(const ZnxFile&) = delete;
  ZnxFile& operator=(const ZnxFile&) = delete;

  // Attaches the stream (not owned) and opens it with `data`; the result is the stream's.
  // A file still open is closed first.
  virtual bool OpenStream(ZnxStream* stream, void* data);
  // Modes 1 "r" (the file must exist), 2 "r+", 3 "w", 4 "w+", 5 "a". Fails on a folder and on
  // a foreign path. A file still open is closed first.
  virtual bool Open(const char* path, int32_t mode, bool binary);
  // True when nothing was open. In stream mode the stream stays attached and the result is
  // the stream's Close.
  virtual bool Close();
  // Origin 0 start, 1 current, 2 end.
  virtual void Seek(int64_t offset, int32_t origin);
  virtual int64_t Tell();
  virtual uint64_t Read(void* buffer, uint64_t size);
  // Reads up to size bytes at position. A disk file open for reading only reads them in one
  // system call each and keeps its position; others seek there and read, leaving the position
  // after the bytes read.
  virtual uint64_t ReadAt(int64_t position, void* buffer, uint64_t size);
  // Without `word`: one line as ZnxFileUtils::ReadLine. With it: one blank-delimited word of at
  // most `size` bytes (the buffer holds size + 1); null when no word was read.
  virtual char* ReadString(char* buffer, int32_t size, bool word);
  virtual uint64_t Write(const void* buffer, uint64_t size);
  // Formats text of any length and writes it; false when closed, in stream mode, or when the
  // write fails.
  virtual bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // False when closed, in stream mode, or for a negative size.
  virtual bool Truncate(int64_t size);
  virtual bool Eof();
  // Leaves the position where it was.
  virtual int64_t GetSize();
  // Files held in memory write their block's address; this one leaves `block` untouched.
  virtual void GetMemoryBlock(void** block);

  char* ReadLine(char* buffer, int32_t size, bool word) { return ReadString(buffer, size, word); }

  bool IsOpen() const { return mOpen; }
  bool IsStreamMode() const { return mStreamMode; }
  int32_t GetMode() const { return mMode; }
  // The path given to Open while open; empty when closed.
  const char* GetFileName() const { return mOpen ? mFileName.CStr() : ""; }
  int32_t GetError();
  void ClearError();

 protected:
  FILE* mFile = nullptr;
  ZnxStream* mStream = nullptr;
  bool mOpen = false;
  bool mStreamMode = false;
  int32_t mMode = 0;
  ZnxString mFileName;
};
