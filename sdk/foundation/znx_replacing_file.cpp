#include "sdk/foundation/znx_replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

bool ZnxReplacingFile::Begin(const char* target) {
  Discard();
  if (!target || !*target) return false;
  std::string path = target;
  struct stat info {};
  // A link is followed to the file it names, which is what gets replaced.
  if (lstat(target, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(target, nullptr)) {
      path = resolved;
      std::free(resolved);
    }
  }
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device, a pipe or a folder is written as it is; it is never renamed over or removed.
    mTarget = path.c_str();
    mTemporary = path.c_str();
    mDirect = true;
    return true;
  }
  std::string name = path + ".tmpXXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return false;
  close(descriptor);
  mTarget = path.c_str();
  mTemporary = name.c_str();
  return true;
}

bool ZnxReplacingFile::Commit() {
  if (!IsActive()) return false;
  if (mDirect) {
    mTemporary = "";
    mDirect = false;
    return true;
  }
  // mkstemp made the file private; the finished file gets what any new file would.
  const mode_t mask = umask(0);
  umask(mask);
  const bool renamed = chmod(mTemporary.CStr(), 0666 & ~mask) == 0 &&
                       std::rename(mTemporary.CStr(), mTarget.CStr()) == 0;
  if (renamed) {
    mTemporary = "";
    return true;
  }
  Discard();
  return false;
}

void ZnxReplacingFile::Discard() {
  if (IsActive() && !mDirect) std::remove(mTemporary.CStr());
  mTemporary = "";
  mDirect = false;
}
