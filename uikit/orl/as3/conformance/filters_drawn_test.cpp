// The filter classes as a movie uses them: the haxe program testdata/haxe/filters of the filter
// classes sets blurs of each quality, a colour matrix, displacement maps, drop shadows, a glow and
// a bevel as the filters of sprites; the frame, drawn headless through the kit's back end and read
// back, is compared by filter_oracle.py with what the public definitions give (box blurs per pass,
// the clamped colour matrix, the displacement formula, the shadows' offsets). The program
// testdata/haxe/filters_exact draws filters whose every pixel filters_exact_oracle.py computes. A
// failing frame is kept as failed.png beside the movie.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_drawn_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const std::string kTwinDir = VISTREL_TWIN_DIR;
const char* const kFilterOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kTwinDir;
const char* const kFilterOraclePython = "";
#endif

using FiltersDrawnTest = KitTest;

// Draws the case's movie headless, reads the frame back and has the oracle compare it.
void ExpectFrameAgreesWithOracle(const std::string& name, const std::string& oracle) {
  const std::string dir = kTwinDir + "/" + name;
  const std::string frame = dir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild(name.c_str(), [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(dir + "/t.swf", frame, name.c_str(), &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess(
      {kFilterOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/filters/testdata/" + oracle, frame, "400", "300",
       dir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

TEST_F(FiltersDrawnTest, FilteredSpritesAgreeWithTheDefinitions) {
  if (kTwinDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  ExpectFrameAgreesWithOracle("filters", "filter_oracle.py");
}

// Every pixel of the displacement map's modes and channels, of small blurs of several passes and
// of the drop shadow that hides its object.
TEST_F(FiltersDrawnTest, FilteredSpritesAgreePixelByPixel) {
  if (kTwinDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  ExpectFrameAgreesWithOracle("filters_exact", "filters_exact_oracle.py");
}

}  // namespace
}  // namespace Calyxa::Testing
