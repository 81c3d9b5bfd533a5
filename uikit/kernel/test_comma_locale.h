#pragma once
// Test helper: runs code in a child process under a C locale whose decimal separator is ','
// (the installed German one, or one that localedef makes, which takes seconds: it is kept in the
// build folder for the next test). A made locale is read through LOCPATH, which the C library
// keeps for good once read: hence the child.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace Calyxa::Testing {

// Exit codes of RunUnderCommaLocale beside the body's own (which should stay below 10).
constexpr int kNoCommaLocale = 10;
constexpr int kSeparatorIsNotComma = 11;

class CommaLocale {
 public:
  CommaLocale() : folder_("calyxa_locale") {
    if (locale_t installed = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0))) {
      freelocale(installed);
      available_ = true;
      return;
    }
#ifdef VISTREL_BINARY_DIR
    const std::string kept = std::string(VISTREL_BINARY_DIR) + "/test_locales";
    if (access((kept + "/de_DE.UTF-8/LC_NUMERIC").c_str(), R_OK) == 0) {
      localePath_ = kept;
      available_ = true;
      return;
    }
#endif
    made_ = folder_.Path() + "/de_DE.UTF-8";
    available_ = RunChildProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", made_}).ExitCode == 0;
    localePath_ = folder_.Path();
#ifdef VISTREL_BINARY_DIR
    // Another test may have kept one meanwhile: then this one stays where it was made.
    if (available_ && RunChildProcess({"mkdir", "-p", kept}).ExitCode == 0 &&
        std::rename(made_.c_str(), (kept + "/de_DE.UTF-8").c_str()) == 0) {
      made_.clear();
      localePath_ = kept;
    }
#endif
  }
  ~CommaLocale() {
    if (!made_.empty()) RunChildProcess({"rm", "-rf", made_});
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // Whether there is such a locale; a test without one skips.
  bool Available() const { return available_; }

  // Runs `body` (returning an exit code) in a forked child whose thread uses the locale; the
  // child's exit code, or -1 when it did not exit normally.
  template <typename Body>
  int Run(Body body) const {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (!localePath_.empty()) setenv("LOCPATH", localePath_.c_str(), 1);
      const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
      if (!comma) _exit(kNoCommaLocale);
      uselocale(comma);
      if (std::string(localeconv()->decimal_point) != ",") _exit(kSeparatorIsNotComma);
      _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  TestFolder folder_;
  std::string made_;        // made here, removed with the helper
  std::string localePath_;  // LOCPATH for a made locale; empty for an installed one
  bool available_ = false;
};

}  // namespace Calyxa::Testing
