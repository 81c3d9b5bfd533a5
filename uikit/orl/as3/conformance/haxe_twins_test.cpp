// Each haxe twin case (a testdata/haxe/<case>/Main.hx below uikit/) plays as a compiled movie
// through the kit's player path; its trace lines must agree with its twin's: node running the same
// program compiled to JavaScript, a Python model, or written lines (see cmake/HaxeTwins.cmake).
// compare_traces.py decides, so that the rules for numbers live in one place.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const char* const kCaseList = VISTREL_TWIN_CASES;
const char* const kCaseDir = VISTREL_TWIN_DIR;
const char* const kCompare = VISTREL_TWIN_COMPARE;
const char* const kPython = VISTREL_TWIN_PYTHON;
#else
const char* const kCaseList = "";
const char* const kCaseDir = "";
const char* const kCompare = "";
const char* const kPython = "";
#endif

// The cases trace in their first frames, or a few frames later for timers: a case still short of
// its twin's lines after this many frames has lost its way.
constexpr int kTwinFrameBudget = 240;

struct TwinCase {
  std::string name;
  bool js = false;  // the twin is node's run (its numbers are rewritten), else lines in the VM's spelling
};

void PrintTo(const TwinCase& twin, std::ostream* out) { *out << twin.name; }

std::vector<TwinCase> Cases() {
  std::vector<TwinCase> cases;
  std::istringstream in(kCaseList);
  for (std::string entry; std::getline(in, entry, ',');) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    cases.push_back({entry.substr(0, equals), entry.substr(equals + 1) == "js"});
  }
  return cases;
}

std::string ReadTwinFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class HaxeTwinsTest : public KitTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(HaxeTwinsTest, MovieTracesWhatItsTwinTraces) {
  const TwinCase& twin = GetParam();
  const std::string dir = std::string(kCaseDir) + "/" + twin.name;
  const std::string expected = ReadTwinFile(dir + "/expected.txt");
  const size_t want = size_t(std::count(expected.begin(), expected.end(), '\n'));
  ASSERT_GT(want, 0u) << "the twin of " << twin.name << " printed nothing";

  TestMoviePlayer player;
  ASSERT_EQ(player.Open(dir + "/t.swf"), "");
  player.PlayUntil([&] { return player.Lines().size() >= want; }, kTwinFrameBudget);

  const std::string movieLines = dir + "/movie.txt";
  {
    std::ofstream out(movieLines, std::ios::binary | std::ios::trunc);
    for (const std::string& line : player.Lines()) out << line << '\n';
    ASSERT_TRUE(out.good()) << "cannot write " << movieLines;
  }
  std::vector<std::string> args = {kPython, kCompare, movieLines, dir + "/expected.txt"};
  if (twin.js) args.push_back("--js");
  const ChildResult result = RunChildProcess(args);
  std::string log;
  for (const std::string& error : player.Errors()) log += "  " + error + "\n";
  EXPECT_EQ(result.ExitCode, 0) << twin.name << ": " << result.Output << "the movie's log:\n" << log;
}

// The comparing script itself: it must let the spellings of one number agree and nothing else.
TEST(CompareTracesTest, RewritesOnlyJavaScriptsNumbersAndBoundsTheApproximateLines) {
  if (std::string(kCompare).empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  struct Row {
    const char* movie;
    const char* twin;
    bool js;
    bool agree;
  } rows[] = {
      {"M.hx:1: 0.3", "M.hx:1: 0.30000000000000004", true, true},
      {"M.hx:1: 0.3", "M.hx:1: 0.30000000000000004", false, false},
      {"M.hx:1: 1e-7 1e+21 0.000001234", "M.hx:1: 1e-7 1e+21 0.000001234", true, true},
      {"M.hx:1: 1.797693134862316e+308", "M.hx:1: 1.7976931348623157e+308", true, true},
      // Texts that only look like numbers are not JavaScript's spelling of one: left as they are.
      {"M.hx:1: 1e3 2.50", "M.hx:1: 1e3 2.50", true, true},
      {"M.hx:1: 1000 2.5", "M.hx:1: 1e3 2.50", true, false},
      // A "~" line's numbers may differ by a few units in the last place, nothing else may.
      {"M.hx:1: ~1.557407724654902 x", "M.hx:1: ~1.5574077246549023 x", true, true},
      {"M.hx:1: ~1.557407724654903 x", "M.hx:1: ~1.5574077246549023 x", true, true},
      {"M.hx:1: ~1.557407724654911 x", "M.hx:1: ~1.5574077246549023 x", true, false},
      {"M.hx:1: ~1.557407724654902 y", "M.hx:1: ~1.5574077246549023 x", true, false},
      {"M.hx:1: 1.557407724654903", "M.hx:1: 1.5574077246549023", true, false},
      {"M.hx:1: ~NaN Infinity", "M.hx:1: ~NaN Infinity", true, true},
      {"M.hx:1: ~Infinity", "M.hx:1: ~1.7976931348623157e+308", true, false},
      {"M.hx:1: a\nM.hx:2: b", "M.hx:1: a", true, false},
      {"M.hx:1: a", "M.hx:1: a\nM.hx:2: b", true, false},
  };
  const std::string dir = std::string(kCaseDir) + "/compare_rows";
  std::filesystem::create_directories(dir);
  for (const Row& row : rows) {
    std::ofstream(dir + "/movie.txt", std::ios::trunc) << row.movie << '\n';
    std::ofstream(dir + "/twin.txt", std::ios::trunc) << row.twin << '\n';
    std::vector<std::string> args = {kPython, kCompare, dir + "/movie.txt", dir + "/twin.txt"};
    if (row.js) args.push_back("--js");
    const ChildResult result = RunChildProcess(args);
    EXPECT_EQ(result.ExitCode, row.agree ? 0 : 1) << row.movie << " | " << row.twin << "\n" << result.Output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HaxeTwinsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TwinCase>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HaxeTwinsTest);

}  // namespace
}  // namespace Calyxa::Testing
