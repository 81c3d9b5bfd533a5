#pragma once
// Test support: runs a program with an argument vector (never through a shell) and collects what
// it writes to standard output, either to its end or line by line while it runs (a peer server).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace Calyxa::Testing {

struct ChildResult {
  int ExitCode = -1;  // -1 when the program could not be started or did not exit normally
  std::string Output;
};

// The Python interpreter the build found, else "python3" on PATH.
inline const char* Python3() {
#ifdef VISTREL_PYTHON3
  return VISTREL_PYTHON3;
#else
  return "python3";
#endif
}

// The program is looked up on PATH.
inline ChildResult RunChildProcess(const std::vector<std::string>& args) {
  ChildResult result;
  if (args.empty()) return result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) result.Output.append(buffer, size_t(n));
  }
  close(fds[0]);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

// A program left running while the caller reads its output line by line; stopped (SIGTERM) by
// the destructor unless Finish saw it end.
class RunningChild {
 public:
  explicit RunningChild(const std::vector<std::string>& args) {
    if (args.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~RunningChild() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // The next line without its end; empty at the end of the output.
  std::string ReadLine() {
    std::string line;
    char c;
    while (out_ >= 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // The remaining lines, once the program has ended.
  std::vector<std::string> Finish() {
    std::vector<std::string> lines;
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) lines.push_back(line);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return lines;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace Calyxa::Testing
