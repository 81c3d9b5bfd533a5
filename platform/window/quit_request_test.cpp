#include "platform/window/quit_request.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

pid_t StartSleeper() {
  char program[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {program, seconds, nullptr};
  pid_t pid = -1;
  return posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// A signal ends the dialog processes started while a dialog runs, and only those; the request
// stays until taken.
TEST(QuitRequestTest, EndsOnlyTheChildrenOfTheDialog) {
  InstallQuitRequestHandlers();
  TakeQuitRequest();
  const pid_t older = StartSleeper();
  ASSERT_GT(older, 0);
  int status = 0;
  {
    QuitEndsNewChildren dialog;
    const pid_t box = StartSleeper();
    ASSERT_GT(box, 0);
    raise(SIGTERM);
    EXPECT_TRUE(IsQuitRequested());
    ASSERT_EQ(waitpid(box, &status, 0), box);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  }
  {
    const pid_t chosen = StartSleeper();
    ASSERT_GT(chosen, 0);
    QuitEndsChild dialog(chosen);
    raise(SIGINT);
    ASSERT_EQ(waitpid(chosen, &status, 0), chosen);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  }
  // Outside a dialog a request ends no child.
  raise(SIGTERM);
  EXPECT_EQ(waitpid(older, &status, WNOHANG), 0) << "a child from before the dialog was ended";
  kill(older, SIGKILL);
  waitpid(older, &status, 0);
  EXPECT_TRUE(TakeQuitRequest());
  EXPECT_FALSE(IsQuitRequested());
  // Ctrl+C ends the rest of this test program as usual.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace
