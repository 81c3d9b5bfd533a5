#include "uikit/orl/string_to_double.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/orl/white_space.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

TEST(StringToDouble, ReadsLikeTheCLibraryInTheCLocale) {
  const struct {
    const char* text;
    double value;
    size_t consumed;
  } cases[] = {
      {"1.5e3x", 1500, 5},  {"  -2.25", -2.25, 7}, {"+.5", 0.5, 3},     {"7.", 7, 2},      {"1e", 1, 1},
      {"0x1A", 26, 4},      {"abc", 0, 0},         {"", 0, 0},          {"-", 0, 0},       {"\t\n42,5", 42, 4},
      {"1e400", HUGE_VAL, 5}, {"-INF", -HUGE_VAL, 4}, {"Infinity!", HUGE_VAL, 8}, {"infin", HUGE_VAL, 3},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(StringToDouble(c.text, &end), c.value) << c.text;
    EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
  }
  const char* end = nullptr;
  EXPECT_TRUE(std::isnan(StringToDouble("nan(x)", &end)));
  EXPECT_EQ(StringToDouble(nullptr, &end), 0);
  // A text longer than any copy buffer is read in place.
  std::string longText = "3." + std::string(2000, '1') + "x";
  EXPECT_NEAR(StringToDouble(longText.c_str(), &end), 3.11111111111111, 1e-12);
  EXPECT_EQ(*end, 'x');
}

TEST(StringToDouble, IgnoresALocaleWithADecimalComma) {
  // A locale whose decimal separator is ',': the installed German one, or one made with
  // localedef into the test's folder. Such a locale is read through LOCPATH, which the C library
  // keeps for good, so it is used in a child process.
  Testing::TestFolder folder("calyxa_locale");
  std::string made;
  if (locale_t installed = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0))) {
    freelocale(installed);
  } else {
    made = folder.Path() + "/de_DE.UTF-8";
    const Testing::ChildResult built = Testing::RunChildProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", made});
    if (built.ExitCode != 0) GTEST_SKIP() << "no de_DE locale and localedef could not make one";
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!made.empty()) setenv("LOCPATH", folder.Path().c_str(), 1);
    const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
    if (!comma) _exit(10);
    uselocale(comma);
    if (std::string(localeconv()->decimal_point) != ",") _exit(11);
    const char text[] = "1.5e3x";
    const char* end = nullptr;
    if (StringToDouble(text, &end) != 1500 || end != text + 5) _exit(12);
    if (StringToDouble("2,5", &end) != 2) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: no locale, 11: its separator is not ',', 12: 1.5e3x misread, 13: ',' taken as a separator.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  if (!made.empty()) Testing::RunChildProcess({"rm", "-rf", made});
}

TEST(IsWhiteSpace, TheSetAndHowItDiffersFromPython) {
  EXPECT_FALSE(IsWhiteSpace(0x00A0));
  EXPECT_TRUE(IsWhiteSpace(0x2007));
  EXPECT_TRUE(IsWhiteSpace(0x001F));
  // Over the whole Basic Multilingual Plane against Python's str.isspace(): they differ exactly
  // at the two no-break spaces and at U+180E, which Unicode no longer counts as a space.
  const Testing::ChildResult python = Testing::RunChildProcess(
      {Testing::Python3(), "-c",
       "print(' '.join('%x' % c for c in range(0x10000) if chr(c).isspace()))"});
  ASSERT_EQ(python.ExitCode, 0) << "python3 could not run";
  std::vector<bool> isSpace(0x10000, false);
  std::istringstream codes(python.Output);
  std::string hex;
  while (codes >> hex) isSpace[std::stoul(hex, nullptr, 16)] = true;
  std::vector<unsigned> differ;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (IsWhiteSpace(uint16_t(c)) != isSpace[c]) differ.push_back(c);
  }
  EXPECT_EQ(differ, (std::vector<unsigned>{0x00A0, 0x180E, 0x202F}));
}

}  // namespace
}  // namespace Calyxa
