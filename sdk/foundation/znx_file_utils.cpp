#include "sdk/foundation/znx_file_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_text_conversion.h"

namespace {

constexpr size_t kCopyBlockBytes = 1048576;

bool StatPath(const char* path, struct stat* st) {
  ZnxString sys = ZnxPathUtils::ToSystemPath(path);
  return !sys.IsEmpty() && stat(sys.CStr(), st) == 0;
}

bool SetTimesSys(const char* sysPath, const ZnxFileTimes* times) {
  if (!times) return false;
  struct timespec ts[2] = {};
  ts[0].tv_sec = times->actime;
  ts[1].tv_sec = times->modtime;
  return utimensat(AT_FDCWD, sysPath, ts, 0) == 0;
}

}  // namespace

bool ZnxFileUtils::Exist(const char* path) {
  struct stat st;
  return StatPath(path, &st);
}

uint64_t ZnxFileUtils::Size(const char* path) {
  struct stat st;
  return StatPath(path, &st) ? static_cast<uint64_t>(st.st_size) : 0;
}

bool ZnxFileUtils::IsReadOnly(const char* path) {
  struct stat st;
  return StatPath(path, &st) && !(st.st_mode & S_IWUSR);
}

uint32_t ZnxFileUtils::GetModificationTime(const char* path) {
  struct stat st;
  return StatPath(path, &st) ? static_cast<uint32_t>(st.st_mtime) : 0;
}

bool ZnxFileUtils::SetModificationTime(const char* path, int64_t time) {
  if (!path) return false;
  ZnxString full = ZnxPathUtils::Resolve(path);
  ZnxFileTimes times;
  times.actime = static_cast<time_t>(time);
  times.modtime = static_cast<time_t>(time);
  return SetTimes(full.CStr(), &times);
}

bool ZnxFileUtils::GetStat(ZnxStat* st, const char* path) { return st && StatPath(path, st); }

bool ZnxFileUtils::SetTimes(const char* path, const ZnxFileTimes* times) {
  ZnxString sys = ZnxPathUtils::ToSystemPath(path);
  return !sys.IsEmpty() && SetTimesSys(sys.CStr(), times);
}

int ZnxFileUtils::SetTimesWide(const char16_t* path, const ZnxFileTimes* times) {
  char* utf8 = nullptr;
  ZnxWideToUtf8(path, utf8);
  ZnxAutoFreePtr owner(utf8);
  return SetTimes(utf8, times) ? 0 : -1;
}

bool ZnxFileUtils::Delete(const char* path) {
  ZnxString sys = ZnxPathUtils::ToSystemPath(path);
  return !sys.IsEmpty() && unlink(sys.CStr()) == 0;
}

bool ZnxFileUtils::Rename(const char* oldPath, const char* newPath) {
  ZnxString from = ZnxPathUtils::ToSystemPath(oldPath);
  ZnxString to = ZnxPathUtils::ToSystemPath(newPath);
  if (from.IsEmpty() || to.IsEmpty()) return false;
  if (renameat2(AT_FDCWD, from.CStr(), AT_FDCWD, to.CStr(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: check first.
  struct stat st;
  if (lstat(to.CStr(), &st) == 0) return false;
  return rename(from.CStr(), to.CStr()) == 0;
}

bool ZnxFileUtils::Copy(const char* destination, const char* source) {
  // Only regular files: opening a pipe would wait for a writer, and a device may never end.
  struct stat inStat;
  if (!StatPath(source, &inStat)) return false;
  if (!S_ISREG(inStat.st_mode)) return false;
  FILE* in = OpenStdio(source, "rb");
  if (!in) return false;
  if (fstat(fileno(in), &inStat) != 0 || !S_ISREG(inStat.st_mode)) {
    std::fclose(in);
    return false;
  }
  // Opening the destination for writing would empty the source when both are one file.
  struct stat outStat;
  if (StatPath(destination, &outStat) && inStat.st_dev == outStat.st_dev &&
      inStat.st_ino == outStat.st_ino) {
    std::fclose(in);
    return true;
  }
  FILE* out = OpenStdio(destination, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  ZnxAutoFreePtr block(ZnxMalloc(kCopyBlockBytes));
  bool ok = true;
  for (;;) {
    size_t n = std::fread(block.Get(), 1, kCopyBlockBytes, in);
    if (n == 0) {
      ok = !std::ferror(in);
      break;
    }
    if (std::fwrite(block.Get(), 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (std::fclose(out) != 0) ok = false;
  std::fclose(in);
  return ok;
}

FILE* ZnxFileUtils::OpenStdio(const char* path, const char* mode) {
  if (!mode) return nullptr;
  ZnxString sys = ZnxPathUtils::ToSystemPath(path);
  if (sys.IsEmpty()) return nullptr;
  ZnxString modeText;
  bool plus = false;
  for (const char* c = mode; *c; ++c) {
    if (*c == '+') plus = true;
    if (*c != 't' && *c != 'e') modeText += *c;
  }
  int flags = 0;
  switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  // Opened without blocking and looked at through the descriptor, not the name: a FIFO named
  // by a file would otherwise hold the open until someone writes to it, and a check by name
  // before the open could be answered by another file than the one opened.
  const int fd = open(sys.CStr(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // Reading takes regular files only (a device can be endless); writing also takes a device
  // such as /dev/null, never a FIFO, socket or folder.
  const bool usable = fstat(fd, &st) == 0 &&
                      (S_ISREG(st.st_mode) || (mode[0] != 'r' && S_ISCHR(st.st_mode)));
  const int status = usable ? fcntl(fd, F_GETFL) : -1;
  FILE* file = status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0 ? fdopen(fd, modeText.CStr()) : nullptr;
  if (!file) close(fd);
  return file;
}

char* ZnxFileUtils::ReadLine(char* buffer, int32_t size, FILE* file) {
  if (size <= 0 || !buffer || !file) return nullptr;
  flockfile(file);
  int32_t n = 0;
  while (n < size - 1) {
    int c = getc_unlocked(file);
    if (c == EOF) {
      if (n == 0) {
        funlockfile(file);
        return nullptr;
      }
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
    if (c == '\r') {
      int next = getc_unlocked(file);
      if (next == '\n' && n < size - 1)
        buffer[n++] = '\n';
      else if (next != EOF)
        ungetc(next, file);
      break;
    }
  }
  buffer[n] = '\0';
  funlockfile(file);
  return buffer;
}
