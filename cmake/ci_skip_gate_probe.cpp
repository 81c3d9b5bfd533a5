// A test program whose one test skips as CI_GATE_PROBE says ("plain": for a missing tool,
// "machine": for what the machine withholds, anything else: not at all), for the checks that the
// gate of cmake/ci_skip_gate.cpp fails a run under CI on the first kind only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/machine_skip_test_support.h"

TEST(CiSkipGateProbe, SkipsAsTold) {
  const char* how = std::getenv("CI_GATE_PROBE");
  const std::string kind = how ? how : "";
  if (kind == "plain") GTEST_SKIP() << "a tool is not installed";
  if (kind == "machine") GTEST_SKIP() << kMachineSkip << "no such device here";
}
