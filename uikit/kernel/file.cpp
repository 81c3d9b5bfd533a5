/*
 * Shared File helpers: a chunked copy loop between two files, the mapping of errno values onto
 * File error codes, and a stat-based lookup of a path's times and size.
 */
#include "uikit/kernel/file.h"

#include <sys/stat.h>

#include <cerrno>

namespace Calyxa {

int32_t File::CopyStream(File* dest, File* source, int32_t count) {
  if (count <= 0 || !source) return 0;
  uint8_t buffer[16384];
  int32_t total = 0;
  while (total < count) {
    const int32_t step = count - total < int32_t(sizeof(buffer)) ? count - total : int32_t(sizeof(buffer));
    const int32_t read = source->Read(buffer, step);
    const int32_t written = read >= 1 ? dest->Write(buffer, read) : 0;
    if (written > 0) total += written;
    // A read that fails or comes up short also ends the loop; e.g. count 40000 from a long enough
    // source copies 16384, 16384, then 7232 bytes.
    if (written < step) break;
  }
  return total;
}

int32_t File::ErrorCodeFromErrno(int error) {
  switch (error) {
    case ENOENT: return Error_FileNotFound;
    case EACCES:
    case EPERM: return Error_AccessDenied;
    case ENOSPC: return Error_DiskFull;
    default: return Error_IOError;
  }
}

bool GetFileStat(FileStat* stat, const char* path) {
  struct stat st{};
  if (!stat || !path || ::stat(path, &st) != 0) return false;
  stat->ModifyTime = int64_t(st.st_mtime);
  stat->AccessTime = int64_t(st.st_atime);
  stat->FileSize = int64_t(st.st_size);
  return true;
}

}  // namespace Calyxa
