#include "sdk/foundation/znx_replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

bool ZnxReplacingFile::Begin(const char* target) {
  Discard();
  if (!target || !*target) return false;
  std::string name = std::string(target) + ".tmpXXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return false;
  close(descriptor);
  mTarget = target;
  mTemporary = name.c_str();
  return true;
}

bool ZnxReplacingFile::Commit() {
  if (!IsActive()) return false;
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
  if (IsActive()) std::remove(mTemporary.CStr());
  mTemporary = "";
}
