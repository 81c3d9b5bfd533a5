#include "platform/window/quit_request.h"

#include <SDL2/SDL_hints.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the signal handler needs lock-free flags");

std::atomic<bool> gQuitRequested{false};
// The process the handlers were installed for. A copy made by fork (a library's dialog process)
// inherits them and takes the signal's default action instead.
std::atomic<pid_t> gOwner{0};
std::atomic<pid_t> gDialogChild{0};
// The thread whose new children a quit ends (0 for none), and the children it had before.
constexpr int kMaxKnownChildren = 256;
pid_t gKnownChildren[kMaxKnownChildren];
int gKnownChildCount = 0;
std::atomic<pid_t> gWatchedThread{0};

// From here to the handler, only calls that a signal handler may make: no allocation, no stdio.

// "/proc/self/task/<tid>/children": the children that one thread started and that still run.
void ChildrenListPath(pid_t thread, char (&path)[64]) {
  static const char kPrefix[] = "/proc/self/task/";
  static const char kSuffix[] = "/children";
  size_t n = 0;
  for (size_t i = 0; kPrefix[i]; ++i) path[n++] = kPrefix[i];
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + thread % 10);
    thread /= 10;
  } while (thread > 0 && count < 16);
  while (count > 0) path[n++] = digits[--count];
  for (size_t i = 0; kSuffix[i]; ++i) path[n++] = kSuffix[i];
  path[n] = '\0';
}

// Calls visit with each child of the thread; false when the kernel does not list them.
template <typename Visit>
bool ForEachChild(pid_t thread, Visit visit) {
  char path[64];
  ChildrenListPath(thread, path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  pid_t pid = 0;
  bool inNumber = false;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        visit(pid);
        pid = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber) visit(pid);
  close(fd);
  return true;
}

bool IsKnownChild(pid_t child) {
  for (int i = 0; i < gKnownChildCount; ++i) {
    if (gKnownChildren[i] == child) return true;
  }
  return false;
}

void OnQuitSignal(int signal) {
  const int savedErrno = errno;
  if (getpid() != gOwner.load()) {
    // Blocked while this handler runs, so the raised signal ends the process on return.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
    errno = savedErrno;
    return;
  }
  gQuitRequested.store(true);
  if (pid_t dialog = gDialogChild.load(); dialog > 0) kill(dialog, SIGTERM);
  if (pid_t thread = gWatchedThread.load(); thread > 0) {
    ForEachChild(thread, [](pid_t child) {
      if (!IsKnownChild(child)) kill(child, SIGTERM);
    });
  }
  errno = savedErrno;
}

}  // namespace

void InstallQuitRequestHandlers() {
  const pid_t self = getpid();
  if (gOwner.exchange(self) == self) return;
  // SDL would otherwise turn the signals into a quit event, which nothing reads while a modal
  // dialog runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT}) {
    // A signal the process was started with ignored (a background job's Ctrl+C) stays ignored.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool IsQuitRequested() { return gQuitRequested.load(); }

bool TakeQuitRequest() { return gQuitRequested.exchange(false); }

QuitEndsChild::QuitEndsChild(pid_t pid) {
  gDialogChild.store(pid);
  // A request that came while the child was being started.
  if (IsQuitRequested() && pid > 0) kill(pid, SIGTERM);
}

QuitEndsChild::~QuitEndsChild() { gDialogChild.store(0); }

QuitEndsNewChildren::QuitEndsNewChildren() {
  const pid_t thread = gettid();
  gKnownChildCount = 0;
  bool complete = true;
  const bool listed = ForEachChild(thread, [&complete](pid_t child) {
    if (gKnownChildCount < kMaxKnownChildren) {
      gKnownChildren[gKnownChildCount++] = child;
    } else {
      complete = false;
    }
  });
  // Without a complete list, new children cannot be told from old ones: none is ended.
  if (listed && complete) gWatchedThread.store(thread);
}

QuitEndsNewChildren::~QuitEndsNewChildren() { gWatchedThread.store(0); }
