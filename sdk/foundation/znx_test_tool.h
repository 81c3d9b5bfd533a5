#pragma once
// Test helper: runs an outside program with an argument vector (never through a shell) and
// collects its standard output, for tests that check results against independent tools.
// Written with plain POSIX calls so that it does not depend on the code under test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The program's standard output; false when it cannot be started or does not end with status 0.
// Its standard error goes nowhere.
inline bool ZnxRunTool(const std::vector<std::string>& arguments, std::string& output) {
  output.clear();
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) output.append(buffer, size_t(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(fds[0]);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the program runs and the Python modules import.
inline bool ZnxHasPythonModules(const char* modules) {
  std::string out;
  return access("/usr/bin/python3", X_OK) == 0 &&
         ZnxRunTool({"/usr/bin/python3", "-c", std::string("import ") + modules}, out);
}

// What a child run of this test program under strace started: the one test `filter` runs again,
// with the environment variable `name` set to `value` (the child's cue to do its work), and
// its execve calls logged to `log`. `trace` receives the log; the answer is the number of
// programs started (the test program itself is one), or -1 when strace is missing or cannot
// trace here.
inline int ZnxCountProgramsStarted(const char* filter, const char* name, const std::string& value,
                                   const std::string& log, std::string& trace) {
  trace.clear();
  char self[4096] = {};
  if (access("/usr/bin/strace", X_OK) != 0 || readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  // The leak checker cannot stop threads under a tracer; the child's leaks are not the point.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanBefore = asan ? asan : "";
  setenv("ASAN_OPTIONS", (asanBefore + (asanBefore.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  setenv(name, value.c_str(), 1);
  std::string ignored;
  const bool traced = ZnxRunTool(
      {"/usr/bin/strace", "-f", "-qq", "-e", "trace=execve", "-o", log, self, std::string("--gtest_filter=") + filter},
      ignored);
  unsetenv(name);
  if (asan)
    setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  trace = text.str();
  if (!traced && trace.empty()) return -1;
  int execs = 0;
  for (size_t at = trace.find("execve("); at != std::string::npos; at = trace.find("execve(", at + 1)) ++execs;
  return execs;
}
