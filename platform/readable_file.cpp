#include "platform/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vistrel::platform {

namespace {

// The system's text for the error, in English whatever the locale, and safe from any thread.
std::string SystemText(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "Unknown error " + std::to_string(error);
}

}  // namespace

bool CanReadRegularFile(const char* path, std::string& reason) {
  reason.clear();
  struct stat info {};
  if (!path || !*path) {
    reason = SystemText(ENOENT);
    return false;
  }
  // The kind first: opening a device or a pipe can itself wait or act.
  if (stat(path, &info) != 0) {
    reason = SystemText(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = SystemText(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "Not a regular file";
    return false;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    reason = SystemText(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace vistrel::platform
