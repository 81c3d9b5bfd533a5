// Linked into every test program. Under CI (the environment's CI set to anything but "", "0" or
// "false") a skipped test fails its program: a skip there means a package that
// tools/install-deps.sh installs is missing, or a check that never ran, and must not pass as a
// success. Only skips whose message begins with the machine-skip text (for what the machine
// itself withholds; platform/machine_skip_test_support.h) are let through.
//
// The failure is raised from a global environment's TearDown, where GoogleTest records it against
// the whole program, after every test has run and printed its own skip message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine_skip_test_support.h"

namespace {

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

std::vector<std::string>& Skipped() {
  static std::vector<std::string> skipped;
  return skipped;
}

class SkipRecorder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult* result = info.result();
    if (!result || !result->Skipped()) return;
    std::string why;
    for (int i = 0; i < result->total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result->GetTestPartResult(i);
      if (part.skipped()) why = part.message();
    }
    if (why.compare(0, std::strlen(kMachineSkip), kMachineSkip) == 0) return;
    Skipped().push_back(std::string(info.test_suite_name()) + "." + info.name() + ": " + why);
  }
};

class CiSkipGate : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Skipped().empty()) return;
    std::string list;
    for (const std::string& line : Skipped()) list += "\n  " + line;
    ADD_FAILURE() << "CI is set and " << Skipped().size()
                  << " test(s) skipped; run tools/install-deps.sh or mend the test:" << list;
  }
};

[[maybe_unused]] const bool kInstalled = [] {
  if (!UnderCi()) return false;
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder);
  ::testing::AddGlobalTestEnvironment(new CiSkipGate);
  return true;
}();

}  // namespace
