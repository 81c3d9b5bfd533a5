/*
 * Builds zenity's argument vector for the Open dialog and runs zenity as a child process, reading
 * the chosen path from its standard output through a pipe. RunOpenFileDialog spawns it with
 * posix_spawnp and lets a quit request end it through QuitEndsChild. It then reaps the child and
 * accepts only a single non-empty line from a zero exit.
 */
#include "platform/window/open_file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/window/quit_request.h"

extern char** environ;

namespace {

// Splits on ';' or ' ', lowercases each piece and emits it, then its uppercase form when that
// differs. "*.ZNX;*.abc" gives "*.znx *.ZNX *.abc *.ABC", while "*" appears once. Doubled
// separators give no empty pattern, and a null list gives an empty string.
std::string PatternsBothCases(const char* patterns) {
  std::string out;
  std::string current;
  auto flush = [&]() {
    if (current.empty()) return;
    std::string upper = current;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!out.empty()) out += ' ';
    out += current;
    if (upper != current) {
      out += ' ';
      out += upper;
    }
    current.clear();
  };
  for (const char* p = patterns ? patterns : ""; *p; ++p) {
    if (*p == ';' || *p == ' ') {
      flush();
    } else {
      current += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
  }
  flush();
  return out;
}

}  // namespace

std::vector<std::string> BuildOpenDialogArguments(const char* title,
                                                  const std::vector<FileDialogFilter>& filters) {
  std::vector<std::string> args = {"zenity", "--file-selection",
                                   std::string("--title=") + (title ? title : "")};
  for (const FileDialogFilter& filter : filters) {
    args.push_back(std::string("--file-filter=") + filter.label + " | " +
                   PatternsBothCases(filter.patterns));
  }
  return args;
}

bool RunOpenFileDialog(const char* title, const std::vector<FileDialogFilter>& filters,
                       std::string& path) {
  if (IsQuitRequested()) return false;
  std::vector<std::string> args = BuildOpenDialogArguments(title, filters);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of zenity except the copy placed on its stdout. The parent
  // closes its own write end after spawning, so read reaches end-of-file once zenity exits.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return false;
  }
  // A quit request ends the dialog, which then reads as cancelled.
  QuitEndsChild dialog(pid);
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      // A path longer than any the system accepts is no answer.
      if (output.size() + static_cast<size_t>(n) > 65536) break;
      output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Reaped even when the read stopped on an oversized answer, so no zombie is left. An interrupted
  // wait is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Both a cancel, which is a non-zero exit, and a child killed by a quit request, which is not
  // WIFEXITED, leave path untouched.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  // After trailing newlines are stripped, an inner newline means more than one line, which is not
  // taken as a path.
  if (output.empty() || output.find('\n') != std::string::npos) return false;
  path = output;
  return true;
}
