#pragma once
// SIGTERM and SIGINT as a request to quit. The handler only records the request, so the main
// loop ends at its next turn; and because a modal dialog keeps the loop from turning, it also
// ends the dialog's child process, so that the dialog returns and the request is seen.
#include <sys/types.h>

// Installs the handlers for this process (again after a fork) and keeps SDL from installing its
// own. Must come before SDL starts.
void InstallQuitRequestHandlers();

// True once a quit was requested. Take also clears the request.
bool IsQuitRequested();
bool TakeQuitRequest();

// While it lives, a quit request also ends the given child process (a dialog we started).
class QuitEndsChild {
 public:
  explicit QuitEndsChild(pid_t pid);
  ~QuitEndsChild();
  QuitEndsChild(const QuitEndsChild&) = delete;
  QuitEndsChild& operator=(const QuitEndsChild&) = delete;
};

// While it lives, a quit request also ends every child process that the calling thread starts
// meanwhile: a dialog that a library runs in a process of its own, whose id we never learn.
// Children that existed before are left alone.
class QuitEndsNewChildren {
 public:
  QuitEndsNewChildren();
  ~QuitEndsNewChildren();
  QuitEndsNewChildren(const QuitEndsNewChildren&) = delete;
  QuitEndsNewChildren& operator=(const QuitEndsNewChildren&) = delete;
};
