#pragma once
// Side files of fuzz targets whose parsers read from a path: a folder of the process's own, in
// memory where the system has a memory file system, and files in it held open for the whole run
// and overwritten in place by each input.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/foundation/znx_private_temp_folder.h"

// The folder, with a trailing '/'; empty when it cannot be made.
inline std::string FuzzSideFolder() {
  // Each input rewrites its files, and a disk folder made that the slowest part of a run.
  struct stat shm;
  if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) setenv("TMPDIR", "/dev/shm", 1);
  return std::string(ZnxPrivateTempFolder().CStr());
}

// A side file held open for the whole run and overwritten in place by each input: opening,
// truncating and closing both files for every input was a twentieth of a run.
class SideFile {
 public:
  // `keepSame`: text equal to the last written is not written again (the OBJ, which changes
  // only with the library's material names).
  SideFile(const std::string& path, bool keepSame)
      : mFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)), mKeepSame(keepSame) {}
  bool Write(std::string_view bytes) {
    if (mFd < 0) return false;
    if (mKeepSame && mWritten && bytes == mLast) return true;
    mWritten = false;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = pwrite(mFd, bytes.data() + done, bytes.size() - done, off_t(done));
      if (wrote <= 0) return false;
      done += size_t(wrote);
    }
    if (ftruncate(mFd, off_t(bytes.size())) != 0) return false;
    if (mKeepSame) mLast.assign(bytes);
    mWritten = true;
    return true;
  }

 private:
  int mFd;
  bool mKeepSame;
  bool mWritten = false;
  std::string mLast;
};
