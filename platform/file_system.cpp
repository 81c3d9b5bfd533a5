/*
 * Wraps the system calls for the executable path, the temporary folder and the working folder.
 * Neither readlink nor getcwd says in advance how long its answer is, so both of those calls retry
 * with a doubled buffer up to 1 MiB.
 */
#include "platform/file_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vistrel::platform {

bool ExecutablePath(std::string& path) {
  // readlink does not say whether it truncated, so grow until the answer fits with room left.
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return false;
    // An answer that fills the whole buffer may have been cut, so only a shorter one is taken: a
    // 300-byte path first reads back as 256 bytes, and the retry with 512 fits.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      path = std::move(buffer);
      return true;
    }
    if (buffer.size() >= (size_t{1} << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  if (!dir || dir[0] != '/') return "/tmp";
  std::string folder(dir);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool WorkingFolder(std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      path = std::move(buffer);
      return true;
    }
    // getcwd reports a buffer that is too small with ERANGE; any other error, or a buffer already
    // at 1 MiB, gives up.
    if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool SetWorkingFolder(const char* path) { return path && *path && chdir(path) == 0; }

}  // namespace vistrel::platform
