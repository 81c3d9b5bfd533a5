#pragma once
// For tests: the process takes a locale whose decimal point is a comma, as an application may
// take its user's locale for itself, so that number text written or read through the C
// library's locale-dependent calls shows up as "1,5".

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "sdk/foundation/znx_test_folder.h"

// The locale for as long as the object lives. Just enough of a locale to write "1,5" is built
// from source into a private folder, so the test needs no locale installed on the machine.
class ZnxScopedCommaLocale {
 public:
  ZnxScopedCommaLocale() {
    static constexpr char kSource[] =
        "comment_char %\n"
        "escape_char /\n"
        "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
        "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
        "END LC_NUMERIC\n";
    const std::string source = mFolder.WriteFile("comma.src", kSource);
    const std::string command = "localedef -c -i '" + source + "' -f ANSI_X3.4-1968 '" +
                                mFolder.Sub("comma") + "' >/dev/null 2>&1";
    // localedef warns about the categories left out and may say so in its status.
    (void)std::system(command.c_str());
    const char* previous = std::getenv("LOCPATH");
    mHadLocPath = previous != nullptr;
    if (previous) mLocPath = previous;
    setenv("LOCPATH", mFolder.Path(), 1);
    mPrevious = std::setlocale(LC_ALL, nullptr);
    mActive = std::setlocale(LC_ALL, "comma") != nullptr;
    // Once loaded the locale needs its folder no more. glibc's newlocale keeps the search list
    // it builds from LOCPATH, so leaving the variable set would show up as a leak in every
    // reader that takes the "C" numbers for its thread.
    RestoreLocPath();
  }
  ~ZnxScopedCommaLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
  ZnxScopedCommaLocale(const ZnxScopedCommaLocale&) = delete;
  ZnxScopedCommaLocale& operator=(const ZnxScopedCommaLocale&) = delete;

  // False when no such locale could be built (localedef and the locales package are needed).
  bool IsActive() const { return mActive; }

 private:
  void RestoreLocPath() const {
    if (mHadLocPath) {
      setenv("LOCPATH", mLocPath.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }

  ZnxTestFolder mFolder;
  std::string mPrevious;
  std::string mLocPath;
  bool mHadLocPath = false;
  bool mActive = false;
};

inline constexpr char kZnxNoCommaLocale[] =
    "no comma-decimal locale could be built (localedef and the locales package are needed)";

class ZnxCommaDecimalLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mLocale.IsActive()) {
      GTEST_SKIP() << kZnxNoCommaLocale;
    }
  }

  ZnxScopedCommaLocale mLocale;
};
