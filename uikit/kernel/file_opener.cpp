/*
 * Opens files by path as SysFile objects and reads modify times through GetFileStat; OpenFileEx is
 * the checked form built on the virtual OpenFile.
 */
#include "uikit/kernel/file_opener.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/sys_file.h"

namespace Calyxa {

File* FileOpener::OpenFile(const char* path, int32_t flags, int32_t mode) {
  SysFile* file = new SysFile;
  if (file) file->Open(path, flags, mode);
  return file;
}

int64_t FileOpener::GetFileModifyTime(const char* path) {
  FileStat stat;
  return GetFileStat(&stat, path) ? stat.ModifyTime : -1;
}

File* FileOpener::OpenFileEx(const char* path, Log* log, int32_t flags, int32_t mode) {
  File* file = OpenFile(path, flags, mode);
  // Any error code counts as failure, so a derived OpenFile has to leave Error_None on success.
  if (file && file->GetErrorCode() == File::Error_None) return file;
  if (log) Log::LogError(log, "Loader failed to open '%s'", path ? path : "");
  if (file) file->Release();
  return nullptr;
}

}  // namespace Calyxa
