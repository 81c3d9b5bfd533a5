// The Haxe compiler's own unit suite (see cmake/HaxeUnitSuite.cmake), compiled for the SWF target
// and played through the kit's player path: the loader, a movie instance whose main timeline is
// haxe's boot class, frames advanced until utest's report arrives. The report is one trace: its
// header ends "results: ...", and the classes with a failing test method follow it, each method
// with its assertions.
//
// Until the suite runs clean, testdata/haxe_unit_known_failures.txt records what still fails: the
// methods (each with the issue that owns it), under each the exact assertion lines of the report,
// and, while the movie stops before its report, the first script error it logs. The test fails on
// anything the list does not hold, a listed method included that fails on other assertions or
// values (a new fault must not hide under a known one), and names what the list holds that now
// passes. With an empty list it asks for "ALL TESTS OK" and nothing less.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/movie_states.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {
// Named apart: the unity build puts this file beside the folder's other tests.
namespace haxe_unit {

#ifdef VISTREL_HAXE_UNIT_MOVIE
const char* const kMovie = VISTREL_HAXE_UNIT_MOVIE;
#else
const char* const kMovie = "";
#endif

// The suite's asynchronous tests wait on timers of a few hundred milliseconds at most: at the
// movie's frame rate a few thousand frames cover them many times over. The seconds bound a run
// that the sanitizers slow down.
constexpr int kFrameBudget = 6000;
constexpr double kSecondsBudget = 400;

const char* const kResults = "results: ";
const char* const kAllOk = "results: ALL TESTS OK (success: true)";
const char* const kBlocked = "blocked: ";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// utest's report: the header ("assertations: N" ... "execution time: S", a blank line, the results
// line), then each class with a failing method at the margin, its methods indented by two spaces
// ("name: ERROR .F"), their assertions by four.
struct Report {
  bool complete = false;
  std::map<std::string, std::string> counts;
  std::string results;
  std::map<std::string, std::string> failing;  // "class.method" -> its lines
  std::map<std::string, std::string> assertions;  // "class.method" -> its assertion lines only
  // The failed and erring assertions the method lines mark ("name: FAILURE ..F.E": one letter an
  // assertion), which add up to the header's failures and errors when no line went missing.
  long marked = 0;
};

Report ReadReport(const std::vector<std::string>& lines) {
  Report report;
  size_t i = 0;
  while (i < lines.size() && !StartsWith(lines[i], kResults)) ++i;
  if (i == lines.size()) return report;
  report.complete = true;
  report.results = lines[i];
  for (size_t k = i, seen = 0; k-- > 0 && seen < 8;) {
    if (lines[k].empty()) continue;
    ++seen;
    const size_t colon = lines[k].find(": ");
    const std::string key = lines[k].substr(0, colon == std::string::npos ? 0 : colon);
    if (!key.empty() && key.find_first_not_of("abcdefghijklmnopqrstuvwxyz ") == std::string::npos) {
      report.counts[key] = lines[k].substr(colon + 2);
    }
  }
  std::string cls, method;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line[0] != ' ') {
      cls = line;
      method.clear();
    } else if (line.size() > 2 && line[2] != ' ') {
      method = cls + "." + line.substr(2, line.find(':') - 2);
      report.failing[method] = cls + "." + line.substr(2) + "\n";
      const size_t status = line.find(": ");
      const size_t marks = status == std::string::npos ? std::string::npos : line.find(' ', status + 2);
      if (marks != std::string::npos) {
        for (size_t k = marks + 1; k < line.size(); ++k) report.marked += line[k] == 'F' || line[k] == 'E';
      }
    } else if (!method.empty()) {
      report.failing[method] += line + "\n";
      report.assertions[method] += line + "\n";
    }
  }
  return report;
}

struct KnownFailures {
  std::string blocked;  // the first script error of a run that stops before its report
  std::map<std::string, std::string> methods;  // "class.method" -> its assertion lines, as reported
};

// The report's text with every byte that is not part of well-formed UTF-8 written as \xNN: the
// list is a UTF-8 file, and a text may hold a surrogate half as its own three-byte sequence.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(i);
    size_t size = lead < 0x80                   ? 1
                  : lead >= 0xC2 && lead < 0xE0 ? 2
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4
                                                : 0;
    for (size_t k = 1; k < size; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) size = 0;
    }
    const unsigned second = byte(i + 1);
    // Overlong three- and four-byte forms, surrogates, and values past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90)) {
      size = 0;
    }
    if (size == 0) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      out += escaped;
      ++i;
    } else {
      out.append(text, i, size);
      i += size;
    }
  }
  return out;
}

// The lines of `text` (each ending in a line end) that `other` does not hold, in their order.
std::string LinesMissingFrom(const std::string& text, const std::string& other) {
  std::istringstream others(other);
  std::multiset<std::string> held;
  for (std::string line; std::getline(others, line);) held.insert(line);
  std::istringstream lines(text);
  std::string missing;
  for (std::string line; std::getline(lines, line);) {
    const auto found = held.find(line);
    if (found == held.end()) {
      missing += line + "\n";
    } else {
      held.erase(found);
    }
  }
  return missing;
}

// A method line names the method (then, after blanks, what fails and who owns it); the lines under
// it indented by four spaces are its assertion lines, as the report writes them.
KnownFailures ReadKnownFailures(const std::string& path) {
  KnownFailures known;
  std::ifstream file(path);
  std::string method;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (StartsWith(line, "    ") && !method.empty()) {
      known.methods[method] += line + "\n";
    } else if (StartsWith(line, kBlocked)) {
      known.blocked = line.substr(std::string(kBlocked).size());
      method.clear();
    } else {
      method = line.substr(0, line.find_first_of(" \t"));
      known.methods[method];
    }
  }
  return known;
}

