// Programs whose numbers an independent script computes: oracle/Geometry.hx plays through the
// kit's player and every value it traces is compared with numpy's (geometry_oracle.py, the same
// input generator), within 1e-9 relative or 1e-12 near zero; Booleans and NaNs exactly.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/movie_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#if defined(VISTREL_CONFORMANCE_DIR) && defined(VISTREL_PYTHON3)
const std::string kGeometryMovie = std::string(VISTREL_CONFORMANCE_DIR) + "/oracle/Geometry.swf";
const std::string kGeometryOracle = std::string(VISTREL_PYTHON3) + " " + VISTREL_SOURCE_DIR +
                                    "/uikit/orl/as3/conformance/oracle/geometry_oracle.py";
#else
const std::string kGeometryMovie;
const std::string kGeometryOracle;
#endif

std::vector<std::string> CommandLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string current;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current.push_back(char(c));
    }
  }
  pclose(pipe);
  return lines;
}

// "op i: v1 v2 ..." split at blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool Near(const std::string& movie, const std::string& oracle) {
  if (movie == oracle) return true;
  char* end = nullptr;
  const double a = std::strtod(movie.c_str(), &end);
  if (*end) return false;
  const double b = std::strtod(oracle.c_str(), &end);
  if (*end) return false;
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  const double diff = std::fabs(a - b);
  return diff <= 1e-12 || diff <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

class GeometryOracleTest : public KitTest {};

TEST_F(GeometryOracleTest, EveryResultMatchesNumpy) {
  if (kGeometryMovie.empty()) GTEST_SKIP() << "haxe or Debian's python3 is missing";
  const std::vector<std::string> expected = CommandLines(kGeometryOracle);
  ASSERT_GT(expected.size(), 1000u) << "the oracle printed too little (is python3-numpy installed?)";

  TestMoviePlayer player;
  // All the cases run in one script entry, longer than the default time limit under a sanitizer
  // build: the host lifts the limit.
  auto* control = new Orl::ActionControl;
  control->ScriptTimeLimitMs = 0;
  player.SetActionControl(control);
  control->Release();
  ASSERT_EQ(player.Open(kGeometryMovie), "");
  player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back().ends_with(": end"); }, 10);
  std::vector<std::string> lines;
  for (const std::string& line : player.Lines()) {
    // "Geometry.hx:NN: text": the text after the file and line.
    const size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  ASSERT_EQ(lines.size(), expected.size() + 1) << "the movie's log:\n" << (player.Errors().empty() ? "" : player.Errors()[0]);
  int failures = 0;
  for (size_t i = 0; i < expected.size() && failures < 10; ++i) {
    const std::vector<std::string> want = Words(expected[i]);
    const std::vector<std::string> got = Words(lines[i]);
    bool same = want.size() == got.size();
    for (size_t k = 0; same && k < want.size(); ++k) same = k < 2 ? want[k] == got[k] : Near(got[k], want[k]);
    if (!same) {
      ++failures;
      ADD_FAILURE() << "movie: " << lines[i] << "\nnumpy: " << expected[i];
    }
  }
}

}  // namespace
}  // namespace Calyxa::Testing
