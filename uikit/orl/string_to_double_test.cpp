#include "uikit/orl/string_to_double.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_comma_locale.h"
#include "uikit/orl/white_space.h"

#include <gtest/gtest.h>

#include <cmath>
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
  const Testing::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no de_DE locale and localedef could not make one";
  const int code = comma.Run([] {
    const char text[] = "1.5e3x";
    const char* end = nullptr;
    if (StringToDouble(text, &end) != 1500 || end != text + 5) return 1;
    if (StringToDouble("2,5", &end) != 2) return 2;
    return 0;
  });
  // 1: 1.5e3x misread, 2: ',' taken as a separator; 10: no locale, 11: its separator is not ','.
  EXPECT_EQ(code, 0);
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
