// The drawing API as a movie uses it: the haxe program testdata/haxe/draw of the display classes
// draws on its main timeline; the frame, drawn headless through the kit's back end and read back,
// is compared by draw_oracle.py with what cairo draws from the same definitions (interior pixels
// within 2 steps a channel, gradients within 4). A failing frame is kept as failed.png beside the
// movie.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_drawn_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const std::string kDrawDir = std::string(VISTREL_TWIN_DIR) + "/draw";
const char* const kOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kDrawDir;
const char* const kOraclePython = "";
#endif

using DrawingTest = KitTest;

TEST_F(DrawingTest, GraphicsAgreesWithCairo) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kDrawDir + "/frame.rgba";
  std::remove(frame.c_str());
  // The movie's size is known only in the child: the stage of the program is 400 x 300.
  ExpectDrawnInChild("drawing", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kDrawDir + "/t.swf", frame, "drawing", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/display/testdata/draw_oracle.py",
                                                frame, "400", "300", kDrawDir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

}  // namespace
}  // namespace Calyxa::Testing
