// 3D as a movie draws it: the haxe program testdata/haxe/perspective_square of the geometry
// classes turns a 100 px square by rotationY 30 under the stage's default perspective; the frame,
// drawn headless through the kit's back end and read back, is compared by perspective_oracle.py
// with the corners it projects by hand from the perspective formula (within a pixel). The
// values the stage's PerspectiveProjection reports are checked by the case's written twin. A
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
const std::string kSquareDir = std::string(VISTREL_TWIN_DIR) + "/perspective_square";
const char* const kSquareOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kSquareDir;
const char* const kSquareOraclePython = "";
#endif

using PerspectiveDrawnTest = KitTest;

// Shows both ways the 3D draw once went wrong: with no perspective on the main timeline the
// square drew nothing, and a view matrix over twips fed points in viewport pixels drew it at a
// twentieth of its size.
TEST_F(PerspectiveDrawnTest, TurnedSquareLandsOnItsProjectedCorners) {
  if (kSquareDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kSquareDir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild("perspective", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kSquareDir + "/t.swf", frame, "perspective", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared =
      RunChildProcess({kSquareOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/geom/testdata/perspective_oracle.py",
                       frame, "400", "300", kSquareDir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

}  // namespace
}  // namespace Calyxa::Testing
