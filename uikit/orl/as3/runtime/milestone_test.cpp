// The haxe milestone movie as far as it can be checked before the interpreter runs it: its
// expected output is sound, and the compiled movie holds the ABC and the main symbol the host
// will start from.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

const std::string kMilestoneDir = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/conformance/programs";

std::vector<std::string> MilestoneLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every non-integral number of the expected text is written as the VM's number formatting says
// (the Python steps of the formatting oracle), so the hand-written file cannot drift from them.
TEST(HaxeMilestoneTest, ExpectedNumbersFollowTheFormattingSteps) {
  std::ifstream file(kMilestoneDir + "/Milestone.expected.txt");
  ASSERT_TRUE(file);
  const std::vector<std::string> lines = MilestoneLines(std::string(std::istreambuf_iterator<char>(file), {}));
  std::vector<std::string> numbers;
  std::string hexLines;
  for (const std::string& line : lines) {
    // haxe's trace writes "Main.hx:LINE: " before the value.
    const size_t colon = line.find(": ");
    ASSERT_EQ(line.rfind("Milestone.hx:", 0), 0u) << line;
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string value = line.substr(colon + 2);
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || d == std::floor(d)) continue;
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof(bits));
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(bits));
    hexLines += std::string(hex) + "\n";
    numbers.push_back(value);
  }
  ASSERT_FALSE(numbers.empty());
  const std::string input = testing::TempDir() + "milestone_numbers.txt";
  std::ofstream(input) << hexLines;
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/vm/testdata/number_to_string.py";
  const Calyxa::Testing::ChildResult result = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, input});
  ASSERT_EQ(result.ExitCode, 0);
  EXPECT_EQ(MilestoneLines(result.Output), numbers);
}

using HaxeMilestoneMovieTest = Calyxa::Testing::KitTest;

TEST_F(HaxeMilestoneMovieTest, MovieHoldsTheAbcAndTheMainSymbol) {
#ifndef VISTREL_HAXE_MILESTONE
  GTEST_SKIP() << "haxe is not installed";
#else
  const std::string prefix = testing::TempDir() + "milestone";
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/abc_from_swf.py";
  const Calyxa::Testing::ChildResult result =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, VISTREL_HAXE_MILESTONE, prefix});
  ASSERT_EQ(result.ExitCode, 0);
  // Character 0 is the class the host constructs for the main timeline: haxe's boot class.
  const std::vector<std::string> symbols = MilestoneLines(result.Output);
  ASSERT_EQ(symbols.size(), 1u);
  ASSERT_EQ(symbols[0].rfind("symbol 0 boot_", 0), 0u) << symbols[0];
  const std::string bootName = symbols[0].substr(9);

  std::ifstream abcFile(prefix + "0.abc", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(abcFile), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "milestone");
  AbcReader reader;
  ASSERT_TRUE(reader.ReadFile(*abc));
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string& name : {bootName, std::string("Milestone"), std::string("Counter")}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
  abc->Release();
#endif
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
