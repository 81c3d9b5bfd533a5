#pragma once
// Test helpers for the stream layer: named pipes read or fed by a thread, so that a stream
// sees a pipe without any process being started; the independent walker's view of a file.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

// What the independent IFF walker (testdata/iff_walker.py) makes of a file written with 8-byte
// (width 4) or 16-byte (width 8) chunk headers.
inline std::string IffTestWalk(const std::string& path, int width) {
  std::string out;
  ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/iff_walker.py", path, std::to_string(width)}, out);
  return out;
}

inline bool IffTestExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A named pipe in the folder; what is written into it is collected until the writer closes.
// Its reading end is open before the constructor returns, so a writer never waits and bytes
// written before the thread runs are not lost.
class FifoReader {
 public:
  FifoReader(const ZnxTestFolder& folder, const char* name) : mPath(folder.Sub(name)) {
    mkfifo(mPath.c_str(), 0600);
    mFd = open(mPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    mThread = std::thread([this] {
      char buffer[4096];
      while (mFd >= 0) {
        // A pipe no writer has opened yet answers neither data nor an end.
        pollfd wait{mFd, POLLIN, 0};
        if (poll(&wait, 1, -1) < 0 && errno != EINTR) break;
        const ssize_t n = read(mFd, buffer, sizeof buffer);
        if (n > 0) mBytes.append(buffer, size_t(n));
        else if (n == 0 || errno != EAGAIN) break;
      }
      if (mFd >= 0) close(mFd);
    });
  }
  ~FifoReader() { Join(); }
  const std::string& Path() const { return mPath; }
  // The bytes, once the writer has closed its end.
  const std::string& Bytes() {
    Join();
    return mBytes;
  }

 private:
  void Join() {
    if (mThread.joinable()) mThread.join();
  }
  std::string mPath;
  int mFd = -1;
  std::string mBytes;
  std::thread mThread;
};

// A named pipe that delivers the bytes to its reader, then its end. It waits for a reader
// until it is destroyed, so a test that never opens the pipe does not hang.
class FifoWriter {
 public:
  FifoWriter(const ZnxTestFolder& folder, const char* name, std::string bytes)
      : mPath(folder.Sub(name)), mBytes(std::move(bytes)) {
    mkfifo(mPath.c_str(), 0600);
    mThread = std::thread([this] {
      int fd = -1;
      while (!mStop) {
        fd = open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO) break;
        usleep(1000);
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      size_t done = 0;
      while (done < mBytes.size()) {
        const ssize_t n = write(fd, mBytes.data() + done, mBytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      close(fd);
    });
  }
  ~FifoWriter() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
  std::string mBytes;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};
