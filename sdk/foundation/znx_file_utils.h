#pragma once
// File operations on UTF-8 paths. Foreign paths (drive letters, network shares) never reach
// the system: every operation fails on them as on a missing file.

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>

using ZnxStat = struct stat;
using ZnxFileTimes = struct utimbuf;

class ZnxFileUtils {
 public:
  // A file or a folder.
  static bool Exist(const char* path);
  // 0 when the path cannot be examined.
  static uint64_t Size(const char* path);
  static uint64_t GetFileSize(const char* path) { return Size(path); }
  // The owner may not write; false when the path cannot be examined.
  static bool IsReadOnly(const char* path);
  // Seconds since 1970-01-01 UTC, the low 32 bits (unsigned, so valid until 2106); 0 on failure.
  static uint32_t GetModificationTime(const char* path);
  // Sets access and modification time; takes what GetModificationTime gives.
  static bool SetModificationTime(const char* path, int64_t time);
  static bool GetStat(ZnxStat* stat, const char* path);
  static bool SetTimes(const char* path, const ZnxFileTimes* times);
  // The same for a UTF-16 path; 0 on success, -1 on failure.
  static int SetTimesWide(const char16_t* path, const ZnxFileTimes* times);
  // Removes a file (not a folder).
  static bool Delete(const char* path);
  // Fails, as the system the format came from does, when the new path already exists.
  static bool Rename(const char* oldPath, const char* newPath);
  // Byte copy of a regular file. Fails on a missing source or one that is no regular file
  // (creating nothing), on a read or write error and when the destination cannot be
  // completed; copying a file onto itself changes nothing.
  static bool Copy(const char* destination, const char* source);
  // fopen of the path with the mode text; a "t" in the mode is dropped (there is no text
  // mode here) and the descriptor is not inherited by child processes. Only a regular file
  // opens (for writing, a character device too); a FIFO is refused at once, without waiting
  // for its other end. Null on failure.
  static FILE* OpenStdio(const char* path, const char* mode);
  // One line like fgets, but a lone CR also ends a line: at most size - 1 bytes, the line end
  // (LF, CR or CR LF) stored with it. Null for a size of 0 or less, or at the end of input
  // with nothing read.
  static char* ReadLine(char* buffer, int32_t size, FILE* file);
};
