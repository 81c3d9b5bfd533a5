// The filter classes as a movie uses them: the haxe program testdata/haxe/filters of the filter
// classes sets blurs of each quality, a colour matrix, displacement maps, drop shadows, a glow and
// a bevel as the filters of sprites; the frame, drawn headless through the kit's back end and read
// back, is compared by filter_oracle.py with what the public definitions give (box blurs per pass,
// the clamped colour matrix, the displacement formula, the shadows' offsets). A failing frame is
// kept as failed.png beside the movie.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_drawn_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const std::string kFiltersDir = std::string(VISTREL_TWIN_DIR) + "/filters";
const char* const kFilterOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kFiltersDir;
const char* const kFilterOraclePython = "";
#endif

using FiltersDrawnTest = KitTest;

TEST_F(FiltersDrawnTest, FilteredSpritesAgreeWithTheDefinitions) {
  if (kFiltersDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kFiltersDir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild("filters", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kFiltersDir + "/t.swf", frame, "filters", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared =
      RunChildProcess({kFilterOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/filters/testdata/filter_oracle.py", frame,
                       "400", "300", kFiltersDir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

}  // namespace
}  // namespace Calyxa::Testing
