#pragma once
// Hands a fuzz input to a parser that only reads from a path: the bytes go into an anonymous
// in-memory file, named through /proc/self/fd, so no run touches the disk or leaves a file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FuzzInputFile {
 public:
  FuzzInputFile(const uint8_t* data, size_t size) : mFd(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (mFd < 0) return;
    size_t done = 0;
    while (done < size) {
      const ssize_t wrote = write(mFd, data + done, size - done);
      if (wrote <= 0) {
        close(mFd);
        mFd = -1;
        return;
      }
      done += static_cast<size_t>(wrote);
    }
    mPath = "/proc/self/fd/" + std::to_string(mFd);
  }
  ~FuzzInputFile() {
    if (mFd >= 0) close(mFd);
  }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  bool IsOpen() const { return mFd >= 0; }
  const char* Path() const { return mPath.c_str(); }

 private:
  int mFd;
  std::string mPath;
};
