#pragma once
// For tests of the SDK and the UI kit: the process takes a locale whose decimal point is a comma,
// as an application may take its user's locale for itself, so that number text written or read
// through the C library's locale-dependent calls shows up as "1,5".

#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// The locale for as long as the object lives. Just enough of a locale to write "1,5" is built
// from source into a private folder, so the test needs no locale installed on the machine.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale() {
    char folder[] = "/tmp/comma_locale_XXXXXX";
    if (mkdtemp(folder)) mFolder = folder;
    static constexpr char kSource[] =
        "comment_char %\n"
        "escape_char /\n"
        "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
        "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
        "END LC_NUMERIC\n";
    const std::string source = mFolder + "/comma.src";
    std::ofstream(source) << kSource;
    const std::string command = "localedef -c -i '" + source + "' -f ANSI_X3.4-1968 '" + mFolder + "/comma' >/dev/null 2>&1";
    // localedef warns about the categories left out and may say so in its status.
    (void)std::system(command.c_str());
    const char* previous = std::getenv("LOCPATH");
    mHadLocPath = previous != nullptr;
    if (previous) mLocPath = previous;
    setenv("LOCPATH", mFolder.c_str(), 1);
    mPrevious = std::setlocale(LC_ALL, nullptr);
    mActive = std::setlocale(LC_ALL, "comma") != nullptr;
    // Once loaded the locale needs its folder no more. glibc's newlocale keeps the search list
    // it builds from LOCPATH, so leaving the variable set would show up as a leak in every
    // reader that takes the "C" numbers for its thread.
    RestoreLocPath();
  }
  ~ScopedCommaLocale() {
    std::setlocale(LC_ALL, mPrevious.c_str());
    if (!mFolder.empty()) nftw(mFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // False when no such locale could be built (localedef and the locales package are needed).
  bool IsActive() const { return mActive; }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }
  void RestoreLocPath() const {
    if (mHadLocPath) {
      setenv("LOCPATH", mLocPath.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }

  std::string mFolder;
  std::string mPrevious;
  std::string mLocPath;
  bool mHadLocPath = false;
  bool mActive = false;
};

inline constexpr char kNoCommaLocale[] =
    "no comma-decimal locale could be built (localedef and the locales package are needed)";

class CommaDecimalLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mLocale.IsActive()) {
      GTEST_SKIP() << kNoCommaLocale;
    }
  }

  ScopedCommaLocale mLocale;
};