std::string Join(const std::vector<std::string>& lines, size_t from = 0) {
  std::string all;
  for (size_t i = from; i < lines.size(); ++i) all += "  " + lines[i] + "\n";
  return all;
}

// The movie's first script error (the log also holds the loader's warnings, which start otherwise).
std::string FirstScriptError(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) {
    const size_t colon = error.find(": Error #");
    if (colon != std::string::npos && error.find(' ') > colon) return error;
  }
  return "";
}

class HaxeUnitSuiteTest : public KitTest {};

TEST_F(HaxeUnitSuiteTest, RunsToAllTestsOk) {
  if (std::string(kMovie).empty()) GTEST_SKIP() << "haxe or the suite's folder ../shared/haxe-unit is missing";
  ASSERT_TRUE(std::filesystem::exists(kMovie)) << kMovie;
  const std::string listPath = std::string(VISTREL_TESTDATA_DIR) + "/haxe_unit_known_failures.txt";
  ASSERT_TRUE(std::filesystem::exists(listPath)) << listPath;
  const KnownFailures known = ReadKnownFailures(listPath);

  TestMoviePlayer player;
  const auto start = std::chrono::steady_clock::now();
  // The suite runs in one script entry, longer than the default time limit under a sanitizer
  // build: the host lifts the limit.
  auto* control = new Orl::ActionControl;
  control->ScriptTimeLimitMs = 0;
  player.SetActionControl(control);
  control->Release();
  ASSERT_EQ(player.Open(kMovie), "");
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  size_t scanned = 0;
  bool ended = false;
  int frames = 0;
  player.PlayUntil(
      [&] {
        ++frames;
        for (; scanned < player.Lines().size(); ++scanned) {
          if (StartsWith(player.Lines()[scanned], kResults)) ended = true;
        }
        return ended || seconds() > kSecondsBudget;
      },
      kFrameBudget);
  const double wall = seconds();
  std::printf("haxe unit suite: %zu lines in %d frames, %.2f s from load to the end\n", player.Lines().size(), frames,
              wall);

  // VISTREL_HAXE_UNIT_LINES=<file> keeps every line the movie traced, for tracing what a listed method fails on.
  if (const char* keep = std::getenv("VISTREL_HAXE_UNIT_LINES")) {
    std::ofstream out(keep);
    for (const std::string& line : player.Lines()) out << line << "\n";
  }
  Report report = ReadReport(player.Lines());
  if (!report.complete) {
    const std::string first = FirstScriptError(player.Errors());
    const std::string tail = Join(player.Lines(), player.Lines().size() > 40 ? player.Lines().size() - 40 : 0);
    ASSERT_FALSE(known.blocked.empty()) << "no report after " << wall << " s and " << frames
                                        << " frames; the movie's last lines:\n"
                                        << tail << "the movie's log:\n"
                                        << Join(player.Errors());
    EXPECT_EQ(first, known.blocked) << "the run stops before its report at another error than the recorded one;"
                                    << " the movie's last lines:\n"
                                    << tail << "the movie's log:\n"
                                    << Join(player.Errors());
    std::printf("haxe unit suite: stopped before its report at the recorded error \"%s\"\n", first.c_str());
    return;
  }
  for (const auto& [name, value] : report.counts) std::printf("  %s: %s\n", name.c_str(), value.c_str());
  if (!known.blocked.empty()) {
    std::printf("haxe unit suite: the recorded blocking error \"%s\" no longer stops the run: remove it\n",
                known.blocked.c_str());
  }
  // A trace that holds a NUL byte loses the rest of its piece on the way to the log: the lines
  // lost with it could hide a failing method.
  const long counted = std::atol(report.counts["failures"].c_str()) + std::atol(report.counts["errors"].c_str());
  EXPECT_EQ(report.marked, counted) << "the report's method lines mark another number of failed assertions than its header"
                                    << " counts: lines of the report went missing";
  std::string unexpected;
  for (const auto& [method, lines] : report.failing) {
    const auto listed = known.methods.find(method);
    if (listed == known.methods.end()) {
      unexpected += lines;
    } else {
      const std::string given = Printable(report.assertions[method]);
      if (given != listed->second) {
        ADD_FAILURE() << method << " fails on other assertions than the list records under it (or in another order)\n"
                      << "lines the run gives that the list does not hold:\n"
                      << LinesMissingFrom(given, listed->second) << "lines the list holds that the run no longer gives:\n"
                      << LinesMissingFrom(listed->second, given);
      }
    }
  }
  for (const auto& [method, lines] : known.methods) {
    if (!report.failing.count(method)) std::printf("haxe unit suite: %s passes now: remove it from the list\n", method.c_str());
  }
  EXPECT_EQ(unexpected, "") << "test methods that fail and are not in " << listPath << " (each with its assertions)\n"
                            << "the movie's log:\n"
                            << Join(player.Errors());
  if (known.methods.empty()) {
    EXPECT_EQ(report.results, kAllOk);
    EXPECT_EQ(report.counts["errors"], "0");
    EXPECT_EQ(report.counts["failures"], "0");
  }
}

}  // namespace haxe_unit
}  // namespace
}  // namespace Calyxa::Testing
