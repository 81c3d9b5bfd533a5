#pragma once
// The kit's file interface: movies, images and fonts are read through counted File objects.
// Nothing throws: failures are return values and the file's error code.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

class File : public RefCountBase {
 public:
  enum SeekOrigin : int32_t { Seek_Set = 0, Seek_Cur = 1, Seek_End = 2 };
  enum ErrorCode : int32_t {
    Error_None = 0,
    Error_FileNotFound = 0x1001,
    Error_AccessDenied = 0x1002,
    Error_IOError = 0x1003,
    Error_DiskFull = 0x1004,
  };
  enum OpenFlags : int32_t {
    Open_Read = 1,
    Open_Write = 2,
    Open_ReadWrite = 3,
    Open_Truncate = 4,
    Open_Create = 8,
    Open_Buffered = 0x20,
  };

  virtual const char* GetFilePath() = 0;
  virtual bool IsValid() = 0;
  virtual bool IsWritable() = 0;
  // 32-bit answers are -1 when the value does not fit; the L forms give 64 bits.
  virtual int32_t Tell() = 0;
  virtual int64_t LTell() = 0;
  virtual int32_t GetLength() = 0;
  virtual int64_t LGetLength() = 0;
  virtual int32_t GetErrorCode() = 0;
  // Bytes written; fewer than asked when the file took fewer.
  virtual int32_t Write(const uint8_t* data, int32_t count) = 0;
  // Bytes read; -1 when the file cannot read at all.
  virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
  virtual int32_t SkipBytes(int32_t count) = 0;
  virtual int32_t BytesAvailable() = 0;
  virtual bool Flush() = 0;
  virtual int32_t Seek(int32_t offset, int32_t origin = Seek_Set) = 0;
  virtual int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) = 0;
  virtual int32_t SeekToBegin() { return Seek(0, Seek_Set); }
  virtual bool ChangeSize(int32_t newSize) = 0;
  virtual int32_t CopyFromStream(File* source, int32_t count) = 0;
  virtual bool Close() = 0;

  // The kit's copy loop: reads up to 16 KiB at a time from `source` and writes it to `dest`,
  // stopping at the first short write. Returns the bytes written.
  static int32_t CopyStream(File* dest, File* source, int32_t count);

  static int32_t ErrorCodeFromErrno(int error);
  // A 64-bit value as a 32-bit answer: -1 when it does not fit.
  static int32_t Narrow(int64_t value) { return value < INT32_MIN || value > INT32_MAX ? -1 : int32_t(value); }
};

struct FileStat {
  int64_t ModifyTime = 0;
  int64_t AccessTime = 0;
  int64_t FileSize = 0;
};

// Status of the file at the UTF-8 path; false when it cannot be had.
bool GetFileStat(FileStat* stat, const char* path);

}  // namespace Calyxa
