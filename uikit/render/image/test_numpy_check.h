#pragma once
// Test support: runs one of this folder's numpy models (testdata/<script>) on a cases file that a
// test wrote, removes the file, and fails with the model's report, or skips when python3 with
// numpy is missing.

#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Render::Testing {

inline void CheckWithNumpyModel(const char* script, const std::string& casesPath) {
  const std::string path = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/image/testdata/" + script;
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), path, casesPath});
  std::remove(casesPath.c_str());
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace Calyxa::Render::Testing
