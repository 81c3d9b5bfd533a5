// Each haxe program of programs/ plays as a compiled movie through the kit's player path and
// must print, line for line, what haxe's own interpreter prints for it: a second, independent
// implementation of the language decides what is right.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/vm/tracer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_PROGRAMS
const char* const kProgramList = VISTREL_CONFORMANCE_PROGRAMS;
const char* const kProgramDir = VISTREL_CONFORMANCE_DIR;
#else
const char* const kProgramList = "";
const char* const kProgramDir = "";
#endif

// Every program ends by tracing this, so that the player knows when to stop.
const char* const kLastLine = ": end";
// A program that is still short of its last line after this many frames has lost its way: the
// programs trace everything in their first frames.
constexpr int kFrameBudget = 120;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty() || separator == '\n') parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> ProgramNames() { return Split(kProgramList, ','); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "  " + line + "\n";
  return all;
}

// Sets TZ while it lives and restores what was there.
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

class ConformanceTest : public KitTest, public ::testing::WithParamInterface<std::string> {};

void CheckProgram(const std::string& name) {
  std::ifstream file(std::string(kProgramDir) + "/" + name + ".expected.txt");
  ASSERT_TRUE(file) << "no expected text for " << name;
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<std::string> expected = Split(text.str(), '\n');
  ASSERT_FALSE(expected.empty()) << "haxe's interpreter printed nothing for " << name;

  // A program written for a time zone plays in it, as haxe's interpreter ran it.
  std::ifstream zoneFile(std::string(kProgramDir) + "/" + name + ".tz");
  std::string zone;
  std::optional<ZoneScope> inZone;
  if (zoneFile && std::getline(zoneFile, zone) && !zone.empty()) inZone.emplace(zone);

  TestMoviePlayer player;
  ASSERT_EQ(player.Open(std::string(kProgramDir) + "/" + name + ".swf"), "");
  const size_t want = expected.size();
  player.PlayUntil([&] { return player.Lines().size() >= want || (!player.Lines().empty() && EndsWith(player.Lines().back(), kLastLine)); },
                   kFrameBudget);
  const std::vector<std::string>& lines = player.Lines();
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i >= lines.size()) {
      FAIL() << name << ": the movie stopped after " << lines.size() << " lines; line " << i + 1 << " should be\n  "
             << expected[i] << "\nthe movie's log:\n"
             << Join(player.Errors());
    }
    if (lines[i] != expected[i]) {
      FAIL() << name << ": line " << i + 1 << " differs\n  movie: " << lines[i] << "\n  haxe:  " << expected[i]
             << "\nthe movie's log:\n"
             << Join(player.Errors());
    }
  }
  EXPECT_EQ(lines.size(), expected.size()) << name << " printed more than haxe:\n" << Join(lines);
}

TEST_P(ConformanceTest, PrintsWhatHaxesInterpreterPrints) { CheckProgram(GetParam()); }

// The translator's folding and typed forms (calls by method-table position, slots by number,
// typed arithmetic) change how fast a program runs, never what it prints.
TEST_P(ConformanceTest, PrintsTheSameWithoutFoldingOrTypedForms) {
  // Put back however the check ends (a failure returns early).
  struct Off {
    Off() : saved(Orl::AS3::Tracer::GetOptions()) { Orl::AS3::Tracer::GetOptions() = Orl::AS3::TracerOptions{false, false}; }
    ~Off() { Orl::AS3::Tracer::GetOptions() = saved; }
    Orl::AS3::TracerOptions saved;
  } off;
  CheckProgram(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Programs, ConformanceTest, ::testing::ValuesIn(ProgramNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConformanceTest);

}  // namespace
}  // namespace Calyxa::Testing
