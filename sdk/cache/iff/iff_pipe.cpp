#include "sdk/cache/iff/iff_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/cache/iff/iff_stream_internal.h"

extern char** environ;

namespace {

constexpr size_t kMaxDisplayName = 255;

// The command line as text, for the stream's spec: the arguments joined by spaces, cut at 255
// characters.
std::string DisplayName(const char* const* argv) {
  std::string text;
  for (const char* const* a = argv; a && *a; ++a) {
    if (!text.empty()) text += ' ';
    text += *a;
  }
  if (text.size() > kMaxDisplayName) text.resize(kMaxDisplayName);
  return text;
}

// The program to start: a name with a "/" as it is; else the first executable file of that
// name along the absolute folders of PATH. Empty and relative entries, which would name the
// current folder, are skipped.
std::string ResolveProgram(const char* program) {
  if (std::strchr(program, '/')) return program;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::string();
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

template <class W>
IffStreamT<W>* OpenPipe(const char* const* argv, const char* mode, IffStreamT<W>* stream) {
  const std::string name = DisplayName(argv);
  int ends[2] = {-1, -1};
  if (!argv || !argv[0] || pipe2(ends, O_CLOEXEC) != 0) {
    if (stream) IffClose(stream);
    IffError = 40;
    return nullptr;
  }
  const bool reading = mode && mode[0] == 'r';
  // The child gets its ends as its standard streams; every descriptor of the pipe is closed
  // across exec, so it holds no other end open and sees the end of its input.
  int parentEnd = reading ? ends[0] : ends[1];
  int childEnd = reading ? ends[1] : ends[0];
  const pid_t pid = reading ? IffSpawn(argv, STDIN_FILENO, childEnd) : IffSpawn(argv, childEnd, STDOUT_FILENO);
  CloseIfOpen(childEnd);
  if (pid < 0) {
    CloseIfOpen(parentEnd);
    if (stream) IffClose(stream);
    IffError = 40;
    return nullptr;
  }
  if (stream) {
    IffLeaveAllLevels(stream);
    stream->root.flags &= ~kIffHeaderWritten;
    stream->root.id = 0;
    stream->helper = -1;
  }
  IffStreamT<W>* s = iff_internal::ReopenDescriptor(parentEnd, mode, stream, name.c_str());
  if (!s) {
    // The record (and with it the descriptor) is gone; the child is still waited for.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
  }
  s->helper = pid;
  return s;
}

}  // namespace

pid_t IffSpawn(const char* const* argv, int input, int output) {
  if (!argv || !argv[0]) {
    IffError = 40;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input != STDIN_FILENO) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (output != STDOUT_FILENO) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  const std::string program = ResolveProgram(argv[0]);
  pid_t pid = -1;
  const int failed = program.empty() ? ENOENT
                                     : posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                                   const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    errno = failed;
    IffError = 40;
    return -1;
  }
  return pid;
}

int IffRunCommand(const char* const* argv) {
  const pid_t pid = IffSpawn(argv, STDIN_FILENO, STDOUT_FILENO);
  if (pid < 0) return -1;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid ? 0 : -1;
}

size_t IffWriteAll(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t wrote = write(fd, p + done, count - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    IffError = 40;
    break;
  }
  return done;
}

template <class S>
S* IffOpenPipeNew(const char* const* argv, const char* mode) {
  return OpenPipe<typename S::Width>(argv, mode, nullptr);
}

template <class W>
IffStreamT<W>* IffOpenPipeOn(const char* const* argv, const char* mode, IffStreamT<W>* stream) {
  return OpenPipe<W>(argv, mode, stream);
}

template IffStream* IffOpenPipeNew<IffStream>(const char* const*, const char*);
template IffStream8* IffOpenPipeNew<IffStream8>(const char* const*, const char*);
template IffStream* IffOpenPipeOn(const char* const*, const char*, IffStream*);
template IffStream8* IffOpenPipeOn(const char* const*, const char*, IffStream8*);
