#include "platform/window/message_box.h"

#include <SDL2/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/display_presence.h"
#include "platform/window/platform_window.h"
#include "platform/window/quit_request.h"

extern char** environ;

namespace {

// SDL shows its box from a forked copy of the calling process. A fork of the viewer, whose GL
// driver runs threads of its own, can hang for good on a lock one of them held at the fork, and
// a copy outlives the viewer when that is killed, holding whatever the viewer inherited (a test
// runner's output pipe). So the viewer starts a new copy of its program instead: it has no other
// thread when SDL forks it, and it ends when the viewer does.
constexpr const char kBoxArgument[] = "--show-error-box";
// The process id of the viewer that asked, so a scene file named like the argument above is
// never taken for a request.
constexpr const char kBoxParentVariable[] = "VISTREL_ERROR_BOX_PARENT";

std::atomic<bool> gBoxProcessAvailable{false};

// Shows the box from this process; true once the user closed it.
bool ShowInThisProcess(SDL_Window* window, const char* message) {
  if (IsQuitRequested() || !CanShowAMessageBox()) return false;
  // A quit request ends SDL's forked copy, and the box then counts as not shown.
  QuitEndsNewChildren box;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message, window) == 0;
}

// Shows the box from a new copy of this program; true once the user closed it.
bool ShowInBoxProcess(const char* message) {
  if (IsQuitRequested()) return false;
  std::string parent = std::string(kBoxParentVariable) + "=" + std::to_string(getpid());
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kBoxParentVariable, sizeof kBoxParentVariable - 1) != 0 ||
        (*e)[sizeof kBoxParentVariable - 1] != '=') {
      env.push_back(*e);
    }
  }
  env.push_back(parent.data());
  env.push_back(nullptr);
  std::string program = "vistrel", argument = kBoxArgument, text = message;
  char* argv[] = {program.data(), argument.data(), text.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input, output and error only: nothing else the viewer holds goes with the box.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  {
    QuitEndsChild box(pid);
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void EndBoxProcessGroup(int) { kill(0, SIGKILL); }

}  // namespace

void ShowErrorMessageBox(const PlatformWindow* owner, const char* text) {
  const char* message = text ? text : "";
  const bool shown = gBoxProcessAvailable.load()
                         ? ShowInBoxProcess(message)
                         : ShowInThisProcess(owner ? owner->GetSdlWindow() : nullptr, message);
  // A box that could not open, or that a quit request ended, leaves its text on stderr.
  if (!shown) std::fprintf(stderr, "Error: %s\n", message);
}

bool RunAsMessageBoxProcess(int argc, char** argv, int& exitCode) {
  const char* parent = std::getenv(kBoxParentVariable);
  if (argc != 3 || !argv[1] || std::strcmp(argv[1], kBoxArgument) != 0 || !parent ||
      std::atoi(parent) <= 0) {
    gBoxProcessAvailable.store(true);
    return false;
  }
  // The box goes with the viewer: when it ends, this process is asked to quit, which ends the
  // box. A viewer that ended before this line is seen as a changed parent.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != static_cast<pid_t>(std::atoi(parent))) {
    exitCode = 1;
    return true;
  }
  // A quit request (the viewer's, or the signal sent when it ended) ends this process with
  // everything it started: SDL's forked copy, or a dialog program SDL runs in its place.
  setpgid(0, 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = EndBoxProcessGroup;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  // With its video driver started, SDL shows the box that driver draws and nothing else; without
  // it, SDL would try one box after another, and a box ended by a quit request would be
  // followed by the next.
  bool shown = false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    shown = ShowInThisProcess(nullptr, argv[2]);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Quit();
  exitCode = shown ? 0 : 1;
  return true;
}
